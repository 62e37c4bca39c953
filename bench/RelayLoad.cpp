/*
 * Simulates rooms of players against a relay or the bare forwarder and measures how long each
 * state takes to cross. RunLoad deals whole rooms out to LoadThreads, which connect their players,
 * wait at a common start, then send timed states and collect delays until the measuring window
 * closes. A state carries its sender and send time in its last bytes, and both ends share one
 * steady clock, so a receiver gets the delay by subtraction. The threads share the room flags and
 * two start counters; their results are read after they are joined. BareForwarder is a target with
 * its own ENet host and thread, which groups peers by player index.
 */
#include "bench/RelayLoad.h"

#include <enet/enet.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "netrelay/Enet.h"
#include "netrelay/Protocol.h"

namespace relay_load {

using namespace netrelay;
using Clock = std::chrono::steady_clock;

namespace {

int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A timed state: its values end in the sender's index and its send time, so a
// receiver finds both in the last bytes of what reaches it, relayed or forwarded.
constexpr size_t kTailBytes = 1 + 4 + 1 + 8;

// Reads the 14-byte tail: an Int tag, four bytes of sender, a Long tag, eight bytes of time, both
// numbers lowest byte first. Sender 258, for example, arrives as 2, 1, 0, 0. The outputs are set
// only when the size and both tags fit.
bool ReadTail(const uint8_t* data, size_t size, int32_t& sender, int64_t& sentMicros) {
  if (size < kHeaderSize + kTailBytes) return false;
  const uint8_t* tail = data + size - kTailBytes;
  if (tail[0] != static_cast<uint8_t>(ValueType::Int) || tail[5] != static_cast<uint8_t>(ValueType::Long)) return false;
  uint32_t s = 0;
  uint64_t t = 0;
  for (int i = 0; i < 4; ++i) s |= static_cast<uint32_t>(tail[1 + i]) << (8 * i);
  for (int i = 0; i < 8; ++i) t |= static_cast<uint64_t>(tail[6 + i]) << (8 * i);
  sender = static_cast<int32_t>(s);
  sentMicros = static_cast<int64_t>(t);
  return true;
}

// The first packet a player sends the bare forwarder: its index.
constexpr uint8_t kIntro = 0xFF;

std::string RoomName(int room) { return "load-" + std::to_string(room); }

// The sender and the time must stay the last two values, in this order, because ReadTail finds
// them by counting back from the end. The time is taken while the message is built, so a measured
// delay includes any wait in the sender's own queue.
std::vector<uint8_t> TimedState(int viewId, int sender, size_t padding) {
  MessageWriter m(Msg::Serialize);
  m.U16(1);
  m.I32(viewId);
  m.Val(Value(Value::Array{Value(engine::Vector3(1, 2, 3)), Value(engine::Quaternion(1, 0, 0, 0)),
                           Value(Value::Bytes(padding, 0)), Value(int32_t{sender}), Value(int64_t{NowMicros()})}));
  return m.Finish();
}

// The padding that makes a state message stateBytes long (or as short as it gets).
size_t PaddingFor(int stateBytes) {
  size_t bare = TimedState(kFirstCreatedViewId, 0, 0).size();
  // The comparison comes before the subtraction because the sizes are unsigned and would wrap. If
  // the bare message took 60 bytes, a stateBytes of 77 would give 17 of padding, and 50 would give
  // 0.
  return stateBytes > static_cast<int>(bare) ? static_cast<size_t>(stateBytes) - bare : 0;
}

struct LoadPlayer {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int index = 0;
  int room = 0;
  // The port of the latest Open, so after a redirect it is the port of the server that hosts the
  // room.
  int port = 0;
  bool creator = false;
  bool connected = false;
  bool lost = false;  // the connection went, or never came
  bool welcomed = false;
  // Keeps SetUp from asking again on every pass. Open clears it, so a redirected player greets the
  // new server and asks once more.
  bool asked = false;  // its create or join went out
  bool joined = false;
  int viewId = 0;
  int64_t nextStateMicros = 0;
  std::set<int> heard;  // senders heard while measuring

