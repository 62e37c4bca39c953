#include "netrelay/ClusterDirectory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Wire.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {

constexpr const char* kPrefix = "netrelay:";

// A name is claimed when it is free or its holder is gone (atomically, in Redis).
constexpr const char* kClaimScript =
    "local holder = redis.call('GET', KEYS[1]) "
    "if holder and holder ~= ARGV[1] and redis.call('EXISTS', ARGV[2] .. holder) == 1 then return 0 end "
    "redis.call('SET', KEYS[1], ARGV[1]) return 1";

std::string Encode(const DirectoryRoom& r) {
  Writer w;
  w.Str(r.name);
  w.Str(r.lobby);
  w.U64(r.order);
  w.I32(r.active);
  w.I32(r.players);
  w.I32(r.maxPlayers);
  w.Bool(r.isOpen);
  w.Bool(r.isVisible);
  w.Props(r.lobbyProperties);
  auto& b = w.buffer();
  return std::string(b.begin(), b.end());
}

bool Decode(const std::string& bytes, DirectoryRoom& r) {
  Reader rd(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  int32_t active, players, maxPlayers;
  if (!(rd.Str(r.name, WireLimits::kMaxName) && rd.Str(r.lobby, WireLimits::kMaxName) && rd.U64(r.order) &&
        rd.I32(active) && rd.I32(players) && rd.I32(maxPlayers) && rd.Bool(r.isOpen) && rd.Bool(r.isVisible) &&
        rd.Props(r.lobbyProperties) && rd.End()))
    return false;
  r.active = active;
  r.players = players;
  r.maxPlayers = maxPlayers;
  r.properties = r.lobbyProperties;  // what other nodes match on
  r.MakeListEntry();
  return true;
}

}  // namespace

bool ClusterDirectory::ParseNode(const std::string& id, const std::string& record, Node& node) {
  node.id = id;
  std::istringstream in(record);
  std::string ports;
  in >> node.host >> ports >> node.load;
  std::istringstream portList(ports);
  for (std::string p; std::getline(portList, p, ',');) {
    int port = std::atoi(p.c_str());
    if (port > 0 && port <= 65535) node.ports.push_back(port);
  }
  return !node.host.empty() && !node.ports.empty();
}

// One connection to the Redis server, for any thread (one command at a time).
struct ClusterDirectory::Redis {
  std::mutex mutex;
  redisContext* c = nullptr;
  std::string address;
  int loggedErrors = 0;

  ~Redis() {
    if (c) redisFree(c);
  }
  // A reply, or null (with a line, the first few times) when the server cannot be reached.
  redisReply* Command(const std::vector<std::string>& args) {
    if (!c || c->err) return nullptr;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data()));
    if (!reply && loggedErrors++ < 5) {
      Log::Error(Cat("NetRelay server: the directory at ", address, " does not answer: ", c->errstr));
    }
    return reply;
  }
  // The reply's text, integer or array of texts.
  std::optional<std::string> Text(const std::vector<std::string>& args) {
    std::lock_guard lock(mutex);
    redisReply* r = Command(args);
    if (!r) return std::nullopt;
    std::optional<std::string> out;
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) out = std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) out = std::to_string(r->integer);
    freeReplyObject(r);
    return out;
  }
  std::vector<std::string> List(const std::vector<std::string>& args) {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    redisReply* r = Command(args);
    if (!r) return out;
    if (r->type == REDIS_REPLY_ARRAY) {
      for (size_t i = 0; i < r->elements; ++i) {
        redisReply* e = r->element[i];
        out.push_back(e->type == REDIS_REPLY_STRING ? std::string(e->str, e->len) : std::string());
      }
    }
    freeReplyObject(r);
    return out;
  }
};

ClusterDirectory::ClusterDirectory(int workers, std::string publicHost)
    : Directory(workers), publicHost_(std::move(publicHost)), redis_(std::make_unique<Redis>()) {
  std::random_device rd;
  std::ostringstream id;
  id << std::hex << rd() << rd();
  nodeId_ = id.str();
}

