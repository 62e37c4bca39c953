// The process's default client as the game uses it: settings, the embedded
// server on the loopback address, notices to scene components, the networked
// scene load.

#include "engine/Settings.h"
#include "netrelay/SceneSync.h"
#include "tests/netrelay/NetFixture.h"

using namespace netrelay;

namespace nrtest {
namespace {

class Listener : public NetworkBehaviour {
 public:
  std::vector<std::string> lines;
  void OnConnectedToMaster() override { lines.push_back("ConnectedToMaster"); }
  void OnJoinedRoom() override { lines.push_back("JoinedRoom"); }
  void OnJoinedLobby() override { lines.push_back("JoinedLobby"); }
  void OnDisconnected(DisconnectCause c) override { lines.push_back(std::string("Disconnected ") + ToString(c)); }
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

// Offline levels: the menu's launcher is gone, the client is connected to its
// embedded server and in no room. Neither is serviced, however long the level
// lasts, and back in the menu the same connection answers at once, whatever
// the transport was doing when the level began (levels begin at several
// points of the client's once-a-second ping).
TEST_F(NetworkTest, WithNobodyListeningOutsideARoomTheClientAndItsServerRest) {
  engine::Settings::Set("netrelay.host", "");
  Client& client = Network::DefaultClient();
  for (int phase = 0; phase < 60; phase += 7) {
    SCOPED_TRACE(testing::Message() << "phase " << phase);
    engine::GameObject* menu = world->CreateGameObject("Launcher");
    auto* launcher = menu->AddComponent<Listener>();
    ASSERT_TRUE(Network::ConnectUsingSettings());
    ASSERT_TRUE(PumpUntil([] { return Network::IsConnected(); }));
    EXPECT_FALSE(client.Idle()) << "the menu listens";
    ASSERT_TRUE(Network::JoinLobby("openworld_0"));
    ASSERT_TRUE(PumpUntil([] { return Network::InLobby(); }));
    for (int i = 0; i < phase; ++i) world->Step(1.f / 60);
    ASSERT_TRUE(Network::LeaveLobby());
    ASSERT_TRUE(PumpUntil([] { return !Network::InLobby(); }));
    EXPECT_EQ(launcher->lines.back(), "JoinedLobby") << "disconnected or reconnected meanwhile";

    world->Destroy(menu);
    // The transport's clock runs at a tenth of a second a frame, so that it
    // keeps its link alive with pings of its own as the level begins.
    ASSERT_TRUE(PumpUntil([&] {
      enet_time_set(enet_time_get() + 100);
      return client.Idle();
    }, 600)) << "the link never went quiet";
    for (int i = 0; i < 120; ++i) {
      world->Step(1.f / 60);
      ASSERT_TRUE(client.Idle()) << "frame " << i;
    }
    // Ten minutes of level pass for the transport.
    enet_time_set(enet_time_get() + 600000);
  }
}

// With a remote server the link is not left silent (the server would drop it,
// and the menu would learn of it only from a time-out): the client leaves,
// rests, and connects again when the menu starts.
TEST_F(NetworkTest, WithNobodyListeningTheLinkToARemoteServerIsClosedUntilTheMenuConnectsAgain) {
  TestClient c = NewClient("SOLO");
  ASSERT_EQ(server->ClientCount(), 1u);
  c->RemoveCallbackTarget(c.notices);  // the menu goes: an offline level
  ASSERT_TRUE(PumpUntil([&] { return c->Idle(); }, 600));
  EXPECT_FALSE(c->IsConnected());
  EXPECT_EQ(server->ClientCount(), 0u) << "the server holds a silent link";
  EXPECT_TRUE(log->Contains("NetRelay: nothing needs the server now; disconnecting until something does"));

  c->AddCallbackTarget(c.notices);
  ASSERT_TRUE(c->ConnectUsingSettings());
  ASSERT_TRUE(PumpUntil([&] { return c->IsConnected(); }));
  EXPECT_EQ(server->ClientCount(), 1u);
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
