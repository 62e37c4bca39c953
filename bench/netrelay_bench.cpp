// The multiplayer service: rooms of 20 players sending their state at 10 Hz
// through the relay (players held, delivered states, delay, datagrams) beside
// a bare forwarder as the baseline; a relay server passing bursts of remote
// calls among 20 clients of one room; one client's frame step with 20
// observed objects.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "netrelay/Client.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Server.h"
#include "bench/RelayLoad.h"

#include <atomic>
#include <thread>

namespace {

using namespace netrelay;

// A world, a server on the loopback and clients in one room.
struct Room {
  std::filesystem::path assets;
  std::string previousAssets;
  std::unique_ptr<engine::World> world;
  Server server;
  std::vector<std::shared_ptr<Client>> clients;
  std::string error;  // why the room could not be set up

  explicit Room(int players) {
    engine::Log::ClearSinks();
    previousAssets = engine::Resources::AssetsRoot();
    assets = std::filesystem::temp_directory_path() / ("netrelay-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "resources" / "Bench");
    std::ofstream(assets / "resources" / "Bench" / "Avatar.json")
        << R"({"name": "Avatar", "components": [{"type": "NetworkView"}, {"type": "NetworkTransformSync"}]})";
    engine::Resources::SetAssetsRoot(assets.string());
    world = std::make_unique<engine::World>();
    ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    // Bursts far past a player's budgets (messages, bytes sent, bytes relayed):
    // the throughput of the relay itself.
    o.limits.messagesPerSecond = o.limits.messageBurst = 1000000;
    o.limits.bytesPerSecond = o.limits.byteBurst = 1 << 30;
    o.limits.relayBytesPerSecond = o.limits.relayByteBurst = 1 << 30;
    if (!server.Start(o)) {
      error = "the server did not start";
      return;
    }
    for (int i = 0; i < players; ++i) {
      auto c = Client::Create();
      c->settings.host = "127.0.0.1";
      c->settings.port = server.port();
      c->SetNickname("P" + std::to_string(i));
      c->ConnectUsingSettings();
      clients.push_back(c);
    }
    if (!PumpUntil([&] {
          for (auto& c : clients)
            if (!c->IsConnected()) return false;
          return true;
        })) {
      error = "the clients did not connect";
      return;
    }
    RoomOptions ro;
    ro.maxPlayers = players;
    clients[0]->CreateRoom("bench", ro);
    if (!PumpUntil([&] { return clients[0]->InRoom(); })) {
      error = "the room was not created";
      return;
    }
    for (size_t i = 1; i < clients.size(); ++i) clients[i]->JoinRoom("bench");
    if (!PumpUntil([&] {
          for (auto& c : clients)
            if (!c->InRoom()) return false;
          return clients[0]->CurrentRoom()->PlayerCount() == players;
        })) {
      error = "the players did not all join";
    }
  }
  ~Room() {
    clients.clear();
    world.reset();
    server.Stop();
    engine::Resources::SetAssetsRoot(previousAssets);
    std::filesystem::remove_all(assets);
  }
  void Pump() {
    server.Service(0);
    world->Step(1.f / 60);
  }
  // False when the frames ran out first: the benchmark then fails, since what
  // it timed was the wait.
  template <class F>
  bool PumpUntil(F done, int maxFrames = 2000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Pump();
    }
    return done();
  }
};

// One client sends a burst of calls to the others; the server relays each to
// 19 players. Items are delivered calls.
void BM_RelayRemoteCallAmong20(benchmark::State& state) {
  Room room(20);
  if (!room.error.empty()) {
    state.SkipWithError(room.error.c_str());
    return;
  }
  NetworkView* view =
      room.clients[0]->Instantiate("Bench/Avatar", {}, engine::Quaternion(1, 0, 0, 0))->GetComponent<NetworkView>();
  int id = view->ViewID();
  if (!room.PumpUntil([&] {
        for (auto& c : room.clients)
          if (!c->FindView(id)) return false;
        return true;
      })) {
    state.SkipWithError("the avatar did not reach every player");
    return;
  }
  long delivered = 0;
  for (size_t i = 1; i < room.clients.size(); ++i) {
    room.clients[i]->FindView(id)->AddRpcHandler("Hit", [&](const Value::Array&, const MessageInfo&) { ++delivered; });
  }
  const int burst = 100;
  long expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) view->RPC("Hit", RpcTarget::Others, int32_t{i}, engine::Vector3(1, 2, 3));
    expected += burst * 19;
    if (!room.PumpUntil([&] { return delivered >= expected; })) {
      std::string why = "calls were lost or held back: " + std::to_string(delivered) + " of " +
                        std::to_string(expected) + " arrived";
      state.SkipWithError(why.c_str());
      return;
    }
  }
  state.SetItemsProcessed(delivered);
  state.counters["delivered/s"] = benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RelayRemoteCallAmong20)->Unit(benchmark::kMillisecond);