ClusterDirectory::~ClusterDirectory() {
  stop_ = true;
  if (heartbeat_.joinable()) heartbeat_.join();
  // Leave at once rather than when the node's record runs out.
  redis_->Text({"DEL", Key("node:", nodeId_), Key("rooms:", nodeId_), Key("lobbies:", nodeId_)});
}

std::string ClusterDirectory::Key(const std::string& kind, const std::string& id) const {
  return kPrefix + kind + id;
}

bool ClusterDirectory::Connect(const std::string& address, int timeoutMs, std::string& why) {
  size_t colon = address.rfind(':');
  std::string host = colon == std::string::npos ? address : address.substr(0, colon);
  int port = 6379;
  if (colon != std::string::npos) {
    char* end = nullptr;
    long p = std::strtol(address.c_str() + colon + 1, &end, 10);
    if (!end || *end || p <= 0 || p > 65535) {
      why = "'" + address + "' is not HOST:PORT";
      return false;
    }
    port = static_cast<int>(p);
  }
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  redis_->address = host + ":" + std::to_string(port);
  redis_->c = redisConnectWithTimeout(host.c_str(), port, tv);
  if (!redis_->c || redis_->c->err) {
    why = redis_->c ? redis_->c->errstr : "out of memory";
    return false;
  }
  redisSetTimeout(redis_->c, tv);  // no command waits longer either
  auto pong = redis_->Text({"PING"});
  if (!pong || *pong != "PONG") {
    why = pong ? "it answers '" + *pong + "' to a ping" : std::string(redis_->c->errstr);
    return false;
  }
  return true;
}

void ClusterDirectory::Join() {
  Heartbeat();
  heartbeat_ = std::thread([this] {
    while (!stop_) {
      for (int waited = 0; waited < kHeartbeatMs && !stop_; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!stop_) Heartbeat();
    }
  });
}

// ---------------------------------------------------------------- the heartbeat