  ~LoadPlayer() { Close(); }
  // The peer lives in the host's memory, so it is disconnected before the host is destroyed.
  // Clearing both pointers makes a second call harmless, which the destructor and Open rely on.
  void Close() {
    if (peer) enet_peer_disconnect_now(peer, 0);
    if (host) enet_host_destroy(host);
    host = nullptr;
    peer = nullptr;
  }
  std::string from;  // the loopback address it comes from
  // Serves the first connection and each redirect. True means only that the attempt has begun;
  // connected is set when ServiceAll sees the connect event.
  bool Open(const std::string& address, int toPort) {
    Close();
    connected = welcomed = asked = false;
    port = toPort;
    ENetAddress a;
    enet_address_set_host(&a, address.c_str());
    a.port = static_cast<enet_uint16>(toPort);
    ENetAddress source{};
    enet_address_set_host(&source, from.c_str());
    host = enet_host_create(from.empty() ? nullptr : &source, 1, kChannelCount, 0, 0);
    if (!host) return false;
    peer = enet_host_connect(host, &a, kChannelCount, kProtocolVersion);
    // The limit of 0 keeps ENet's default; the other two are the shortest and longest wait for an
    // acknowledgement, in milliseconds. A silent server thus ends in a disconnect event, which
    // marks the player lost.
    if (peer) enet_peer_timeout(peer, 0, 5000, 10000);
    return peer != nullptr;
  }
  void Send(const std::vector<uint8_t>& bytes, uint8_t channel = kChannelReliable) {
    SendPacket(peer, channel, bytes);
  }
};

// The rooms of one thread of the load generator, from connection to the end.
struct LoadThread {
  const LoadSettings& s;
  std::vector<std::unique_ptr<LoadPlayer>> players;
  std::vector<std::atomic<bool>>& roomReady;  // its creator is inside (rooms of this thread only)
  std::vector<int64_t> delays;
  // The window starts out empty, so a state that arrives before the common start is known is not
  // measured.
  int64_t measureFrom = INT64_MAX, measureUntil = 0;
  size_t padding = 0;

  LoadThread(const LoadSettings& settings, std::vector<std::atomic<bool>>& ready) : s(settings), roomReady(ready) {
    padding = PaddingFor(s.stateBytes);
  }

  void Ask(LoadPlayer& p) {
    if (s.bareForwarder) return;
    if (p.creator) {
      RoomOptions o;
      o.maxPlayers = s.playersPerRoom;
      MessageWriter m(Msg::CreateRoom);
      m.Str(RoomName(p.room));
      m.Str("");
      Write(m, o);
      p.Send(m.Finish());
    } else {
      MessageWriter m(Msg::JoinRoom);
      m.Str(RoomName(p.room));
      p.Send(m.Finish());
    }
    p.asked = true;
  }

  // Reads the reply in wire order and stops at the first field that does not fit, leaving the
  // player not joined. The player list is read only to get past it to the blocks of view ids.
  void OnJoined(LoadPlayer& p, Reader& r) {
    uint8_t op;
    std::string name, lobby;
    int32_t actor, master;
    uint64_t token;
    RoomOptions options;
    uint16_t n;
    if (!(r.U8(op) && r.Str(name, 64) && r.Str(lobby, 64) && r.I32(actor) && r.U64(token) && r.I32(master) &&
          Read(r, options) && r.U16(n)))
      return;
    for (uint16_t i = 0; i < n; ++i) {
      PlayerWire w;
      if (!Read(r, w)) return;
    }
    int32_t firstBlock = 0;
    // n is reused here: it now counts view id blocks, and the first id of the first block becomes
    // the avatar's.
    if (!(r.U16(n) && n > 0 && r.I32(firstBlock))) return;
    p.joined = true;
    p.viewId = firstBlock;
    // The player's avatar: a networked object whose state it sends.
    Creation c;
    c.viewIds = {firstBlock};
    c.path = "Load/Avatar";
    MessageWriter m(Msg::Instantiate);
    Write(m, c);
    p.Send(m.Finish());
    // Set only once the creator is inside, since SetUp holds the room's other players back until
    // this flag is true.
    if (p.creator) roomReady[static_cast<size_t>(p.room)] = true;
  }

