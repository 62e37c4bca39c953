// Leaving to the menu, a player who leaves for good, a drop that comes back
// within the room's 10 s and one that does not.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include "combat/PlayerController.h"
#include "netrelay/Network.h"
#include "netrelay/Protocol.h"
#include "online/BaseGameFlow.h"
#include "online/OnlineLauncer.h"
#include "online/RoomManager.h"
#include "online/RoomView.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "ui_kit/BasePopupUI.h"
#include "tests/online/OnlineFixture.h"

using netrelay::Network;

namespace {

// Each test starts with the game in a room it created itself, so it is the master, and BRAVO
// present with one avatar. bravoView is that avatar's view id, which the tests look up to see
// whether it is still there.
class LeaveAndRejoinTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    EnterOpenWorld();
    bravo = &NewRemote("BRAVO");
    bravoView = RemoteJoinsWithAvatar(*bravo);
  }
  // Two here after a rejoin would mean that the game spawned a second avatar instead of taking up
  // the old one.
  int OwnAvatars() const {
    int n = 0;
    for (auto* pc : world->FindObjectsOfType<PlayerController>(true)) n += pc->IsMyPlayer() ? 1 : 0;
    return n;
  }
  RemotePlayer* bravo = nullptr;
  int bravoView = 0;
};

TEST_F(LeaveAndRejoinTest, LeavingGoesToTheMenuOnceAndTheServiceStaysConnected) {
  RoomManager* room = RoomManager::current.get();
  world->Find("RoomHUD/LeaveButton")->GetComponent<engine::Button>()->Click();
  // This call comes while the leave from the click is under way. It passes false, so the flag
  // still being true below shows that it did not overwrite the first choice.
  room->LeaveRoom(false);  // ignored
  EXPECT_TRUE(room->IsLeavingRoom);
  EXPECT_TRUE(room->watchAdOnLeaveRoom);
  ASSERT_TRUE(PumpUntil([&] { return ActiveScene() == "Main"; }));
  EXPECT_EQ(log->Count(">>>>> LEFT"), 1);
  EXPECT_FALSE(Network::InRoom());
  EXPECT_TRUE(Network::IsConnected());
  EXPECT_FALSE(RoomManager::InOnlineRoom());
  EXPECT_TRUE(RoomManager::IsControllingRoom()) << "outside a room this client is the authority";
  ASSERT_NE(world->FindObjectOfType<OnlineLauncer>(), nullptr) << "a fresh launcher with the menu";
}

TEST_F(LeaveAndRejoinTest, APlayerWhoLeavesForGoodLosesItsAvatarOnEveryClient) {
  ASSERT_TRUE(RoomManager::IsControllingRoom());
  bravo->LeaveRoom();
  ASSERT_TRUE(PumpUntil([&] { return AvatarOfView(bravoView) == nullptr; }));
  PumpSeconds(0.1f);
  EXPECT_EQ(server->RoomCount(), 1u);
  EXPECT_EQ(RoomView::current->textPlayersCount->text, "1/20");
  // Its name is pruned from the list at the end of a frame after a lookup met it gone.
  BaseGameFlow::current->GetPlayerByActor(bravo->actor);
  Pump();
  EXPECT_EQ(BaseGameFlow::current->playersInRoom.size(), 1u);
}

TEST_F(LeaveAndRejoinTest, ADropThatComesBackKeepsTheAvatar) {
  // Taken before the loss, so that the comparison after the rejoin proves the same object survived
  // and was not replaced by a new one.
  PlayerController* own = PlayerController::Local.get();
  Network::DefaultClient().SimulateConnectionLoss();
  ASSERT_TRUE(PumpUntil([] { return RoomManager::current->IsRejoining; }));
  UIPopups::BasePopupUI* popup = RoomView::current->popupReconnecting.get();
  // The popup has to be seen open first. Otherwise the later wait for it to be hidden could
  // succeed before it had ever appeared.
  ASSERT_TRUE(PumpUntil([&] { return popup->IsShowing; }));
  ASSERT_TRUE(PumpUntil([] { return RoomManager::InOnlineRoom(); }));
  ASSERT_TRUE(PumpUntil([&] { return !RoomManager::current->IsRejoining && !popup->IsShowing; }, 120));
  EXPECT_EQ(ActiveScene(), "OnlineRoom");
  EXPECT_EQ(PlayerController::Local.get(), own);
  EXPECT_EQ(OwnAvatars(), 1) << "no new avatar after a rejoin";
  EXPECT_NE(AvatarOfView(bravoView), nullptr);
  EXPECT_TRUE(own->View->IsMine());
}