void ClusterDirectory::Heartbeat() {
  // What this node pushes: its record with its load, its changed rooms, its lobbies.
  std::vector<std::pair<std::string, std::string>> changed;
  std::vector<std::string> released;
  std::vector<std::pair<std::string, std::string>> lobbies;
  std::vector<std::string> unplacedLobbies;  // not yet in the cluster's order, as of the last pull
  int load = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& name : changedRooms_) {
      auto it = rooms_.find(name);
      if (it != rooms_.end()) changed.emplace_back(name, Encode(it->second));
    }
    changedRooms_.clear();
    released.assign(releasedRooms_.begin(), releasedRooms_.end());
    releasedRooms_.clear();
    for (auto& [name, lobby] : lobbies_) {
      lobbies.emplace_back(name, Cat(lobby.members, " ", lobby.roomPlayers, " ", static_cast<int>(lobby.rooms.size())));
      if (!lobbyOrder_.count(name)) unplacedLobbies.push_back(name);
    }
    load = LoadLocked();
  }
  std::string ports;
  for (int p : workerPorts) ports += (ports.empty() ? "" : ",") + std::to_string(p);
  std::string ttl = std::to_string(kNodeTtlMs);
  redis_->Text({"SET", Key("node:", nodeId_), Cat(publicHost_, " ", ports, " ", load), "PX", ttl});
  redis_->Text({"SADD", Key("nodes"), nodeId_});
  for (auto& [name, bytes] : changed) redis_->Text({"HSET", Key("rooms:", nodeId_), name, bytes});
  for (auto& name : released) redis_->Text({"HDEL", Key("rooms:", nodeId_), name});
  redis_->Text({"DEL", Key("lobbies:", nodeId_)});
  for (auto& [name, counts] : lobbies) redis_->Text({"HSET", Key("lobbies:", nodeId_), name, counts});
  // A lobby new to the cluster gets the next place in its order (once: another
  // node may have given it one meanwhile).
  for (auto& name : unplacedLobbies) {
    if (redis_->Text({"HEXISTS", Key("lobby-order"), name}).value_or("1") != "0") continue;
    auto order = redis_->Text({"INCR", Key("lobby-order-next")});
    if (order) redis_->Text({"HSETNX", Key("lobby-order"), name, *order});
  }
  redis_->Text({"PEXPIRE", Key("rooms:", nodeId_), ttl});
  redis_->Text({"PEXPIRE", Key("lobbies:", nodeId_), ttl});

  // What it pulls: the other live nodes, their rooms and lobbies.
  std::map<std::string, Node> others;
  std::vector<DirectoryRoom> rooms;
  std::map<std::string, std::pair<uint64_t, LobbyStatistics>> remoteLobbies;
  for (const std::string& id : redis_->List({"SMEMBERS", Key("nodes")})) {
    if (id == nodeId_) continue;
    auto record = redis_->Text({"GET", Key("node:", id)});
    if (!record) {
      redis_->Text({"SREM", Key("nodes"), id});  // gone: its record ran out
      continue;
    }
    Node node;
    if (!ParseNode(id, *record, node)) continue;
    auto fields = redis_->List({"HGETALL", Key("rooms:", id)});
    for (size_t i = 1; i < fields.size(); i += 2) {
      DirectoryRoom r;
      if (!Decode(fields[i], r)) continue;
      r.place = PlaceOn(node, r.name);
      rooms.push_back(std::move(r));
    }
    auto lobbyFields = redis_->List({"HGETALL", Key("lobbies:", id)});
    for (size_t i = 1; i < lobbyFields.size(); i += 2) {
      int members = 0, roomPlayers = 0, roomCount = 0;
      std::istringstream(lobbyFields[i]) >> members >> roomPlayers >> roomCount;
      auto& entry = remoteLobbies[lobbyFields[i - 1]];
      entry.second.name = lobbyFields[i - 1];
      entry.second.playerCount += members + roomPlayers;
      entry.second.roomCount += roomCount;
    }
    others[id] = std::move(node);
  }
  std::map<std::string, uint64_t> order;
  auto orderFields = redis_->List({"HGETALL", Key("lobby-order")});
  for (size_t i = 1; i < orderFields.size(); i += 2) order[orderFields[i - 1]] = std::stoull("0" + orderFields[i]);
  for (auto& [name, entry] : remoteLobbies) entry.first = order.count(name) ? order[name] : UINT64_MAX;
  std::sort(rooms.begin(), rooms.end(), [](auto& a, auto& b) { return a.order < b.order; });

  std::lock_guard lock(mutex_);
  bool changedView = others.size() != others_.size() || rooms.size() != remoteRooms_.size();
  for (size_t i = 0; !changedView && i < rooms.size(); ++i) {
    changedView = Encode(rooms[i]) != Encode(remoteRooms_[i]);
  }
  others_ = std::move(others);
  remoteRooms_ = std::move(rooms);
  remoteByLobby_.clear();
  for (const DirectoryRoom& r : remoteRooms_) remoteByLobby_[r.lobby].push_back(&r);
  remoteLobbies_ = std::move(remoteLobbies);
  lobbyOrder_ = std::move(order);
  for (auto& [name, lobby] : lobbies_) {
    if (changedView) ++lobby.listVersion;
  }
  ++statsVersion_;
}

int ClusterDirectory::LoadLocked() const {
  int load = 0;
  for (auto& [name, lobby] : lobbies_) load += lobby.members + lobby.roomPlayers;
  return load;
}

RoomPlace ClusterDirectory::PlaceOn(const Node& node, const std::string& room) const {
  RoomPlace place;
  place.worker = WorkerOfRoom(room, node.ports.size());  // as that node places it
  place.host = node.host;
  place.port = node.ports[static_cast<size_t>(place.worker)];
  return place;
}

// ---------------------------------------------------------------- rooms

