#include "bench/RelayLoad.h"

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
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

// A timed call: its arguments end in the sender's index and its send time, so
// a receiver finds both in the last bytes of what reaches it, relayed or forwarded.
constexpr size_t kTailBytes = 1 + 4 + 1 + 8;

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

struct LoadPlayer {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int index = 0;
  int room = 0;
  bool connected = false;
  bool welcomed = false;
  bool joined = false;
  int64_t nextCallMicros = 0;
  std::set<int> heard;  // senders heard while measuring

  ~LoadPlayer() {
    if (peer) enet_peer_disconnect_now(peer, 0);
    if (host) enet_host_destroy(host);
  }
  void Send(const std::vector<uint8_t>& bytes) { SendPacket(peer, kChannelReliable, bytes); }
};

std::string RoomName(int room) { return "load-" + std::to_string(room); }

std::vector<uint8_t> TimedCall(int sender) {
  MessageWriter m(Msg::Rpc);
  m.I32(1);  // a scene view every room has
  m.Str("Tick");
  m.U8(static_cast<uint8_t>(RpcTarget::Others));
  m.I32(0);
  m.Val(Value(Value::Array{Value(int32_t{sender}), Value(int64_t{NowMicros()})}));
  return m.Finish();
}

}  // namespace

LoadResult RunLoad(const LoadSettings& s) {
  LoadResult result;
  if (!EnsureEnet()) return result;
  const int total = s.rooms * s.playersPerRoom;
  std::vector<std::unique_ptr<LoadPlayer>> players;
  ENetAddress address;
  enet_address_set_host(&address, s.host.c_str());
  address.port = static_cast<enet_uint16>(s.port);
  for (int i = 0; i < total; ++i) {
    auto p = std::make_unique<LoadPlayer>();
    p->index = i;
    p->room = i / s.playersPerRoom;
    p->host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!p->host) return result;
    p->peer = enet_host_connect(p->host, &address, kChannelCount, kProtocolVersion);
    players.push_back(std::move(p));
  }

  std::vector<int64_t> delays;
  int64_t measureFrom = 0, measureUntil = 0;
  auto serviceAll = [&] {
    ENetEvent e;
    for (auto& p : players) {
      while (enet_host_service(p->host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) p->connected = true;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) p->connected = p->joined = false;
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const uint8_t* d = e.packet->data;
        size_t n = e.packet->dataLength;
        uint8_t type = n > 1 ? d[1] : 0;
        int32_t sender;
        int64_t sent;
        if (type == static_cast<uint8_t>(Msg::Welcome)) p->welcomed = true;
        if (type == static_cast<uint8_t>(Msg::JoinedRoom)) p->joined = true;
        bool call = type == static_cast<uint8_t>(s.bareForwarder ? Msg::Rpc : Msg::EvRpc);
        if (call && ReadTail(d, n, sender, sent)) {
          int64_t now = NowMicros();
          if (sent >= measureFrom && now <= measureUntil) {
            delays.push_back(now - sent);
            p->heard.insert(sender);
          }
        }
        enet_packet_destroy(e.packet);
      }
      enet_host_flush(p->host);
    }
  };
  auto serviceUntil = [&](auto done, double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && Clock::now() < deadline) serviceAll();
    return done();
  };
  auto all = [&](auto pred) {
    return [&players, pred] { return std::all_of(players.begin(), players.end(), [&](auto& p) { return pred(*p); }); };
  };

  if (!serviceUntil(all([](LoadPlayer& p) { return p.connected; }), 20)) return result;
  if (s.bareForwarder) {
    for (auto& p : players) {
      std::vector<uint8_t> intro = {kIntro, 0, 0, 0, 0};
      std::memcpy(intro.data() + 1, &p->index, 4);
      p->Send(intro);
      p->joined = true;
    }
  } else {
    for (auto& p : players) {
      MessageWriter hello(Msg::Hello);
      hello.Str("1");
      hello.Str("P" + std::to_string(p->index));
      hello.Str("");
      hello.Bool(false);
      p->Send(hello.Finish());
    }
    if (!serviceUntil(all([](LoadPlayer& p) { return p.welcomed; }), 20)) return result;
    RoomOptions o;
    o.maxPlayers = s.playersPerRoom;
    for (auto& p : players) {
      if (p->index % s.playersPerRoom != 0) continue;
      MessageWriter m(Msg::CreateRoom);
      m.Str(RoomName(p->room));
      m.Str("");
      Write(m, o);
      p->Send(m.Finish());
    }
    auto creatorsIn = [&] {
      for (auto& p : players)
        if (p->index % s.playersPerRoom == 0 && !p->joined) return false;
      return true;
    };
    if (!serviceUntil(creatorsIn, 20)) return result;
    for (auto& p : players) {
      if (p->index % s.playersPerRoom == 0) continue;
      MessageWriter m(Msg::JoinRoom);
      m.Str(RoomName(p->room));
      p->Send(m.Finish());
    }
    if (!serviceUntil(all([](LoadPlayer& p) { return p.joined; }), 20)) return result;
  }

  // The calls, each player on its own schedule spread over the first period.
  const int64_t period = static_cast<int64_t>(1e6 / s.callsPerSecond);
  int64_t start = NowMicros();
  for (auto& p : players) p->nextCallMicros = start + period * p->index / std::max(1, total);
  measureFrom = start + static_cast<int64_t>(s.warmUpSeconds * 1e6);
  measureUntil = measureFrom + static_cast<int64_t>(s.measureSeconds * 1e6);
  while (NowMicros() < measureUntil) {
    int64_t now = NowMicros();
    for (auto& p : players) {
      if (now < p->nextCallMicros) continue;
      p->nextCallMicros += period;
      p->Send(TimedCall(p->index));
    }
    serviceAll();
  }

  // A player is held when every other player of its room heard it.
  std::map<int, int> heardBy;
  for (auto& p : players) {
    for (int sender : p->heard) {
      if (sender / s.playersPerRoom == p->room && sender != p->index) ++heardBy[sender];
    }
  }
  for (auto& [sender, count] : heardBy) {
    if (count == s.playersPerRoom - 1) ++result.playersHeld;
  }
  result.callsHeard = static_cast<long long>(delays.size());
  if (!delays.empty()) {
    auto at = [&](double q) {
      size_t k = std::min(delays.size() - 1, static_cast<size_t>(q * static_cast<double>(delays.size())));
      std::nth_element(delays.begin(), delays.begin() + static_cast<long>(k), delays.end());
      return static_cast<double>(delays[k]) / 1000.0;
    };
    result.p50Ms = at(0.5);
    result.p99Ms = at(0.99);
    result.maxMs = static_cast<double>(*std::max_element(delays.begin(), delays.end())) / 1000.0;
  }
  return result;
}

// ---------------------------------------------------------------- the baseline

struct BareForwarder::State {
  ENetHost* host = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::map<int, ENetPeer*> byIndex;
};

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
          for (int i = room * playersPerRoom; i < (room + 1) * playersPerRoom; ++i) {
            auto it = st->byIndex.find(i);
            if (i != sender && it != st->byIndex.end()) to.push_back(it->second);
          }
          SendPacketToMany(to, kChannelReliable, std::vector<uint8_t>(d, d + n));
        }
        enet_packet_destroy(e.packet);
      }
      enet_host_flush(st->host);
    }
  });
}

BareForwarder::~BareForwarder() {
  Stop();
  if (state_->host) enet_host_destroy(state_->host);
  delete state_;
}

void BareForwarder::Stop() {
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace relay_load
