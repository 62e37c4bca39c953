// The hub's portals: the block after entry, the hop to the map's world room
// "0" (created, or joined when it exists), and the start-game leave. The room
// scene is the target of both, so the visit starts again in place.

#include <gtest/gtest.h>

#include <limits>

#include "combat/PlayerController.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Selectable.h"
#include "netrelay/Network.h"
#include "online/OpenWorldMap.h"
#include "online/RoomManager.h"
#include "online/RoomNetHelper.h"
#include "tests/online/OnlineFixture.h"

using netrelay::Network;

namespace {

class OpenWorldHopTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    Boot();
    EnterOpenWorld();
    map = OpenWorldMap::current.get();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->enabled()) << "the hub hears the service in an open-world room";
  }
  // Until the visit has started again in a room of that name.
  // (Instance ids, as a new avatar may take the place in memory of the old one.)
  void ExpectRestartedIn(const std::function<bool(const std::string&)>& room, int before) {
    ASSERT_TRUE(PumpUntil([&] {
      return room(RoomName()) && PlayerController::Local && PlayerController::Local->GetInstanceID() != before &&
             QueueRunning();
    })) << "no new visit; in room '" << RoomName() << "'";
    EXPECT_EQ(ActiveScene(), "OnlineRoom");
    EXPECT_FALSE(map->ChangingWorldMap);
    EXPECT_FALSE(map->StartingGame);
    EXPECT_FALSE(RoomManager::current->IsLeavingRoom);
    EXPECT_TRUE(PlayerController::Local->View->IsMine());
    EXPECT_FALSE(map->CanUsePortals()) << "a fresh portal block";
  }
  OpenWorldMap* map = nullptr;
};

TEST_F(OpenWorldHopTest, PortalsWaitFourSecondsAfterEntry) {
  // The block started with the room: 0.5 s before the avatar, 0.2 s of settling since.
  double openAt = map->timeCanUsePortals;
  PumpSeconds(static_cast<float>(openAt - engine::Time::timeAsDouble()) - 0.1f);
  map->GoWorldMap(GameSceneType::OnlineRoom);
  EXPECT_FALSE(map->ChangingWorldMap);
  PumpSeconds(0.2f);
  map->GoWorldMap(GameSceneType::OnlineRoom);
  EXPECT_TRUE(map->ChangingWorldMap);
  map->GoWorldMap(GameSceneType::OnlineRoom);  // a second use while leaving: nothing more
  EXPECT_EQ(log->Count(">>>>> LEFT"), 0);
}

// Room "0" new (created) or already made by another player (the creation fails, the join follows).
class PortalHopTest : public OpenWorldHopTest, public testing::WithParamInterface<bool> {};

TEST_P(PortalHopTest, WalkingIntoAPortalHopsToTheWorldRoomOfItsMap) {
  bool roomExists = GetParam();
  if (roomExists) {
    RemotePlayer& bravo = NewRemote("BRAVO");
    bravo.CreateRoom("0", RoomNetHelper::GetRoomOptions(GameSceneType::OnlineRoom, OpenWorldMap::OpenWorldPreferences()),
                     "openworld_0");
    ASSERT_TRUE(PumpUntil([&] { return bravo.inRoom; }));
  }
  PlayerController* own = PlayerController::Local.get();
  int before = own->GetInstanceID();
  PumpSeconds(4.2f);
  ASSERT_TRUE(map->CanUsePortals());
  engine::Transform* portal = world->Find("Hub/Portals/PortalNorth")->transform();
  own->GetComponent<engine::Rigidbody>()->SetPosition(portal->position());
  ASSERT_TRUE(PumpUntil([&] { return map->ChangingWorldMap; }, 10)) << "the portal did not take the avatar";
  ExpectRestartedIn([](const std::string& name) { return name == "0"; }, before);
  EXPECT_EQ(Network::CurrentRoom()->lobby, "openworld_0");
  EXPECT_EQ(log->Contains(">>> CREATE ROOM FAILED: "), roomExists);
  EXPECT_EQ(Network::CurrentRoom()->PlayerCount(), roomExists ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(RoomZero, PortalHopTest, testing::Bool());

TEST_F(OpenWorldHopTest, TheStartGameControlLeavesForAGameRoomAndBlocksThePortals) {
  int before = PlayerController::Local->GetInstanceID();
  std::string worldRoom = RoomName();
  RoomManager::current->LeaveRoom(false);  // a leave already under way: the control only blocks
  world->Find("RoomHUD/StartGameButton")->GetComponent<engine::Button>()->Click();
  EXPECT_TRUE(map->StartingGame);
  EXPECT_EQ(map->timeCanUsePortals, std::numeric_limits<float>::max());
  ASSERT_TRUE(PumpUntil([&] { return log->Contains(">>> JOIN RANDOM ROOM FAILED: "); }));
  ExpectRestartedIn([&](const std::string& name) { return name.size() == 8 && name != worldRoom; }, before);
}

}  // namespace
