// The wire decoder and the relay server's message path under the fuzzer.
//
// An input is a run of records, each [u8 control][u16 length][message bytes]:
// the low two bits of control pick one of four connections (the first three
// greeted before the run, the fourth not), bit 7 drops that connection
// instead, and bits 2..6 move the server's clock on by that many tenths of a
// second (player and room times to live, budgets, the send tick). What the
// server sends its connections is relayed to them like to any client and then
// dropped, so calls, states, voice and their budgets are fuzzed too. Every message also goes
// through the decoders a client uses, and a value that decodes must encode
// back to the same bytes.

#include "fuzz/NetrelayFuzz.h"

#include <cstdlib>

#include "netrelay/Protocol.h"
#include "netrelay/Server.h"

namespace netrelay_fuzz {

using namespace netrelay;

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "netrelay fuzz: %s\n", what);
  std::abort();
}

template <class Record>
void TryRead(const uint8_t* body, size_t size) {
  Reader r(body, size);
  Record record;
  (void)Read(r, record);
}

// The decoders of every record kind over a message body: none may read out of
// bounds, and whatever decodes must survive an encode and a second decode.
void DecodeAsClient(const uint8_t* body, size_t size) {
  {
    Reader r(body, size);
    Value v;
    if (r.Val(v)) {
      Writer w;
      w.Val(v);
      Reader again(w.buffer().data(), w.size());
      Value back;
      if (!again.Val(back) || !(back == v)) Fault("a value does not survive its own encoding");
    }
  }
  {
    Reader r(body, size);
    Properties p;
    if (r.Props(p)) {
      Writer w;
      w.Props(p);
      Reader again(w.buffer().data(), w.size());
      Properties back;
      if (!again.Props(back) || back != p) Fault("properties do not survive their own encoding");
    }
  }
  TryRead<RoomOptions>(body, size);
  TryRead<Creation>(body, size);
  TryRead<RoomInfo>(body, size);
  TryRead<PlayerWire>(body, size);
  TryRead<LobbyStatistics>(body, size);
}

std::vector<uint8_t> Hello(const std::string& nickname) { return HelloMessage("1", nickname, "", true).Finish(); }

}  // namespace

namespace {
uint64_t lastRunRelayed = 0;
}

uint64_t LastRunRelayed() { return lastRunRelayed; }

