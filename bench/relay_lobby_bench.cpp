// The relay server's answers about a lobby of 5000 rooms: a random join that
// finds no room (every room looked at) and a lobby join with its room list,
// for rooms whose properties take 7 kB beside rooms without properties (the
// baseline of the same run). The server's own message path, without the
// network: the cost of one answer.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "netrelay/Protocol.h"
#include "netrelay/Server.h"

namespace {

using namespace netrelay;

// A server whose lobby "big" holds `rooms` rooms, each with `propertyBytes` of
// properties (a few of them shown in the lobby), and a client to ask it.
struct BigLobby {
  uint64_t now = 1000;
  Server server;
  uint32_t asker = 0;

  BigLobby(int rooms, int propertyBytes) {
    engine::Log::ClearSinks();
    ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.limits.maxRoomsPerAddress = rooms + 1;
    o.limits.messagesPerSecond = o.limits.messageBurst = 1000000;
    o.limits.bytesPerSecond = o.limits.byteBurst = 1 << 30;
    server.SetClock([this] { return now; });
    server.Start(o);
    RoomOptions ro;
    ro.maxPlayers = 20;
    ro.emptyRoomTtlMs = 300000;
    ro.customRoomProperties = {{"map", Value(uint8_t{0})}, {"gameMode", Value(uint8_t{8})}};
    ro.customRoomPropertiesForLobby = {"map", "gameMode"};
    for (int used = 0, i = 0; used < propertyBytes; ++i, used += 1000) {
      ro.customRoomProperties["blob" + std::to_string(i)] =
          Value(Value::Bytes(static_cast<size_t>(std::min(1000, propertyBytes - used)), 7));
    }
    for (int i = 0; i < rooms; ++i) {
      uint32_t host = Client("H" + std::to_string(i));
      MessageWriter m(Msg::CreateRoom);
      m.Str("room" + std::to_string(i));
      m.Str("big");
      Write(m, ro);
      Send(host, m.Finish());
    }
    asker = Client("ASKER");
  }
  uint32_t Client(const std::string& nickname) {
    uint32_t c = server.AddLocalClientForTesting();
    Send(c, HelloMessage("1", nickname, "", false).Finish());
    return c;
  }
  void Send(uint32_t client, const std::vector<uint8_t>& m) {
    now += 1000;  // budgets refill: the cost of the answer alone
    server.HandleMessageForTesting(client, m.data(), m.size());
  }
};

void BM_RandomJoinWithoutMatch(benchmark::State& state) {
  BigLobby lobby(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  MessageWriter m(Msg::JoinRandom);
  m.Str("big");
  m.Props({{"map", Value(uint8_t{99})}});  // no room has it
  m.U16(0);
  m.U8(static_cast<uint8_t>(MatchingMode::Random));
  auto request = m.Finish();
  for (auto _ : state) lobby.Send(lobby.asker, request);
  state.counters["rooms"] = static_cast<double>(lobby.server.RoomCount());
}

// Each lobby join after a player came and went in one of its rooms: the list
// is made again for it.
void BM_LobbyJoinWithRoomList(benchmark::State& state) {
  BigLobby lobby(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  MessageWriter join(Msg::JoinLobby);
  join.Str("big");
  auto joinBytes = join.Finish();
  MessageWriter leave(Msg::LeaveLobby);
  auto leaveBytes = leave.Finish();
  uint32_t visitor = lobby.Client("VISITOR");
  MessageWriter visit(Msg::JoinRoom);
  visit.Str("room0");
  auto visitBytes = visit.Finish();
  MessageWriter go(Msg::LeaveRoom);
  go.Bool(false);
  auto goBytes = go.Finish();
  for (auto _ : state) {
    state.PauseTiming();
    lobby.Send(visitor, visitBytes);
    lobby.Send(visitor, goBytes);
    state.ResumeTiming();
    lobby.Send(lobby.asker, joinBytes);
    state.PauseTiming();
    lobby.Send(lobby.asker, leaveBytes);
    state.ResumeTiming();
  }
  state.counters["rooms"] = static_cast<double>(lobby.server.RoomCount());
}

BENCHMARK(BM_RandomJoinWithoutMatch)
    ->ArgsProduct({{5000}, {0, 7000}})
    ->ArgNames({"rooms", "property_bytes"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LobbyJoinWithRoomList)
    ->ArgsProduct({{5000}, {0, 7000}})
    ->ArgNames({"rooms", "property_bytes"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
