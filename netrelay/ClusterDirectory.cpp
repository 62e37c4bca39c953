#include "netrelay/ClusterDirectory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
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
// A command that takes longer counts as a lost connection (after start-up).
constexpr int kCommandTimeoutMs = 1000;
// Reconnection attempts, from the first to the longest wait between them.
constexpr int kFirstRetryMs = 100;
constexpr int kLongestRetryMs = 1000;
// A name placed on another node is held for it this long, while the player
// who asked goes there to make the room.
constexpr int kReservationMs = 10000;
// Rooms made this recently count for a random join although the heartbeat
// has not brought them yet.
constexpr int kFreshMs = 3 * ClusterDirectory::kHeartbeatMs;
constexpr int kFreshRoomsAtMost = 64;
// What this node sent a node counts until that node's heartbeats show it.
constexpr uint64_t kSentCountsMs = 2 * ClusterDirectory::kHeartbeatMs;

uint64_t SteadyMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Where a new room goes, decided in Redis at once for every node: a name held
// by a live node (or on its way there) is taken; one held for this node
// becomes this node's when the worker that asks is the room's own; a free one
// is this node's, or is held for the node the room is sent to.
//   KEYS[1] name key; ARGV: this node, the node chosen, node key prefix,
//   reservation ms, "1" when this worker is the room's own
constexpr const char* kPlaceScript =
    "local t = redis.call('TIME') local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000) "
    "local v = redis.call('GET', KEYS[1]) "
    "if v then "
    "  local holder, untilMs = string.match(v, '^([^@]+)@?(%d*)$') "
    "  if holder == ARGV[1] then "
    "    if ARGV[5] == '1' then redis.call('SET', KEYS[1], ARGV[1]) return 'here' end "
    "    return 'mine' "
    "  end "
    "  if redis.call('EXISTS', ARGV[3] .. holder) == 1 and (untilMs == '' or tonumber(untilMs) > now) then "
    "    return 'taken' "
    "  end "
    "end "
    "if ARGV[2] == ARGV[1] and ARGV[5] == '1' then redis.call('SET', KEYS[1], ARGV[1]) return 'here' end "
    "redis.call('SET', KEYS[1], ARGV[2] .. '@' .. (now + tonumber(ARGV[4]))) "
    "return 'sent'";

// The node record of a room's holder ("ID RECORD"), or "" when no live node holds it.
constexpr const char* kLocateScript =
    "local v = redis.call('GET', KEYS[1]) "
    "if not v or string.find(v, '@') then return '' end "
    "local n = redis.call('GET', ARGV[1] .. v) "
    "if not n then return '' end "
    "return v .. ' ' .. n";

// The lobby's rooms closed in the last ARGV[1] ms (their names, then an
// empty entry), and those made: holder, its node record and the room's
// record, for each (old entries are dropped on the way).
//   KEYS: the lobby's recent and gone sets
constexpr const char* kFreshScript =
    "local t = redis.call('TIME') local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000) "
    "redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - 60000) "
    "redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now - 60000) "
    "local out = redis.call('ZRANGEBYSCORE', KEYS[2], now - tonumber(ARGV[1]), '+inf', 'LIMIT', 0, ARGV[3]) "
    "out[#out + 1] = '' "
    "local names = redis.call('ZRANGEBYSCORE', KEYS[1], now - tonumber(ARGV[1]), '+inf', 'LIMIT', 0, ARGV[3]) "
    "for _, name in ipairs(names) do "
    "  local holder = redis.call('GET', ARGV[2] .. 'name:' .. name) "
    "  if holder and not string.find(holder, '@') then "
    "    local node = redis.call('GET', ARGV[2] .. 'node:' .. holder) "
    "    local room = redis.call('HGET', ARGV[2] .. 'rooms:' .. holder, name) "
    "    if node and room then out[#out + 1] = holder out[#out + 1] = node out[#out + 1] = room end "
    "  end "
    "end "
    "return out";

