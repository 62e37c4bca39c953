// The process's default client as the game uses it: settings, the embedded
// server on the loopback address, notices to scene components, the networked
// scene load.

#include "engine/Settings.h"
#include "netrelay/SceneSync.h"
#include "tests/netrelay/NetFixture.h"

using namespace netrelay;

namespace nrtest {
namespace {

// Scene component that records two of the notices it can receive. LeftRoom is not overridden, so
// leaving a room adds no line of its own here.
class Listener : public NetworkBehaviour {
 public:
  std::vector<std::string> lines;
  void OnConnectedToMaster() override { lines.push_back("ConnectedToMaster"); }
  void OnJoinedRoom() override { lines.push_back("JoinedRoom"); }
};

class NetworkTest : public NetTest {
 protected:
  // Settings are reached through static calls and outlive the test's world, so a host set by one
  // test would still apply to the next unless it is reset here.
  void TearDown() override {
    engine::Settings::Reset();
    NetTest::TearDown();
  }
};

TEST_F(NetworkTest, AnEmptyHostStartsTheEmbeddedServer) {
  // The setting has to be in place before the connect call below, which takes its host from the
  // settings.
  engine::Settings::Set("netrelay.host", "");
  auto* listener = world->CreateGameObject("Launcher")->AddComponent<Listener>();
  ASSERT_TRUE(Network::ConnectUsingSettings());
  Server* embedded = Network::DefaultClient().embeddedServer();
  ASSERT_NE(embedded, nullptr);
  EXPECT_NE(embedded->port(), 0);
  ASSERT_TRUE(PumpUntil([] { return Network::IsConnected(); }));
  // The whole record is compared, so a second notice or a different one fails as well as a missing
  // one.
  EXPECT_EQ(listener->lines, std::vector<std::string>{"ConnectedToMaster"});
  EXPECT_TRUE(Network::ConnectUsingSettings()) << "harmless while connected";

  ASSERT_TRUE(Network::CreateRoom("solo", DefaultRoom()));
  ASSERT_TRUE(PumpUntil([] { return Network::InRoom(); }));
  EXPECT_EQ(listener->lines.back(), "JoinedRoom");
  EXPECT_TRUE(Network::IsMasterClient());
  EXPECT_EQ(embedded->RoomNames(), std::vector<std::string>{"solo"});

  // A disabled receiver gets nothing.
  listener->SetEnabled(false);
  ASSERT_TRUE(Network::LeaveRoom());
  ASSERT_TRUE(PumpUntil([] { return !Network::InRoom(); }));
  EXPECT_EQ(listener->lines.back(), "JoinedRoom");
}

TEST_F(NetworkTest, TheSceneLoadHoldsTheQueueUntilTheSceneIsIn) {
  WriteAsset("scenes/Arena.json", R"({"objects": [{"name": "Floor"}]})");
  // LoadLevel takes names from this list: Arena is in it and is loaded below, Nowhere is not and
  // is refused.
  world->SetBuildScenes({"Main", "Arena"});
  TestClient a = NewClient("ALPHA");
  TestClient b = NewClient("BRAVO");
  CreateRoom(a, "room1", DefaultRoom());
  ASSERT_TRUE(b->JoinRoom("room1"));
  ASSERT_TRUE(PumpUntil([&] { return b->InRoom(); }));
  ASSERT_TRUE(b->LoadLevel("Arena"));
  ASSERT_TRUE(a->SetRoomProperties({{"round", Value(int32_t{1})}}));
  // Taken with the load already requested and the property change already sent, so that any notice
  // b handles during the next frame would show as growth.
  size_t before = b.notices->lines.size();
  // One server service and one world step by hand, because PumpUntil could run past the frame in
  // which the scene goes in.
  server->Service(0);
  world->Step(1.f / 60);  // the scene goes in at the end of this frame
  EXPECT_EQ(b.notices->lines.size(), before);
  ASSERT_TRUE(PumpUntil([&] { return b->LevelLoadingProgress() >= 1.f; }));
  EXPECT_EQ(world->activeScene().name, "Arena");
  // The same change turns up once the scene is in, which shows that it was held back and not
  // dropped.
  ASSERT_TRUE(PumpUntil([&] { return b.notices->Has("RoomProperties"); }));

  EXPECT_FALSE(b->LoadLevel("Nowhere"));
  EXPECT_TRUE(b->LevelLoadFailed());
  EXPECT_LT(b->LevelLoadingProgress(), 1.f);
}

}  // namespace
}  // namespace nrtest