// The loss the server has not noticed (it was frozen, or the network went):
// the master comes back as itself, and stays the master.
TEST_F(LeaveAndRejoinTest, ALossTheServerDidNotNoticeComesBackAsTheSamePlayer) {
  PlayerController* own = PlayerController::Local.get();
  int self = Network::LocalPlayer().actorNumber;
  ASSERT_TRUE(Network::IsMasterClient());
  Network::DefaultClient().SimulateConnectionLoss(true);
  ASSERT_TRUE(PumpUntil([] { return RoomManager::current->IsRejoining; }));
  ASSERT_TRUE(PumpUntil([] { return RoomManager::InOnlineRoom() && !RoomManager::current->IsRejoining; }, 5 * 60))
      << "not back in the room";
  EXPECT_EQ(ActiveScene(), "OnlineRoom");
  EXPECT_EQ(Network::LocalPlayer().actorNumber, self);
  EXPECT_TRUE(Network::IsMasterClient());
  EXPECT_EQ(PlayerController::Local.get(), own);
  EXPECT_EQ(OwnAvatars(), 1);
  EXPECT_NE(AvatarOfView(bravoView), nullptr);
  EXPECT_TRUE(bravo->masterChanges.empty()) << "the other player saw no change of master";
  // The game and BRAVO: the old connection of the game is not counted beside its new one.
  EXPECT_EQ(server->ClientCount(), 2u);
}

// Where the server was, something that answers every connect by hanging up.
class SlammingDoor {
 public:
  // Binding fails and leaves host_ null while another socket holds the port, so the server must be
  // gone first and open() must be checked.
  explicit SlammingDoor(int port) {
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    host_ = enet_host_create(&a, 8, netrelay::kChannelCount, 0, 0);
  }
  ~SlammingDoor() {
    if (host_) enet_host_destroy(host_);
  }
  bool open() const { return host_ != nullptr; }
  // A timeout of 0 keeps this from blocking the frame; the loop drains what has arrived since the
  // last call.
  void Service() {
    ENetEvent e;
    while (host_ && enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        ++knocks;
        // The immediate form frees the peer slot at once and raises no disconnect event here, so
        // ten knocks fit into a host made for 8 peers.
        enet_peer_disconnect_now(e.peer, 0);
      }
      // A received packet belongs to the receiver, who has to destroy it.
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
  int knocks = 0;

 private:
  ENetHost* host_ = nullptr;
};

TEST_F(LeaveAndRejoinTest, TenFailedAttemptsOneASecondLoadTheMenu) {
  // Read now, because the server object is gone two lines later and the door has to take over the
  // same port.
  int port = server->port();
  Network::DefaultClient().SimulateConnectionLoss();
  server.reset();
  SlammingDoor door(port);
  ASSERT_TRUE(door.open());
  // Pump() calls into the server, which no longer exists here, so this test steps the door, the
  // remotes and the world itself.
  auto step = [&] {
    door.Service();
    for (auto& r : remotes) r->Service();
    world->Step(1.f / 60);
  };
  for (int i = 0; i < 60 * 9 + 50; ++i) step();  // 9.8 s
  EXPECT_EQ(ActiveScene(), "OnlineRoom");
  // The first loop ran 60 * 9 + 50 = 590 frames, so with up to 30 more the menu has to come by
  // frame 620, about 10.3 s.
  for (int i = 0; i < 30 && ActiveScene() != "Main"; ++i) step();
  EXPECT_EQ(ActiveScene(), "Main");
  EXPECT_EQ(door.knocks, 10) << "one attempt at 0, 1, ..., 9 s";
}

TEST_F(LeaveAndRejoinTest, ARefusedRejoinGivesUpAfterTenSeconds) {
  Network::DefaultClient().SimulateConnectionLoss();
  Pump();  // the server sees the drop
  // The room keeps a dropped player for 10000 ms, and this is one more. Only the server's clock
  // jumps; the game's own time stands still, so its rejoin period has not begun to run out.
  serverNow += 10001;  // and lets the player go before it can rejoin
  ASSERT_TRUE(PumpUntil([] { return RoomManager::current && RoomManager::current->IsRejoining; }));
  // 582 frames, just short of the ten seconds. The 60 frames allowed below then take in the moment
  // of giving up.
  PumpSeconds(9.7f);
  EXPECT_EQ(ActiveScene(), "OnlineRoom");
  EXPECT_TRUE(RoomManager::current->IsRejoining);
  ASSERT_TRUE(PumpUntil([&] { return ActiveScene() == "Main"; }, 60));
  EXPECT_FALSE(Network::InRoom());
}

}  // namespace