// One client's receive step and late step (observed state of 20 moving
// objects written and sent every frame), timed on their own.
void BM_ClientStepWith20Observed(benchmark::State& state) {
  Room room(2);
  if (!room.error.empty()) {
    state.SkipWithError(room.error.c_str());
    return;
  }
  auto sender = room.clients[0];
  sender->serializationRate = 1000;  // a state every frame
  std::vector<engine::Transform*> objects;
  for (int i = 0; i < 20; ++i) {
    objects.push_back(sender->Instantiate("Bench/Avatar", {float(i), 0, 0}, engine::Quaternion(1, 0, 0, 0))->transform());
  }
  if (!room.PumpUntil([&] { return room.clients[1]->Views().size() == 20; })) {
    state.SkipWithError("the observed objects did not reach the other player");
    return;
  }
  room.world->System<NetworkSystem>().Remove(sender.get());
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->SetPosition({float(i), 0, t});
    room.Pump();
    auto start = std::chrono::steady_clock::now();
    sender->Service();
    sender->LateService();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_ClientStepWith20Observed)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A relay server in threads of this process for the load generator: its own
// workers, or one thread that steps it.
struct ServedRelay {
  Server server;
  std::atomic<bool> stop{false};
  std::thread serving;

  explicit ServedRelay(ServerOptions o) {
    o.host = "127.0.0.1";
    o.port = 0;
    server.Start(o);
    serving = std::thread([this] {
      while (!stop) server.Service(1);
    });
  }
  ~ServedRelay() { Finish(); }
  void Finish() {
    stop = true;
    if (serving.joinable()) serving.join();
  }
};

relay_load::LoadSettings RoomsOf20(int rooms) {
  relay_load::LoadSettings s;
  s.rooms = rooms;
  s.threads = std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 3);
  s.warmUpSeconds = 1;
  s.measureSeconds = 3;
  return s;
}

void Report(benchmark::State& state, const relay_load::LoadResult& r) {
  state.counters["players"] = r.players;
  state.counters["held"] = r.playersHeld;
  state.counters["timed_out"] = r.timedOut;
  state.counters["delivered/s"] = r.deliveredPerSecond;
  state.counters["p50_ms"] = r.p50Ms;
  state.counters["p99_ms"] = r.p99Ms;
  state.counters["p99.9_ms"] = r.p999Ms;
}

