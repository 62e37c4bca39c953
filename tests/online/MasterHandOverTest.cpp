// The master hands its role to a clearly faster player: the ping reports, the
// thresholds of 90 ms and 20 ms, and the round trips that count being the ones
// the server measured, for the reporting player (not the one it claims) and
// for the master itself (not the one it measures on its own).

#include <gtest/gtest.h>

#include <algorithm>

#include "combat/PlayerController.h"
#include "netrelay/Network.h"
#include "online/RoomPingChecker.h"
#include "tests/online/OnlineFixture.h"

using netrelay::Network;
using netrelay::RpcTarget;
using netrelay::Value;

namespace {

// The view id that ping reports are addressed to, both those BRAVO sends and those it receives.
constexpr int kPingView = 3;

class MasterHandOverTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    EnterOpenWorld();
    bravo = &NewRemote("BRAVO");
    bravoView = RemoteJoinsWithAvatar(*bravo);
    checker = RoomPingChecker::current.get();
    server->SetRoundTripSource([this](const netrelay::ServerClientInfo& c) {
      return c.nickname == "BRAVO" ? bravoMeasured : ownPing;
    });
  }
  // Until the game has heard the server's figure for it (its pings go once a second).
  void ServerMeasuresOwnPing(int ms) {
    ownPing = ms;
    PumpSeconds(1.2f);
  }
  void Report(int viewId, int ping) {
    bravo->Rpc(kPingView, "AddPlayerPing", RpcTarget::MasterClient,
               {Value(static_cast<int16_t>(viewId)), Value(static_cast<int16_t>(ping))});
  }
  bool HandedTo(int actor) const {
    return std::find(bravo->masterChanges.begin(), bravo->masterChanges.end(), actor) != bravo->masterChanges.end();
  }

  RemotePlayer* bravo = nullptr;
  int bravoView = 0;
  RoomPingChecker* checker = nullptr;
  int ownPing = 0;         // the game's round trip as the server measures it
  int bravoMeasured = 0;  // BRAVO's
};

TEST_F(MasterHandOverTest, TheMasterHandsOverOnlyWhenSlowAndClearlyBeaten) {
  struct Case {
    int own;
    int measured;  // by the server
    int claimed;   // in the report
    bool handsOver;
  };
  const Case cases[] = {{89, 10, 10, false}, {90, 69, 69, true}, {90, 70, 70, false}, {150, 150, 150, false},
                        {150, 150, 1, false}, {150, 40, 300, true}};
  int alpha = Network::LocalPlayer().actorNumber;
  PlayerController* bravoAvatar = AvatarOfView(bravoView);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.own << " ms against " << c.measured << " ms (claimed " << c.claimed << ")");
    ASSERT_TRUE(Network::IsMasterClient());
    bravo->masterChanges.clear();
    bravoMeasured = c.measured;
    Report(bravoView, c.claimed);
    ASSERT_TRUE(PumpUntil([&] { return checker->ReportOf(bravoAvatar) == c.measured; }));
    ServerMeasuresOwnPing(c.own);
    checker->nextTimeToSendCheckPing = 0;  // the next frame checks
    PumpSeconds(0.3f);
    EXPECT_EQ(HandedTo(bravo->actor), c.handsOver);
    if (HandedTo(bravo->actor)) {
      ASSERT_TRUE(PumpUntil([] { return !Network::IsMasterClient(); }));
      bravo->AskForMaster(alpha);
      ASSERT_TRUE(PumpUntil([] { return Network::IsMasterClient(); }));
    }
  }
}

TEST_F(MasterHandOverTest, AReportAboutSomebodyElsesAvatarChangesNothing) {
  int ownView = PlayerController::Local->View->ViewID();
  Report(ownView, 1);
  Report(9999, 1);  // no such view
  // Nothing visible will happen, so the test can only give both reports time to arrive.
  PumpSeconds(0.3f);
  // -1 means that no ping is known for this avatar.
  EXPECT_EQ(checker->ReportOf(PlayerController::Local.get()), -1);
  EXPECT_TRUE(checker->viewsPing.empty());
}

TEST_F(MasterHandOverTest, AClientThatIsNotTheMasterReportsEveryFiveSeconds) {
  Network::SetMasterClient(bravo->actor);  // the game, as master, hands the role over
  ASSERT_TRUE(PumpUntil([] { return !Network::IsMasterClient(); }));
  ServerMeasuresOwnPing(42);
  bravo->calls.clear();
  checker->nextTimeToSendCheckPing = 0;
  ASSERT_TRUE(PumpUntil([&] { return bravo->CallsOf("AddPlayerPing").size() == 1; }));
  auto report = bravo->CallsOf("AddPlayerPing")[0];
  EXPECT_EQ(report.viewId, kPingView);
  EXPECT_EQ(report.args, (Value::Array{Value(static_cast<int16_t>(PlayerController::Local->View->ViewID())),
                                       Value(int16_t{42})}));
  PumpSeconds(4.8f);
  EXPECT_EQ(bravo->CallsOf("AddPlayerPing").size(), 1u);
  PumpSeconds(0.4f);
  EXPECT_EQ(bravo->CallsOf("AddPlayerPing").size(), 2u);
}

}  // namespace