// A room made (KEYS[1]: the lobby's recent set) or closed (the gone set), at
// Redis's time; entries of the last minute are kept.
constexpr const char* kStampScript =
    "local t = redis.call('TIME') local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000) "
    "redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now - 60000) "
    "redis.call('ZADD', KEYS[1], now, ARGV[1]) "
    "return 1";

// A name this node held is free again (unless another holds it by now).
constexpr const char* kReleaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end return 1";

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
  if (!(in >> node.capacity)) node.capacity = static_cast<int>(node.ports.size()) * 4095;  // a node that does not say
  return !node.host.empty() && !node.ports.empty();
}

// The connection to the Redis server: the directory's thread's alone once it
// runs. Made again after a loss, with a growing wait between attempts.
struct ClusterDirectory::Redis {
  redisContext* c = nullptr;
  std::string host;
  int port = 0;
  std::string address;
  uint64_t retryAtMs = 0;
  int retryMs = kFirstRetryMs;
  bool lost = false;   // the connection went (said once an outage)
  bool fresh = false;  // made, and the node not yet published on it

  ~Redis() { Drop(); }
  void Drop() {
    if (c) redisFree(c);
    c = nullptr;
  }
  bool Open(int timeoutMs, std::string& why) {
    Drop();
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    c = redisConnectWithTimeout(host.c_str(), port, tv);
    if (!c || c->err) {
      why = c ? c->errstr : "out of memory";
      Drop();
      return false;
    }
    timeval commands{kCommandTimeoutMs / 1000, (kCommandTimeoutMs % 1000) * 1000};
    redisSetTimeout(c, commands);  // no command waits longer either
    auto* pong = static_cast<redisReply*>(redisCommand(c, "PING"));
    bool ok = pong && pong->type == REDIS_REPLY_STATUS && std::string(pong->str, pong->len) == "PONG";
    if (!ok) why = pong ? "it does not answer a ping with PONG" : std::string(c->errstr);
    if (pong) freeReplyObject(pong);
    if (!ok) {
      Drop();
      return false;
    }
    fresh = true;
    return true;
  }
  // Connected, or connected again when it is time to try.
  bool Ready() {
    if (c) return true;
    uint64_t now = SteadyMs();
    if (now < retryAtMs) return false;
    std::string why;
    if (Open(kCommandTimeoutMs, why)) {
      if (lost) Log::Info("NetRelay server: the directory at " + address + " answers again");
      lost = false;
      retryMs = kFirstRetryMs;
      return true;
    }
    retryAtMs = now + static_cast<uint64_t>(retryMs);
    retryMs = std::min(2 * retryMs, kLongestRetryMs);
    return false;
  }
  void Lose(const char* why) {
    if (!lost) {
      Log::Error(Cat("NetRelay server: the directory at ", address, " does not answer (", why,
                     "); this node goes on with what it knows and connects again"));
    }
    lost = true;
    Drop();
    retryAtMs = SteadyMs() + static_cast<uint64_t>(retryMs);
  }
  // A reply, or null when the server cannot be reached (the connection is then made again later).
  redisReply* Command(const std::vector<std::string>& args) {
    if (!Ready()) return nullptr;
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* reply = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data()));
    if (!reply) Lose(c->errstr);
    return reply;
  }
  // The reply's text or integer; none when unreachable or an error.
  std::optional<std::string> Text(const std::vector<std::string>& args) {
    redisReply* r = Command(args);
    if (!r) return std::nullopt;
    std::optional<std::string> out;
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) out = std::string(r->str, r->len);
    if (r->type == REDIS_REPLY_INTEGER) out = std::to_string(r->integer);
    if (r->type == REDIS_REPLY_NIL) out = std::string();
    freeReplyObject(r);
    return out;
  }
  // An array of texts (empty when unreachable); reached says whether it was.
  std::vector<std::string> List(const std::vector<std::string>& args, bool* reached = nullptr) {
    std::vector<std::string> out;
    redisReply* r = Command(args);
    if (reached) *reached = r != nullptr;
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
  // Many commands in one round trip; false when the server could not be reached.
  bool Many(const std::vector<std::vector<std::string>>& commands, std::vector<std::string>* texts = nullptr) {
    if (commands.empty()) return true;
    if (!Ready()) return false;
    for (auto& args : commands) {
      std::vector<const char*> argv;
      std::vector<size_t> lens;
      for (auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
      }
      redisAppendCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data());
    }
    for (size_t i = 0; i < commands.size(); ++i) {
      void* reply = nullptr;
      if (redisGetReply(c, &reply) != REDIS_OK || !reply) {
        Lose(c->errstr);
        return false;
      }
      auto* r = static_cast<redisReply*>(reply);
      if (texts) texts->push_back(r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS
                                      ? std::string(r->str, r->len)
                                      : std::string());
      freeReplyObject(r);
    }
    return true;
  }
};

