// The road into the open world: lobby, random join or creation, the held
// queue during the room scene's load, the own avatar before anybody else's.

#include <gtest/gtest.h>

#include "combat/PlayerController.h"
#include "core/Player.h"
#include "engine/Math.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/Time.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "online/BaseGameFlow.h"
#include "online/OnlineLauncer.h"
#include "online/OpenWorldMap.h"
#include "online/RoomManager.h"
#include "online/RoomNetHelper.h"
#include "tests/online/OnlineFixture.h"

using netrelay::Network;

namespace {

// Nothing is booted in advance, because the tests differ in who is in the lobby before the game
// enters.
class OpenWorldEntryTest : public OnlineTest {};

TEST_F(OpenWorldEntryTest, TheFirstPlayerCreatesTheRoomAndItsAvatarComesBeforeAnybodyElses) {
  Boot();
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Connected To Master with ID: '"));
  // Connected but in no room yet, so the game's random join finds nothing and has to create one.
  RemotePlayer& bravo = NewRemote("BRAVO");

  launcher->JoinOpenWorld();
  ASSERT_TRUE(PumpUntil([] { return Network::InRoom(); }));
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Joined Lobby 'openworld_0'!"));
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Join Random Failed. Calling CreateRoom.", engine::LogLevel::Warning));
  EXPECT_TRUE(log->Contains("[NETRELAY] >>>  Joined Room!"));
  const netrelay::Room* room = Network::CurrentRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->name.size(), 8u);
  // npos means that no character lies outside the set, so the generated name holds lower-case
  // letters and digits only.
  EXPECT_EQ(room->name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << room->name;
  EXPECT_EQ(room->lobby, "openworld_0");
  EXPECT_EQ(room->maxPlayers, 20);
  EXPECT_EQ(room->playerTtlMs, 10000);
  // With the cache kept, a leaver's avatar does not vanish by itself; clearing it away falls to
  // the clients in the room.
  EXPECT_FALSE(room->cleanupCacheOnLeave);
  EXPECT_TRUE(room->publishUserId);
  ASSERT_NE(room->Property("map"), nullptr);
  ASSERT_NE(room->Property("gameMode"), nullptr);
  EXPECT_EQ(*room->Property("map"), netrelay::Value(uint8_t{0}));
  EXPECT_EQ(*room->Property("gameMode"), netrelay::Value(uint8_t{8}));
  EXPECT_EQ(Network::NickName(), "ALPHA");
  EXPECT_FALSE(QueueRunning()) << "held from the join on";

  // The other player comes in while the scene loads, with its avatar.
  bravo.JoinRoom(room->name);
  ASSERT_TRUE(PumpUntil([&] { return bravo.inRoom; }));
  // The server takes this avatar at once, but the game's queue is held, so it has to wait there
  // until the own avatar stands.
  int bravoView = bravo.Instantiate("Agents/Scout", {4, 0, 4});

  ASSERT_TRUE(PumpUntil([&] { return ActiveScene() == "OnlineRoom"; }));
  double sceneStart = engine::Time::timeAsDouble();
  ASSERT_TRUE(PumpUntil([] { return static_cast<bool>(PlayerController::Local); }));
  double spawnedAt = engine::Time::timeAsDouble();
  // The own avatar comes half a second after the scene; the tolerance of 0.05 s is three frames.
  EXPECT_NEAR(spawnedAt - sceneStart, 0.5, 0.05);
  EXPECT_FALSE(QueueRunning());
  EXPECT_EQ(AvatarOfView(bravoView), nullptr) << "nothing of the others before the own avatar";
  EXPECT_TRUE(PlayerController::Local->View->IsMine());

  ASSERT_TRUE(PumpUntil([] { return QueueRunning(); }));
  // The queue was still held in the frame of the spawn, so it can have reopened only in a later
  // one.
  EXPECT_GT(engine::Time::timeAsDouble(), spawnedAt);
  ASSERT_TRUE(PumpUntil([&] { return AvatarOfView(bravoView) != nullptr; }));
  Pump();  // its start registers it
  PlayerController* remote = AvatarOfView(bravoView);
  EXPECT_FALSE(remote->IsMyPlayer());
  EXPECT_EQ(remote->Nickname(), "BRAVO");
  EXPECT_EQ(BaseGameFlow::current->Players().size(), 2u);
  EXPECT_EQ(BaseGameFlow::current->GetPlayerByActor(bravo.actor), remote);
  // The game made the room, so BRAVO's entry during the load did not cost it the master role.
  EXPECT_TRUE(RoomManager::IsControllingRoom());
  EXPECT_TRUE(RoomManager::current->IsOpenWorld());
  EXPECT_EQ(RoomManager::current->SecondsForReconnection, 10);
}

TEST_F(OpenWorldEntryTest, ASecondPlayerJoinsTheRoomOfTheLobbyAtRandom) {
  Boot();
  RemotePlayer& bravo = NewRemote("BRAVO");
  MapPreferences openWorld;
  // Made with the game's own options and in the same lobby, so that the random join can match it.
  // A room in another lobby would leave the game to create its own.
  bravo.CreateRoom("hub1", RoomNetHelper::GetRoomOptions(GameSceneType::OnlineRoom, openWorld), "openworld_0");
  ASSERT_TRUE(PumpUntil([&] { return bravo.inRoom; }));
  EnterOpenWorld();
  EXPECT_EQ(RoomName(), "hub1");
  EXPECT_FALSE(RoomManager::IsControllingRoom()) << "the creator is the master";
  // This warning comes just before the game creates a room, so its absence shows that the first
  // join found hub1.
  EXPECT_FALSE(log->Contains("Join Random Failed"));
}

TEST_F(OpenWorldEntryTest, AGameRoomHasNoHubAndHandsTheMasterOverWhenTheAppPauses) {
  Boot();
  MapPreferences tag;
  tag.GameMode = GameModeType::Tag;
  // A room made by name does not go through JoinOpenWorld, so EnterOpenWorld cannot be used and
  // its wait is repeated below.
  launcher->CreateRoom("arena", GameSceneType::OnlineRoom, tag);
  ASSERT_TRUE(PumpUntil([&] { return ActiveScene() == "OnlineRoom" && QueueRunning() && PlayerController::Local; }));
  EXPECT_EQ(RoomManager::current->GameMode, GameModeType::Tag);
  EXPECT_FALSE(OpenWorldMap::current->enabled());
  EXPECT_EQ(world->Find("Hub"), nullptr) << "the hub is hidden";
  RemotePlayer& bravo = NewRemote("BRAVO");
  RemoteJoinsWithAvatar(bravo);

  world->SetApplicationPaused(true);
  // Frames go on while the application is paused, which lets the request travel through the server
  // to BRAVO.
  ASSERT_TRUE(PumpUntil([&] { return !bravo.CallsOf("SetMeMasterClient").empty(); }));
  EXPECT_EQ(bravo.CallsOf("SetMeMasterClient")[0].sender, Network::LocalPlayer().actorNumber);
  world->SetApplicationPaused(false);
}

// Players start apart: the room's avatars stand on all spawn points but one,
// and the newcomer starts on that one, not inside anybody.
TEST_F(OpenWorldEntryTest, TheOwnAvatarStartsOnTheSpawnPointNobodyHolds) {
  // The points come from the scene file itself, so the test follows the scene when somebody moves
  // them.
  std::string text;
  ASSERT_TRUE(engine::Resources::ReadAssetFile("scenes/OnlineRoom.json", text));
  const engine::Json scene = engine::Json::parse(text);
  std::vector<engine::Vector3> points;
  for (const auto& object : scene.at("objects")) {
    // The default "" lets objects without a name pass by instead of throwing.
    if (object.value("name", "") != "SpawnPoints") continue;
    for (const auto& child : object.at("children")) {
      // rfind with position 0 tests the start of the name, so children that do not begin with S
      // are not taken as spawn points.
      if (child.at("name").get<std::string>().rfind("S", 0) != 0) continue;
      auto p = child.at("position");
      points.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
    }
  }
  ASSERT_GE(points.size(), 20u) << "one spawn point for each player of a full room";
  // An index, so the eighth point; the size check above guarantees that it exists.
  const size_t freePoint = 7;

  Boot();
  RemotePlayer& bravo = NewRemote("BRAVO");
  bravo.CreateRoom("hub1", RoomNetHelper::GetRoomOptions(GameSceneType::OnlineRoom, MapPreferences{}), "openworld_0");
  ASSERT_TRUE(PumpUntil([&] { return bravo.inRoom; }));
  // One remote owns these avatars: with 20 points it places 19, which fills the room's floor
  // without 19 connections.
  for (size_t i = 0; i < points.size(); ++i) {
    if (i != freePoint) bravo.Instantiate("Agents/Scout", points[i]);
  }
  // Twelve frames for the server to take in the avatars before the game chooses its place.
  PumpSeconds(0.2f);
  EnterOpenWorld();
  ASSERT_EQ(RoomName(), "hub1");

  engine::Vector3 own = PlayerController::Local->transform()->position();
  engine::Vector3 expected = points[freePoint];
  // Height is set to 0 on both sides, so only the distance on the ground counts and settling onto
  // the floor does not matter.
  EXPECT_LT(engine::math::Distance({own.x, 0, own.z}, {expected.x, 0, expected.z}), 0.5f)
      << "started at " << own.x << ", " << own.z;
  // The 19 avatars and the own one make 20 again. Without this wait the loop could pass by
  // checking a list that is still filling.
  ASSERT_TRUE(PumpUntil([&] { return BaseGameFlow::current->Players().size() == points.size(); }));
  for (PlayerController* other : BaseGameFlow::current->Players()) {
    // The own avatar is at distance 0 from itself and would fail the check.
    if (other == PlayerController::Local.get()) continue;
    EXPECT_GE(engine::math::Distance(other->transform()->position(), own), RoomManager::SpawnClearance);
  }
}

}  // namespace