  void OnRedirect(LoadPlayer& p, Reader& r) {
    uint8_t op;
    std::string host, room;
    uint16_t port;
    if (!(r.U8(op) && r.Str(host, 255) && r.U16(port) && r.Str(room, 64))) return;
    // An empty host means the same machine on another port. Open destroys the ENet host that
    // delivered this message, so callers must look at p.host again before using it.
    p.Open(host.empty() ? s.host : host, port);
  }

  void Receive(LoadPlayer& p, ENetEvent& e) {
    const uint8_t* d = e.packet->data;
    size_t n = e.packet->dataLength;
    uint8_t type = n > 1 ? d[1] : 0;
    int32_t sender;
    int64_t sent;
    // The forwarder passes on the sender's own Serialize message, while the relay delivers an
    // EvSerialize, so the expected type depends on the target.
    bool state = type == static_cast<uint8_t>(s.bareForwarder ? Msg::Serialize : Msg::EvSerialize);
    if (state && ReadTail(d, n, sender, sent)) {
      int64_t now = NowMicros();
      // Both ends must lie in the window: a state sent during warm-up or received after the end is
      // dropped, though it is still consumed here.
      if (sent >= measureFrom && now <= measureUntil) {
        delays.push_back(now - sent);
        p.heard.insert(sender);
      }
      return;
    }
    ParsedMessage msg;
    std::string error;
    if (!ParseHeader(d, n, msg, error)) return;
    Reader r(msg.body, msg.bodySize);
    if (type == static_cast<uint8_t>(Msg::Welcome)) p.welcomed = true;
    if (type == static_cast<uint8_t>(Msg::JoinedRoom)) OnJoined(p, r);
    if (type == static_cast<uint8_t>(Msg::Redirect)) OnRedirect(p, r);
  }

  void ServiceAll() {
    ENetEvent e;
    for (auto& p : players) {
      if (!p->host) continue;
      // The host is checked on every turn because handling an event can close it or replace it
      // through a redirect. The zero timeout keeps one quiet player from holding up the others of
      // the thread.
      while (p->host && enet_host_service(p->host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          p->connected = true;
          if (s.bareForwarder) {
            std::vector<uint8_t> intro = {kIntro, 0, 0, 0, 0};
            std::memcpy(intro.data() + 1, &p->index, 4);
            p->Send(intro);
            // The forwarder has no greeting or rooms, so a player counts as joined as soon as its
            // introduction is queued.
            p->joined = true;
            p->viewId = kFirstCreatedViewId;
          } else {
            p->Send(HelloMessage("1", "P" + std::to_string(p->index), "", false).Finish());
          }
        } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
          p->connected = false;
          p->lost = true;
          p->Close();
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          Receive(*p, e);
          enet_packet_destroy(e.packet);
        }
      }
      // Sends what was queued during this pass at once instead of leaving it for the next service
      // call.
      if (p->host) enet_host_flush(p->host);
    }
  }

  bool AllJoined() const {
    return std::all_of(players.begin(), players.end(), [](auto& p) { return p->joined || p->lost; });
  }

  // Polls until each player has joined or is lost, or the deadline passes, so some may still be
  // outside when it returns; Run skips those.
  void SetUp(int64_t deadline) {
    while (!AllJoined() && NowMicros() < deadline) {
      ServiceAll();
      for (auto& p : players) {
        bool mayAsk = p->creator || roomReady[static_cast<size_t>(p->room)];
        if (p->welcomed && !p->asked && !p->joined && mayAsk) Ask(*p);
      }
    }
  }