ClusterDirectory::ClusterDirectory(int workers, std::string publicHost, int capacity)
    : Directory(workers), publicHost_(std::move(publicHost)), capacity_(capacity), redis_(std::make_unique<Redis>()) {
  std::random_device rd;
  std::ostringstream id;
  id << std::hex << rd() << rd();
  nodeId_ = id.str();
}

ClusterDirectory::~ClusterDirectory() {
  Close();
  // Leave at once rather than when the node's record runs out.
  if (redis_->c) redis_->Text({"DEL", Key("node:", nodeId_), Key("rooms:", nodeId_), Key("lobbies:", nodeId_)});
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
  redis_->host = host;
  redis_->port = port;
  redis_->address = host + ":" + std::to_string(port);
  return redis_->Open(timeoutMs, why);
}

void ClusterDirectory::Join() {
  thread_ = std::thread([this] { Run(); });
}

void ClusterDirectory::Close() {
  {
    std::lock_guard lock(jobMutex_);
    stop_ = true;
  }
  jobWake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ClusterDirectory::Ask(std::function<void()> job) {
  {
    std::lock_guard lock(jobMutex_);
    if (stop_) return;
    jobs_.push_back(std::move(job));
  }
  jobWake_.notify_one();
}

void ClusterDirectory::Run() {
  uint64_t nextBeat = 0;
  for (;;) {
    std::deque<std::function<void()>> jobs;
    {
      std::unique_lock lock(jobMutex_);
      uint64_t now = SteadyMs();
      auto wait = std::chrono::milliseconds(nextBeat > now ? nextBeat - now : 0);
      jobWake_.wait_for(lock, wait, [&] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      jobs.swap(jobs_);
    }
    // A new connection (the first, or one made again) is told everything first.
    if (redis_->Ready() && redis_->fresh) Publish();
    for (auto& job : jobs) job();
    if (SteadyMs() >= nextBeat) {
      Heartbeat();
      nextBeat = SteadyMs() + kHeartbeatMs;
    }
  }
}

// ---------------------------------------------------------------- publishing

void ClusterDirectory::Publish() {
  std::vector<DirectoryRoom> mine;
  std::vector<std::string> released;
  int load = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& [name, room] : rooms_) mine.push_back(room);
    released.assign(releasedRooms_.begin(), releasedRooms_.end());
    changedRooms_.clear();
    load = LoadLocked();
  }
  std::vector<std::vector<std::string>> commands;
  // The node first: its names are claimed as a live node's.
  commands.push_back({"SET", Key("node:", nodeId_), NodeRecord(load), "PX", std::to_string(kNodeTtlMs)});
  commands.push_back({"SADD", Key("nodes"), nodeId_});
  for (auto& name : released) commands.push_back({"EVAL", kReleaseScript, "1", Key("name:", name), nodeId_});
  commands.push_back({"DEL", Key("rooms:", nodeId_)});
  for (const DirectoryRoom& room : mine) {
    commands.push_back({"EVAL", kPlaceScript, "1", Key("name:", room.name), nodeId_, nodeId_, Key("node:"),
                        std::to_string(kReservationMs), "1"});
    commands.push_back({"HSET", Key("rooms:", nodeId_), room.name, Encode(room)});
  }
  std::vector<std::string> answers;
  if (!redis_->Many(commands, &answers)) return;  // again on the next connection
  redis_->fresh = false;
  {
    std::lock_guard lock(mutex_);
    for (auto& name : released) releasedRooms_.erase(name);
  }
  for (size_t i = 0; i < mine.size(); ++i) {
    if (answers[2 + released.size() + 1 + 2 * i] == "taken") {
      Log::Error("NetRelay server: room '" + mine[i].name + "' of this node is claimed by another node as well");
    }
  }
  Heartbeat();  // the node's record, its lobbies and the others', at once
  Log::Info(Cat("NetRelay server: node ", nodeId_, " registered with the directory at ", redis_->address, " and its ",
                static_cast<int>(mine.size()), " rooms published"));
}