int RunOne(const uint8_t* data, size_t size) {
  uint64_t now = 1000;
  Server server;
  server.SetClock([&now] { return now; });
  ServerOptions options;
  options.host = "127.0.0.1";
  options.port = 0;
  options.sendTickMs = 2;  // as netrelay-server runs
  lastRunRelayed = 0;
  if (!server.Start(options)) return 0;
  uint32_t clients[4];
  for (int i = 0; i < 4; ++i) clients[i] = server.AddLocalClientForTesting();
  for (int i = 0; i < 3; ++i) {
    auto hello = Hello("P" + std::to_string(i));
    server.HandleMessageForTesting(clients[i], hello.data(), hello.size());
  }
  size_t at = 0;
  while (at + 3 <= size) {
    uint8_t control = data[at];
    size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    const uint8_t* message = data + at;
    at += length;
    now += static_cast<uint64_t>((control >> 2) & 31) * 100;
    uint32_t& client = clients[control & 3];
    if (control & 0x80) {
      server.DropClientForTesting(client);
      client = server.AddLocalClientForTesting();
      continue;
    }
    server.HandleMessageForTesting(client, message, length);
    ParsedMessage parsed;
    std::string error;
    if (ParseHeader(message, length, parsed, error)) DecodeAsClient(parsed.body, parsed.bodySize);
  }
  lastRunRelayed = server.relayedMessages();
  return 0;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  auto record = [](std::vector<uint8_t>& out, uint8_t control, const std::vector<uint8_t>& m) {
    out.push_back(control);
    out.push_back(static_cast<uint8_t>(m.size()));
    out.push_back(static_cast<uint8_t>(m.size() >> 8));
    out.insert(out.end(), m.begin(), m.end());
  };
  RoomOptions room;
  room.maxPlayers = 20;
  room.playerTtlMs = 10000;
  room.cleanupCacheOnLeave = false;
  room.customRoomProperties = {{"map", Value(uint8_t{0})}, {"gameMode", Value(uint8_t{8})}};
  room.customRoomPropertiesForLobby = {"map", "gameMode"};
  auto create = [&](const std::string& name) {
    MessageWriter m(Msg::CreateRoom);
    m.Str(name);
    m.Str("openworld_0");
    Write(m, room);
    return m.Finish();
  };
  auto join = [](const std::string& name) {
    MessageWriter m(Msg::JoinRoom);
    m.Str(name);
    return m.Finish();
  };
  auto lobby = [](const std::string& name) {
    MessageWriter m(Msg::JoinLobby);
    m.Str(name);
    return m.Finish();
  };
  auto instantiate = [](int viewId, Value data) {
    Creation c;
    c.viewIds = {viewId};
    c.path = "Agents/Scout";
    c.data = std::move(data);
    MessageWriter m(Msg::Instantiate);
    Write(m, c);
    return m.Finish();
  };
  auto rpc = [](int viewId, RpcTarget target, int actor, Value::Array args) {
    MessageWriter m(Msg::Rpc);
    m.I32(viewId);
    m.Str("SendChatMessageRPC");
    m.U8(static_cast<uint8_t>(target));
    m.I32(actor);
    m.Val(Value(std::move(args)));
    return m.Finish();
  };
  auto leave = [](bool inactive) {
    MessageWriter m(Msg::LeaveRoom);
    m.Bool(inactive);
    return m.Finish();
  };
  auto props = [](Properties p) {
    MessageWriter m(Msg::SetRoomProperties);
    m.Props(p);
    return m.Finish();
  };
  auto state = [](int viewId) {
    MessageWriter m(Msg::Serialize);
    m.U16(1);
    m.I32(viewId);
    m.Val(Value(Value::Array{Value(engine::Vector3(1, 2, 3)), Value(engine::Quaternion(1, 0, 0, 0))}));
    return m.Finish();
  };
  auto nickname = [](const std::string& name) {
    MessageWriter m(Msg::SetNickname);
    m.Str(name);
    return m.Finish();
  };

  std::vector<std::vector<uint8_t>> seeds(6);
  // A room of three: creations, calls, state, properties, a master that leaves.
  record(seeds[0], 0, lobby("openworld_0"));
  record(seeds[0], 0, create("hub"));
  record(seeds[0], 1, join("hub"));
  record(seeds[0], 2, join("hub"));
  record(seeds[0], 0, instantiate(1000, {}));
  record(seeds[0], 1, instantiate(1020, Value(Value::Array{Value(int32_t{7}), Value("x")})));
  record(seeds[0], 1, rpc(1000, RpcTarget::Others, 0, {Value("P1"), Value("hello")}));
  record(seeds[0], 2, rpc(4, RpcTarget::Player, 1, {Value("P2"), Value("psst")}));
  record(seeds[0], 0, state(1000));
  {
    MessageWriter m(Msg::Voice);
    m.U16(1);
    m.ByteArray(std::vector<uint8_t>(40, 0xF8));
    record(seeds[0], 2, m.Finish());
  }
  record(seeds[0], 0, props({{"round", Value(int32_t{2})}}));
  record(seeds[0], 1, props({{"gameMode", Value(uint8_t{0})}}));
  record(seeds[0], 0, leave(false));
  record(seeds[0], 2, nickname("P1"));
  // A drop and a rejoin attempt after time has passed.
  record(seeds[1], 0, create("r"));
  record(seeds[1], 1, join("r"));
  record(seeds[1], 0x80 | 1, {});
  {
    MessageWriter m(Msg::Rejoin);
    m.Str("r");
    m.I32(2);
    m.U64(12345);
    record(seeds[1], (20 << 2) | 1, m.Finish());
  }
  record(seeds[1], 31 << 2, state(1000));
  // Matchmaking in a lobby of many rooms.
  for (int i = 0; i < 6; ++i) {
    record(seeds[2], static_cast<uint8_t>(i % 3), create("room" + std::to_string(i)));
    record(seeds[2], static_cast<uint8_t>(i % 3), leave(i % 2 == 0));
  }
  {
    MessageWriter m(Msg::JoinRandom);
    m.Str("openworld_0");
    m.Props({{"gameMode", Value(uint8_t{8})}});
    m.U16(0);
    m.U8(1);
    record(seeds[2], 2, m.Finish());
  }
  // The ungreeted connection, and a second greeting.
  record(seeds[3], 3, create("nope"));
  record(seeds[3], 3, Hello("late"));
  record(seeds[3], 0, Hello("again"));
  // Deep and wide values.
  Value deep(Value::Array{Value(Value::Array{Value(Value::Array{Value(Value::Bytes(64, 1))})})});
  record(seeds[4], 0, create("deep"));
  record(seeds[4], 0, instantiate(1000, deep));
  record(seeds[4], 0, rpc(1000, RpcTarget::All, 0, {deep, Value(engine::Vector2(1, 2)), Value(3.5)}));
  // A flood from one connection.
  record(seeds[5], 0, create("flood"));
  for (int i = 0; i < 40; ++i) record(seeds[5], 0, rpc(1000, RpcTarget::Others, 0, {Value("x"), Value("y")}));
  return seeds;
}

}  // namespace netrelay_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return netrelay_fuzz::RunOne(data, size);
}