  void Run(int64_t start, int64_t until) {
    const int64_t period = static_cast<int64_t>(1e6 / s.statesPerSecond);
    const int total = s.rooms * s.playersPerRoom;
    // Spreads the first sends evenly over one period so the players do not fire together. At 10
    // states a second the period is 100000 microseconds, and with 40 players, player 10 begins
    // 25000 after the start.
    for (auto& p : players) p->nextStateMicros = start + period * p->index / std::max(1, total);
    while (NowMicros() < until) {
      int64_t now = NowMicros();
      for (auto& p : players) {
        if (!p->joined || !p->connected || now < p->nextStateMicros) continue;
        // Advancing from the planned time rather than from now keeps the average rate: a player
        // that fell behind catches up by one state per pass.
        p->nextStateMicros += period;
        p->Send(TimedState(p->viewId, p->index, padding), kChannelState);
      }
      ServiceAll();
    }
  }
};

}  // namespace

LoadResult RunLoad(const LoadSettings& s) {
  LoadResult result;
  result.players = s.rooms * s.playersPerRoom;
  if (!EnsureEnet() || s.ports.empty()) return result;
  // One socket a player: the limit of open files may need to rise.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // A room is never split between threads, so more threads than rooms would leave some idle: 4
  // threads with 2 rooms become 2.
  const int threadCount = std::clamp(s.threads, 1, std::max(1, s.rooms));
  std::vector<std::atomic<bool>> roomReady(static_cast<size_t>(s.rooms));
  std::vector<std::unique_ptr<LoadThread>> parts;
  for (int t = 0; t < threadCount; ++t) parts.push_back(std::make_unique<LoadThread>(s, roomReady));
  for (int i = 0; i < result.players; ++i) {
    auto p = std::make_unique<LoadPlayer>();
    p->index = i;
    p->room = i / s.playersPerRoom;
    // The first index of each room creates it: with 20 to a room, player 40 creates room 2 and
    // player 45 joins it.
    p->creator = i % s.playersPerRoom == 0;
    int household = i / std::max(1, s.playersPerAddress);
    // The last number stays within 1 to 250. With 16 players per address, player 4005 falls in
    // household 250 and comes from 127.1.1.1.
    p->from = "127.1." + std::to_string(household / 250) + "." + std::to_string(household % 250 + 1);
    int port = s.ports[static_cast<size_t>(p->room) % s.ports.size()];
    if (!p->Open(s.host, port)) p->lost = true;
    parts[static_cast<size_t>(p->room % threadCount)]->players.push_back(std::move(p));
  }

  std::atomic<int> ready{0};
  std::atomic<int64_t> start{0};
  std::vector<std::thread> threads;
  const int64_t setUpUntil = NowMicros() + static_cast<int64_t>(s.setUpSeconds * 1e6);
  for (auto& part : parts) {
    // t is copied into the closure because the loop variable part changes while the thread runs.
    threads.emplace_back([&, t = part.get()] {
      t->SetUp(setUpUntil);
      ++ready;
      // Everyone keeps its connections alive until all are set up.
      while (start.load() == 0) t->ServiceAll();
      int64_t from = start.load();
      t->measureFrom = from + static_cast<int64_t>(s.warmUpSeconds * 1e6);
      t->measureUntil = t->measureFrom + static_cast<int64_t>(s.measureSeconds * 1e6);
      t->Run(from, t->measureUntil);
    });
  }
  while (ready.load() < threadCount) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Any value but zero releases the waiting threads, and the same value is the zero point of their
  // schedules and windows.
  start = NowMicros();
  for (auto& t : threads) t.join();
  // The connections close when parts is destroyed on return, so the callback has to run before
  // that.
  if (s.beforeLeaving) s.beforeLeaving();

  // A player is held when every other player of its room heard it.
  std::vector<int64_t> delays;
  std::map<int, int> heardBy;
  for (auto& part : parts) {
    delays.insert(delays.end(), part->delays.begin(), part->delays.end());
    for (auto& p : part->players) {
      if (p->lost) ++result.timedOut;
      if (p->creator && p->joined) ++result.roomsOnPort[p->port];
      for (int sender : p->heard) {
        // heard is a set, so each listener adds at most one to a sender's count, however many
        // states it received.
        if (sender / s.playersPerRoom == p->room && sender != p->index) ++heardBy[sender];
      }
    }
  }
  for (auto& [sender, count] : heardBy) {
    // In a room of 20, a sender needs 19 listeners to count as held.
    if (count == s.playersPerRoom - 1) ++result.playersHeld;
  }
  result.statesHeard = static_cast<long long>(delays.size());
  result.deliveredPerSecond = static_cast<double>(delays.size()) / s.measureSeconds;
  if (!delays.empty()) {
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) {
      // Takes the delay at rank q of the sorted list: for 1000 delays, 0.5 picks index 500. The
      // minimum keeps the index inside the list.
      size_t k = std::min(delays.size() - 1, static_cast<size_t>(q * static_cast<double>(delays.size())));
      return static_cast<double>(delays[k]) / 1000.0;
    };
    result.p50Ms = at(0.5);
    result.p99Ms = at(0.99);
    result.p999Ms = at(0.999);
    result.maxMs = static_cast<double>(delays.back()) / 1000.0;
  }
  return result;
}