void ClusterDirectory::PushNewRoom(const DirectoryRoom& room) {
  DirectoryRoom shown = room;
  shown.active = shown.players = std::max(1, room.players);  // its maker is on the way in
  redis_->Many({{"HSET", Key("rooms:", nodeId_), room.name, Encode(shown)},
                {"EVAL", kStampScript, "1", Key("recent:", room.lobby), room.name}});
}

// ---------------------------------------------------------------- the heartbeat

void ClusterDirectory::Heartbeat() {
  if (!redis_->Ready()) return;
  // What this node pushes: its record with its load, its changed rooms, its lobbies.
  std::vector<std::pair<std::string, std::string>> changed;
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
    for (auto& [name, lobby] : lobbies_) {
      lobbies.emplace_back(name, Cat(lobby.members, " ", lobby.roomPlayers, " ", static_cast<int>(lobby.rooms.size())));
      if (!lobbyOrder_.count(name)) unplacedLobbies.push_back(name);
    }
    load = LoadLocked();
  }
  std::string ttl = std::to_string(kNodeTtlMs);
  // The record's last value says whether Redis still knew this node.
  auto before = redis_->Text({"SET", Key("node:", nodeId_), NodeRecord(load), "PX", ttl, "GET"});
  if (!before) return;
  if (before->empty()) {
    Log::Warning("NetRelay server: the directory had lost this node's record; its rooms are published again");
    Publish();
    return;
  }
  std::vector<std::vector<std::string>> pushes;
  pushes.push_back({"SADD", Key("nodes"), nodeId_});
  for (auto& [name, bytes] : changed) pushes.push_back({"HSET", Key("rooms:", nodeId_), name, bytes});
  pushes.push_back({"DEL", Key("lobbies:", nodeId_)});
  for (auto& [name, counts] : lobbies) pushes.push_back({"HSET", Key("lobbies:", nodeId_), name, counts});
  pushes.push_back({"PEXPIRE", Key("rooms:", nodeId_), ttl});
  pushes.push_back({"PEXPIRE", Key("lobbies:", nodeId_), ttl});
  if (!redis_->Many(pushes)) return;
  {
    std::lock_guard lock(mutex_);
    publishedLoad_ = load;
  }
  // A lobby new to the cluster gets the next place in its order (once: another
  // node may have given it one meanwhile).
  for (auto& name : unplacedLobbies) {
    if (redis_->Text({"HEXISTS", Key("lobby-order"), name}).value_or("1") != "0") continue;
    auto order = redis_->Text({"INCR", Key("lobby-order-next")});
    if (order) redis_->Text({"HSETNX", Key("lobby-order"), name, *order});
  }

  // What it pulls: the other live nodes, their rooms and lobbies.
  std::map<std::string, Node> others;
  std::vector<DirectoryRoom> rooms;
  std::map<std::string, std::pair<uint64_t, LobbyStatistics>> remoteLobbies;
  bool reached = false;
  for (const std::string& id : redis_->List({"SMEMBERS", Key("nodes")}, &reached)) {
    if (id == nodeId_) continue;
    auto record = redis_->Text({"GET", Key("node:", id)});
    if (!record) return;
    if (record->empty()) {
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
  if (!reached || !redis_->c) return;  // keep what it knew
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
  remoteByName_.clear();
  for (const DirectoryRoom& r : remoteRooms_) {
    remoteByLobby_[r.lobby].push_back(&r);
    remoteByName_[r.name] = &r;
  }
  remoteLobbies_ = std::move(remoteLobbies);
  lobbyOrder_ = std::move(order);
  for (auto& [name, lobby] : lobbies_) {
    if (changedView) ++lobby.listVersion;
  }
  ++statsVersion_;
}

std::string ClusterDirectory::NodeRecord(int load) const {
  std::string ports;
  for (int p : workerPorts) ports += (ports.empty() ? "" : ",") + std::to_string(p);
  return Cat(publicHost_, " ", ports, " ", load, " ", capacity_);
}

int ClusterDirectory::LoadLocked() const {
  int load = 0;
  for (auto& [name, lobby] : lobbies_) load += lobby.members;
  for (auto& [name, room] : rooms_) load += std::max(room.maxPlayers, room.players);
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

std::string ClusterDirectory::ChooseNodeLocked(int places, uint64_t nowMs) {
  sent_.erase(std::remove_if(sent_.begin(), sent_.end(), [&](const Sent& s) { return nowMs - s.atMs > kSentCountsMs; }),
              sent_.end());
  auto freeOf = [&](const std::string& id, int capacity, int load) {
    int f = capacity - load;
    for (const Sent& s : sent_) {
      if (s.node == id) f -= s.places;
    }
    return f;
  };
  const int mine = freeOf(nodeId_, capacity_, publishedLoad_);
  std::string best = nodeId_;
  int bestFree = mine;
  for (auto& [id, node] : others_) {
    int f = freeOf(id, node.capacity, node.load);
    if (f > bestFree) {
      best = id;
      bestFree = f;
    }
  }
  // Another node only when this one is full, or when the other is freer by
  // more than a few rooms' worth: every redirect costs the player a connection.
  const int clearly = std::max(4 * places, capacity_ / 20);
  if (best != nodeId_ && mine >= places && bestFree - mine <= clearly) best = nodeId_;
  sent_.push_back({nowMs, best, places});
  return best;
}

void ClusterDirectory::PlaceRoom(DirectoryRoom room, int worker, const ServerLimits& limits, Mailbox& reply,
                                 std::function<void(const Placement&)> done) {
  Placement early;
  if (Directory::NameInUse(room.name)) early.outcome = Placement::Outcome::Taken;
  if (static_cast<int>(RoomCount()) >= limits.maxRooms) early.outcome = Placement::Outcome::TooMany;
  if (early.outcome != Placement::Outcome::Unavailable) {
    done(early);
    return;
  }
  Ask([this, room = std::move(room), worker, limits, &reply, done = std::move(done)]() mutable {
    std::string target;
    {
      std::lock_guard lock(mutex_);
      target = ChooseNodeLocked(room.maxPlayers, SteadyMs());
    }
    const bool roomsOwnWorker = WorkerFor(room.name) == worker;
    auto answer = redis_->Text({"EVAL", kPlaceScript, "1", Key("name:", room.name), nodeId_, target, Key("node:"),
                                std::to_string(kReservationMs), roomsOwnWorker ? "1" : "0"});
    Placement p;
    if (!answer || answer->empty()) {
      p.outcome = Placement::Outcome::Unavailable;
    } else if (*answer == "taken") {
      p.outcome = Placement::Outcome::Taken;
    } else if (*answer == "here") {
      switch (Directory::ClaimRoom(room, limits)) {
        case Claim::Ok:
          p.outcome = Placement::Outcome::Here;
          p.order = room.order;
          break;
        case Claim::Taken: p.outcome = Placement::Outcome::Taken; break;  // by another worker of this node
        case Claim::TooMany:
          p.outcome = Placement::Outcome::TooMany;
          redis_->Text({"EVAL", kReleaseScript, "1", Key("name:", room.name), nodeId_});
          break;
      }
    } else if (*answer == "mine" || target == nodeId_) {
      p.outcome = Placement::Outcome::Elsewhere;  // the room's own worker of this node
      p.place.worker = WorkerFor(room.name);
    } else {
      std::lock_guard lock(mutex_);
      auto node = others_.find(target);
      if (node == others_.end()) {
        p.outcome = Placement::Outcome::Unavailable;
      } else {
        p.outcome = Placement::Outcome::Elsewhere;
        p.place = PlaceOn(node->second, room.name);
      }
    }
    // Published before its maker hears of it: a random join at another node
    // that comes after the maker is in finds the room.
    if (p.outcome == Placement::Outcome::Here) PushNewRoom(room);
    reply.Post([done = std::move(done), p] { done(p); });
  });
}

void ClusterDirectory::Locate(const std::string& name, Mailbox& reply, std::function<void(const Location&)> done) {
  Ask([this, name, &reply, done = std::move(done)]() mutable {
    Location where;
    auto answer = redis_->Text({"EVAL", kLocateScript, "1", Key("name:", name), Key("node:")});
    if (!answer) {
      // Redis does not answer: where the last heartbeat saw it.
      std::lock_guard lock(mutex_);
      auto known = remoteByName_.find(name);
      if (known != remoteByName_.end()) {
        where.place = known->second->place;
      } else {
        where.reachable = false;
      }
    } else if (!answer->empty()) {
      size_t space = answer->find(' ');
      Node node;
      std::string id = answer->substr(0, space);
      if (id != nodeId_ && space != std::string::npos && ParseNode(id, answer->substr(space + 1), node)) {
        where.place = PlaceOn(node, name);
      }
    }
    reply.Post([done = std::move(done), where] { done(where); });
  });
}

void ClusterDirectory::AskFresh(const std::string& lobby, Mailbox& reply, std::function<void(const FreshRooms&)> done) {
  Ask([this, lobby, &reply, done = std::move(done)]() mutable {
    FreshRooms fresh;
    auto fields = redis_->List({"EVAL", kFreshScript, "2", Key("recent:", lobby), Key("gone:", lobby),
                                std::to_string(kFreshMs), kPrefix, std::to_string(kFreshRoomsAtMost)});
    size_t i = 0;
    for (; i < fields.size() && !fields[i].empty(); ++i) fresh.closed.insert(fields[i]);
    for (i += 3; i < fields.size(); i += 3) {
      Node node;
      DirectoryRoom r;
      if (fields[i - 2] == nodeId_ || !ParseNode(fields[i - 2], fields[i - 1], node) || !Decode(fields[i], r)) continue;
      r.place = PlaceOn(node, r.name);
      fresh.made.push_back(std::move(r));
    }
    reply.Post([done = std::move(done), fresh = std::move(fresh)] { done(fresh); });
  });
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
  std::string lobby;
  if (auto room = Directory::FindRoom(name)) lobby = room->lobby;
  Directory::ReleaseRoom(name);
  {
    std::lock_guard lock(mutex_);
    changedRooms_.erase(name);
  }
  Ask([this, name, lobby] {
    bool done = redis_->Many({{"EVAL", kReleaseScript, "1", Key("name:", name), nodeId_},
                              {"HDEL", Key("rooms:", nodeId_), name},
                              {"ZREM", Key("recent:", lobby), name},
                              {"EVAL", kStampScript, "1", Key("gone:", lobby), name}});
    std::lock_guard lock(mutex_);
    // Freed on the next connection when not now.
    if (done) {
      releasedRooms_.erase(name);
    } else {
      releasedRooms_.insert(name);
    }
  });
}

const std::vector<const DirectoryRoom*>* ClusterDirectory::RemoteRoomsLocked(const std::string& lobby) const {
  auto it = remoteByLobby_.find(lobby);  // of live nodes only, as of the last heartbeat
  return it == remoteByLobby_.end() ? nullptr : &it->second;
}

bool ClusterDirectory::KnownLocked(const std::string& name) const {
  return Directory::KnownLocked(name) || remoteByName_.count(name) > 0;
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
