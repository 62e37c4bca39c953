// The master's clean-up of avatars: after a master switch in the open world
// an avatar whose creator no longer owns it goes; an avatar that arrives in
// the same frame as another player's entry is not taken for a missing one; an
// avatar that arrives together with its player's leave goes all the same.

#include <gtest/gtest.h>

#include <algorithm>

#include "combat/PlayerController.h"
#include "netrelay/Network.h"
#include "online/BaseGameFlow.h"
#include "tests/online/OnlineFixture.h"

using netrelay::Network;

namespace {

class MissingPlayersTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    EnterOpenWorld();
    bravo = &NewRemote("BRAVO");
    bravoView = RemoteJoinsWithAvatar(*bravo);
  }
  bool Destroyed(const RemotePlayer& r, int viewId) const {
    return std::find(r.destroyedViews.begin(), r.destroyedViews.end(), viewId) != r.destroyedViews.end();
  }
  RemotePlayer* bravo = nullptr;
  int bravoView = 0;
};

TEST_F(MissingPlayersTest, TheNewMasterRemovesAnAvatarItsCreatorNoLongerOwns) {
  int alpha = Network::LocalPlayer().actorNumber;
  int kept = bravo->Instantiate("Agents/Scout", {-3, 0, -3});
  ASSERT_TRUE(PumpUntil([&] { return AvatarOfView(kept) != nullptr; }));
  Network::SetMasterClient(bravo->actor);  // the game, as master, hands the role over
  ASSERT_TRUE(PumpUntil([] { return !Network::IsMasterClient(); }));
  bravo->GiveAway(bravoView, alpha);
  ASSERT_TRUE(PumpUntil([&] { return AvatarOfView(bravoView)->View->OwnerActorNumber() == alpha; }));

  bravo->AskForMaster(alpha);
  ASSERT_TRUE(PumpUntil([&] { return Destroyed(*bravo, bravoView); }));
  EXPECT_EQ(AvatarOfView(bravoView), nullptr);
  EXPECT_NE(AvatarOfView(kept), nullptr) << "created and owned by its player, and listed";
  EXPECT_TRUE(log->Contains("Crt: 2 | Own: 1 -> isMine: True | ownActive: True"));
  EXPECT_NE(PlayerController::Local.get(), nullptr);
}

TEST_F(MissingPlayersTest, AnAvatarArrivingWithAnotherPlayersEntryIsKept) {
  RemotePlayer& charlie = NewRemote("CHARLIE");
  int second = bravo->Instantiate("Agents/Scout", {-3, 0, -3});
  charlie.JoinRoom(RoomName());
  ASSERT_TRUE(PumpUntil([&] { return charlie.inRoom && AvatarOfView(second) != nullptr; }));
  PumpSeconds(0.3f);
  EXPECT_NE(AvatarOfView(second), nullptr);
  EXPECT_FALSE(Destroyed(charlie, second));
  EXPECT_EQ(BaseGameFlow::current->Players().size(), 3u);
}

// With another player's entry in the same messages: the clean-ups of the
// entry, the arrival and the leave run in one frame, and only the first
// removes the avatar (the others skip it as it is being destroyed).
TEST_F(MissingPlayersTest, AnAvatarArrivingWithItsPlayersLeaveGoes) {
  RemotePlayer& charlie = NewRemote("CHARLIE");
  RemotePlayer& delta = NewRemote("DELTA");
  Network::SetMessageQueueRunning(false);  // as during a scene load
  charlie.JoinRoom(RoomName());
  ASSERT_TRUE(PumpUntil([&] { return charlie.inRoom && !charlie.viewIdBlocks.empty(); }));
  int ghost = charlie.Instantiate("Agents/Scout", {-3, 0, -3});
  charlie.LeaveRoom();
  delta.JoinRoom(RoomName());
  ASSERT_TRUE(PumpUntil([&] { return !charlie.inRoom && delta.inRoom; }));
  PumpSeconds(0.2f);
  uint64_t refusedBefore = server->droppedMessages();
  Network::SetMessageQueueRunning(true);
  ASSERT_TRUE(PumpUntil([&] { return Destroyed(*bravo, ghost); })) << "the master removes it for everybody";
  PumpSeconds(0.2f);
  EXPECT_EQ(AvatarOfView(ghost), nullptr);
  EXPECT_NE(AvatarOfView(bravoView), nullptr);
  EXPECT_EQ(log->Count("Crt: 3 |"), 1) << "removed once";
  EXPECT_EQ(server->droppedMessages(), refusedBefore) << "the server refused none of the master's requests";
}

}  // namespace
