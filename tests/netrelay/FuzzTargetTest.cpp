// The relay fuzz target reaches the relaying path: its seed of a room of
// three delivers calls, states and voice to its connections, so the fuzzer
// works on relaying, budgets and the send tick and not on the parsers alone.

#include <gtest/gtest.h>

#include "fuzz/NetrelayFuzz.h"

namespace nrtest {
namespace {

TEST(FuzzTargetTest, ItsRoomOfThreeRelaysCallsStatesAndVoice) {
  auto seeds = netrelay_fuzz::SeedInputs();
  ASSERT_FALSE(seeds.empty());
  netrelay_fuzz::RunOne(seeds[0].data(), seeds[0].size());
  // Two calls to others, one to a player, a state and a voice frame, each to one or two players.
  EXPECT_GE(netrelay_fuzz::LastRunRelayed(), 5u);
}

}  // namespace
}  // namespace nrtest
