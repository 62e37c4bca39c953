// The send tick: what goes to one player waits for the tick and leaves
// together, in order, instead of one datagram per relayed message.

#include <gtest/gtest.h>

#include "tests/netrelay/NetFixture.h"

namespace nrtest {
namespace {

using namespace netrelay;

class SendTickTest : public NetTest, public testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void StartWithTick(int tickMs) {
    serverOptions.sendTickMs = tickMs;
    StartServer();
  }
  // One step of the server and the bare connections, with the clock moved on by ms.
  void Step(uint64_t ms) {
    serverNow += ms;
    server->Service(0);
    for (auto& r : raws) r->Service();
  }
  RawPeer& RawCreate(const std::string& nickname, const std::string& room) {
    RawPeer& r = NewRaw(nickname);
    MessageWriter m(Msg::CreateRoom);
    m.Str(room);
    m.Str("");
    Write(m, DefaultRoom());
    r.Send(m.Finish());
    EXPECT_TRUE(PumpUntil([&] { return r.Count(Msg::JoinedRoom) == 1; }));
    return r;
  }
  static std::vector<uint8_t> State(int32_t n) {
    MessageWriter m(Msg::Serialize);
    m.U16(1);
    m.I32(1);  // a scene view: the master's
    m.Val(Value(Value::Array{Value(n)}));
    return m.Finish();
  }
};

// {send tick in ms, most datagrams for ten states sent a millisecond apart}
TEST_P(SendTickTest, StatesForOnePlayerLeaveTogether) {
  auto [tick, mostDatagrams] = GetParam();
  StartWithTick(tick);
  RawPeer& master = RawCreate("A", "tick");
  RawPeer& other = NewRaw("B");
  RawJoin(other, "tick");
  PumpFrames(5);
  uint32_t before = other.DatagramsReceived();
  for (int i = 0; i < 10; ++i) {
    master.Send(State(i), kChannelState);
    for (int k = 0; k < 3; ++k) Step(k == 0 ? 1 : 0);  // the state reaches the server
  }
  for (int k = 0; k < 5; ++k) Step(tick);  // the last tick goes out
  EXPECT_EQ(other.Count(Msg::EvSerialize), 10);
  EXPECT_LE(other.DatagramsReceived() - before, static_cast<uint32_t>(mostDatagrams));
}

INSTANTIATE_TEST_SUITE_P(Ticks, SendTickTest,
                         testing::Values(std::pair{0, 12},  // at once: a datagram a state
                                         std::pair{5, 4}));

TEST_F(NetTest, AWaitingNoticeStillGoesBeforeTheServerDisconnects) {
  serverOptions.sendTickMs = 5;
  StartServer();
  RawPeer& stranger = NewRaw("Old", "0.9");
  ASSERT_TRUE(PumpUntil([&] { return !stranger.connected; }));
  EXPECT_EQ(stranger.RefusalCodes(), std::vector<int>{ErrorCode::AppVersionMismatch});
}

TEST_F(NetTest, ASendTickLongerThanAFrameIsRefused) {
  serverOptions.sendTickMs = kMaxSendTickMs + 1;
  Server s;
  EXPECT_FALSE(s.Start(serverOptions));
}

}  // namespace
}  // namespace nrtest