// The send tick: rooms of 20 sending a 77-byte state at 10 Hz to the 19
// others, through the relay that hands every state to the transport at once
// (tick:0, the way it was) and with a send tick of a few milliseconds. The
// count that matters is datagrams per delivered state.
void BM_SendTick(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto settings = RoomsOf20(static_cast<int>(state.range(0)));
  relay_load::LoadResult r;
  double datagrams = 0, relayed = 0;
  for (auto _ : state) {
    ServerOptions o;
    o.sendTickMs = static_cast<int>(state.range(1));
    ServedRelay relay(o);
    settings.ports = {relay.server.port()};
    r = relay_load::RunLoad(settings);
    relay.Finish();
    datagrams = static_cast<double>(relay.server.sentDatagrams());
    relayed = static_cast<double>(relay.server.relayedMessages());
  }
  Report(state, r);
  state.counters["datagrams/state"] = relayed > 0 ? datagrams / relayed : 0;
}
BENCHMARK(BM_SendTick)
    ->ArgsProduct({{25, 50}, {0, 2, 5}})
    ->ArgNames({"rooms", "tick"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The bare forwarder under the same load: the baseline for the relay's figures.
void BM_BareForwarder(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto settings = RoomsOf20(static_cast<int>(state.range(0)));
  settings.bareForwarder = true;
  relay_load::LoadResult r;
  for (auto _ : state) {
    relay_load::BareForwarder forwarder(settings.playersPerRoom);
    settings.ports = {forwarder.port()};
    r = relay_load::RunLoad(settings);
  }
  Report(state, r);
}
// The node at scale: the relay as it was (one worker, no send tick) beside
// one worker a core with the send tick, rooms of 20 at 10 Hz, for growing
// numbers of players (the bare forwarder's rows are the baseline).
void BM_RelayAtScale(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto settings = RoomsOf20(static_cast<int>(state.range(0)) / 20);
  bool multi = state.range(1) != 0;
  relay_load::LoadResult r;
  for (auto _ : state) {
    ServerOptions o;
    o.workers = multi ? std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2) : 1;
    o.sendTickMs = multi ? 2 : 0;
    o.limits.maxClients = 4095;
    ServedRelay relay(o);
    // Players come in at every worker, as they would at one address behind a balancer.
    settings.ports = relay.server.workerPorts();
    r = relay_load::RunLoad(settings);
  }
  Report(state, r);
  state.counters["workers"] = multi ? std::max(2, static_cast<int>(std::thread::hardware_concurrency()) / 2) : 1;
}
BENCHMARK(BM_RelayAtScale)
    ->ArgsProduct({{1000, 2000, 3000, 4000}, {0, 1}})
    ->ArgNames({"players", "workers"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// netrelay-server as it starts without options (a worker a core, the 2 ms
// tick, every limit at its default, players from households of 16 behind
// their own addresses), for 10000 players: entering at the server's port as
// the game does (entry:0), or at every worker's port as behind a balancer
// (entry:1). The bare forwarder's rows are the baseline.
void BM_RelayOnDefaults(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto settings = RoomsOf20(static_cast<int>(state.range(0)) / 20);
  settings.setUpSeconds = 60;
  relay_load::LoadResult r;
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxWorkers);
  for (auto _ : state) {
    ServerOptions o;
    o.workers = workers;
    o.sendTickMs = 2;
    ServedRelay relay(o);
    settings.ports = state.range(1) ? relay.server.workerPorts() : std::vector<int>{relay.server.port()};
    r = relay_load::RunLoad(settings);
  }
  Report(state, r);
  state.counters["workers"] = workers;
}
BENCHMARK(BM_RelayOnDefaults)
    ->ArgsProduct({{10000}, {0, 1}})
    ->ArgNames({"players", "entry"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Three nodes of a cluster on the loopback, sharing a Redis directory that
// the benchmark starts itself (redis-server on a free port, gone at the end),
// each node with a third of the workers; rooms come in at all three.
void BM_ClusterOfThree(benchmark::State& state) {
  engine::Log::ClearSinks();
  auto settings = RoomsOf20(static_cast<int>(state.range(0)) / 20);
  int redisPort = 20000 + static_cast<int>(::getpid() % 20000);
  std::string dir = std::filesystem::temp_directory_path() / ("netrelay-bench-redis-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string start = "redis-server --port " + std::to_string(redisPort) +
                      " --bind 127.0.0.1 --save '' --appendonly no --daemonize yes --dir " + dir + " > /dev/null";
  if (std::system(start.c_str()) != 0) {
    state.SkipWithError("redis-server did not start");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  relay_load::LoadResult r;
  std::vector<int> roomsPerNode(3);
  int perNode = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 6);
  for (auto _ : state) {
    std::vector<std::unique_ptr<ServedRelay>> nodes;
    for (int i = 0; i < 3; ++i) {
      ServerOptions o;
      o.workers = perNode;
      o.sendTickMs = 2;
      o.limits.maxClients = 4095;
      o.directory = "127.0.0.1:" + std::to_string(redisPort);
      nodes.push_back(std::make_unique<ServedRelay>(o));
    }
    settings.ports.clear();
    for (auto& n : nodes) settings.ports.push_back(n->server.port());
    settings.beforeLeaving = [&] {
      for (size_t i = 0; i < 3; ++i) roomsPerNode[i] = static_cast<int>(nodes[i]->server.RoomNames().size());
    };
    r = relay_load::RunLoad(settings);
  }
  std::system(("redis-cli -p " + std::to_string(redisPort) + " shutdown nosave > /dev/null 2>&1").c_str());
  std::filesystem::remove_all(dir);
  Report(state, r);
  for (int i = 0; i < 3; ++i) state.counters["rooms_node" + std::to_string(i + 1)] = roomsPerNode[static_cast<size_t>(i)];
}
BENCHMARK(BM_ClusterOfThree)
    ->Arg(2000)
    ->Arg(4000)
    ->ArgNames({"players"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BareForwarder)->Arg(25)->Arg(50)->Arg(100)->Arg(150)->Arg(200)->Arg(500)->ArgNames({"rooms"})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