std::string Describe(const LoadResult& r) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%5d players, %5d held, %8.0f delivered states/s, p50 %6.2f ms, p99 %6.2f ms, p99.9 %6.2f ms, "
                "%4d timed out",
                r.players, r.playersHeld, r.deliveredPerSecond, r.p50Ms, r.p99Ms, r.p999Ms, r.timedOut);
  return line;
}

// ---------------------------------------------------------------- the baseline

struct BareForwarder::State {
  ENetHost* host = nullptr;
  std::atomic<bool> stop{false};
  // Copied from the host's own counter by the forwarding thread, so other threads can read it
  // without touching the host.
  std::atomic<uint64_t> datagrams{0};
  std::thread thread;
  std::map<int, ENetPeer*> byIndex;
};

// Binds to port 0 so that the system picks a free port, then reads back which one it got. If the
// host cannot be made, port() stays 0 and no thread starts.
BareForwarder::BareForwarder(int playersPerRoom) : state_(new State) {
  EnsureEnet();
  ENetAddress address;
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  state_->host = enet_host_create(&address, 4095, kChannelCount, 0, 0);
  if (!state_->host) return;
  ENetAddress bound;
  enet_socket_get_address(state_->host->socket, &bound);
  port_ = bound.port;
  State* st = state_;
  st->thread = std::thread([st, playersPerRoom] {
    ENetEvent e;
    while (!st->stop) {
      // Waits at most a millisecond for an event, so an idle thread still notices stop soon.
      while (enet_host_service(st->host, &e, 1) > 0) {
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const uint8_t* d = e.packet->data;
        size_t n = e.packet->dataLength;
        int32_t sender;
        int64_t sent;
        if (n == 5 && d[0] == kIntro) {
          int index;
          std::memcpy(&index, d + 1, 4);
          st->byIndex[index] = e.peer;
        } else if (ReadTail(d, n, sender, sent)) {
          int room = sender / playersPerRoom;
          std::vector<ENetPeer*> to;
          // Room members are found by index alone: with 20 to a room, sender 45 reaches indices 40
          // to 59 except itself. Indices that have not introduced themselves are passed over.
          for (int i = room * playersPerRoom; i < (room + 1) * playersPerRoom; ++i) {
            auto it = st->byIndex.find(i);
            if (i != sender && it != st->byIndex.end()) to.push_back(it->second);
          }
          SendPacketToMany(to, e.channelID, std::vector<uint8_t>(d, d + n));
        }
        enet_packet_destroy(e.packet);
      }
      enet_host_flush(st->host);
      st->datagrams = st->host->totalSentPackets;
    }
  });
}

// The thread must be joined before the host is destroyed, since it uses the host until it ends.
BareForwarder::~BareForwarder() {
  Stop();
  if (state_->host) enet_host_destroy(state_->host);
  delete state_;
}

uint64_t BareForwarder::sentDatagrams() const { return state_->datagrams.load(); }

// May be called more than once, and also when no thread was started: joinable covers both.
void BareForwarder::Stop() {
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace relay_load