Directory::Claim ClusterDirectory::ClaimRoom(DirectoryRoom& room, const ServerLimits& limits) {
  if (Directory::NameInUse(room.name)) return Claim::Taken;
  auto claimed = redis_->Text({"EVAL", kClaimScript, "1", Key("name:", room.name), nodeId_, Key("node:")});
  if (!claimed) return Claim::Unavailable;
  if (*claimed != "1") return Claim::Taken;
  Claim c = Directory::ClaimRoom(room, limits);
  if (c != Claim::Ok) {
    redis_->Text({"DEL", Key("name:", room.name)});
    return c;
  }
  std::lock_guard lock(mutex_);
  changedRooms_.insert(room.name);
  return c;
}

void ClusterDirectory::UpdateRoom(const DirectoryRoom& room) {
  Directory::UpdateRoom(room);
  std::lock_guard lock(mutex_);
  changedRooms_.insert(room.name);
}

void ClusterDirectory::UpdateCounts(const std::string& name, int active, int players) {
  Directory::UpdateCounts(name, active, players);
  std::lock_guard lock(mutex_);
  changedRooms_.insert(name);
}

void ClusterDirectory::ReleaseRoom(const std::string& name) {
  Directory::ReleaseRoom(name);
  redis_->Text({"DEL", Key("name:", name)});
  std::lock_guard lock(mutex_);
  changedRooms_.erase(name);
  releasedRooms_.insert(name);
}

std::optional<DirectoryRoom> ClusterDirectory::FindRoom(const std::string& name) {
  if (auto here = Directory::FindRoom(name)) return here;
  auto holder = redis_->Text({"GET", Key("name:", name)});
  if (!holder || *holder == nodeId_) return std::nullopt;
  // Its holder must be alive: a dead node's rooms are gone.
  auto record = redis_->Text({"GET", Key("node:", *holder)});
  Node node;
  if (!record || !ParseNode(*holder, *record, node)) return std::nullopt;
  DirectoryRoom r;
  r.name = name;
  std::lock_guard lock(mutex_);
  for (auto& known : remoteRooms_) {
    if (known.name == name) r = known;
  }
  r.place = PlaceOn(node, name);
  return r;
}

bool ClusterDirectory::NameInUse(const std::string& name) { return FindRoom(name).has_value(); }

const std::vector<const DirectoryRoom*>* ClusterDirectory::RemoteRoomsLocked(const std::string& lobby) const {
  auto it = remoteByLobby_.find(lobby);  // of live nodes only, as of the last heartbeat
  return it == remoteByLobby_.end() ? nullptr : &it->second;
}

RoomPlace ClusterDirectory::PlaceForNewRoom(const std::string& name) {
  RoomPlace here = Directory::PlaceForNewRoom(name);
  std::lock_guard lock(mutex_);
  int mine = LoadLocked();
  const Node* lightest = nullptr;
  for (auto& [id, node] : others_) {
    if (!lightest || node.load < lightest->load) lightest = &node;
  }
  // Only when clearly lighter, so that two nodes never send a room back and forth.
  if (lightest && lightest->load * 5 / 4 + 20 < mine) return PlaceOn(*lightest, name);
  return here;
}

std::vector<LobbyStatistics> ClusterDirectory::Stats() {
  std::vector<LobbyStatistics> mine = Directory::Stats();
  std::lock_guard lock(mutex_);
  // In the cluster's order of lobbies; the default lobby first, this node's new
  // ones (not yet given a place) last.
  std::vector<std::pair<uint64_t, LobbyStatistics>> all;
  std::map<std::string, size_t> at;
  for (auto& s : mine) {
    auto order = lobbyOrder_.find(s.name);
    uint64_t key = s.name.empty() ? 0 : order != lobbyOrder_.end() ? order->second : UINT64_MAX - 1;
    at[s.name] = all.size();
    all.emplace_back(key, s);
  }
  for (auto& [name, entry] : remoteLobbies_) {
    if (auto it = at.find(name); it != at.end()) {
      all[it->second].second.playerCount += entry.second.playerCount;
      all[it->second].second.roomCount += entry.second.roomCount;
    } else {
      all.push_back({name.empty() ? 0 : entry.first, entry.second});
    }
  }
  std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<LobbyStatistics> out;
  for (auto& [order, s] : all) out.push_back(s);
  return out;
}

}  // namespace netrelay
