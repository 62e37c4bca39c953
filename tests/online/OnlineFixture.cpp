/*
 * Runs the game's client, a relay server and bare wire players side by side, moved on frame by
 * frame by Pump(). SetUp prepares the assets, the server and the settings; Boot then loads the
 * menu and finds the launcher, which EnterOpenWorld needs. Remotes can connect once the server
 * runs, but RemoteJoinsWithAvatar needs the game to be in a room already, as it takes the room's
 * name from there. The server reads its time from serverNow, so a test can move that clock without
 * moving the game's.
 */
#include "tests/online/OnlineFixture.h"

#include <filesystem>

#include "combat/OnlineHooks.h"
#include "combat/PlayerController.h"
#include "core/CensorshipService.h"
#include "core/GameFactory.h"
#include "core/GameStateMachine.h"
#include "core/Player.h"
#include "core/SaveManager.h"
#include "core/Services.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Graphic.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "online/OnlineLauncer.h"
#include "online/PartyChat.h"
#include "online/RoomView.h"
#include "online/OpenWorldView.h"

namespace fs = std::filesystem;

void OnlineTest::SetUp() {
  TestWorld::SetUp();
  // These hooks are static and outlive the test, so TearDown puts the old values back.
  savedCantJoin_ = LauncherMenuHooks::ShowCantJoinRoomWithId;
  savedNotify_ = LauncherMenuHooks::Notify;
  // The game's assets, with a menu of our own.
  for (const auto& entry : fs::directory_iterator(GAME_ASSETS_DIR)) {
    // Scenes are left out here and picked below: the real room scene is copied, while Main is
    // written by hand.
    if (entry.path().filename() == "scenes") continue;
    fs::copy(entry.path(), assetsDir / entry.path().filename(), fs::copy_options::recursive);
  }
  fs::create_directories(assetsDir / "scenes");
  fs::copy(fs::path(GAME_ASSETS_DIR) / "scenes" / "OnlineRoom.json", assetsDir / "scenes" / "OnlineRoom.json");
  WriteAsset("scenes/Main.json", R"({"objects": [
    {"name": "Player", "components": [{"type": "Player"}]},
    {"name": "Database", "components": [{"type": "Database", "mapsDataPath": "Data/MapPreferences"}]},
    {"name": "GameBootstrapper", "components": [{"type": "GameBootstrapper", "blacklistFilePath": "chat/words.txt",
                                                 "audioMixer": "GameMixer"}]},
    {"name": "Launcher", "components": [{"type": "OnlineLauncer"}]}
  ]})");
  UseTestAssets();
  engine::Settings::Load(engine::Resources::AssetsRoot(), "");
  engine::Settings::Set("onlineServices.delayFrames", 0);

  server = std::make_unique<netrelay::Server>();
  netrelay::ServerOptions o;
  o.host = "127.0.0.1";
  // Port 0 lets the system choose a free one; server->port() gives the real number for the
  // settings below. They must be set before Boot, where the launcher connects.
  o.port = 0;
  ASSERT_TRUE(server->Start(o));
  server->SetClock([this] { return serverNow; });
  engine::Settings::Set("netrelay.host", "127.0.0.1");
  engine::Settings::Set("netrelay.port", server->port());
  world->SetBuildScenes({"Main", "OnlineRoom"});
}

void OnlineTest::TearDown() {
  // The order matters: the remotes and then the world go while the server still exists, and the
  // static services and hooks are reset once no world object is left to use them. A test may have
  // dropped the server already; resetting an empty pointer does nothing.
  remotes.clear();
  SaveManager::Flush();
  world.reset();
  SaveManager::Flush();
  server.reset();
  Services::ResetAll();
  OnlineRoomHooks::Reset();
  GameFactory::SpawnWithNetwork = nullptr;
  LauncherMenuHooks::ShowCantJoinRoomWithId = savedCantJoin_;
  LauncherMenuHooks::Notify = savedNotify_;
  engine::Audio::Reset();
  engine::Settings::Reset();
  TestWorld::TearDown();
}

// A failed ASSERT in this helper ends the helper and not the test that called it, so later steps
// may still run and report failures of their own.
void OnlineTest::Boot() {
  ASSERT_TRUE(world->LoadSceneImmediate("Main"));
  ASSERT_TRUE(Player::instance);
  ASSERT_TRUE(world->StepUntil(
      [] {
        auto* m = Player::instance ? Player::instance->GameStateMachine() : nullptr;
        return m && m->activeState == m->GetState<GameLoopState>();
      },
      60));
  launcher = world->FindObjectOfType<OnlineLauncer>();
  ASSERT_NE(launcher, nullptr);
  Player::instance->data.playerOnlineData.Nickname = "ALPHA";
  AgentData scout;
  scout.name = "Scout";
  Player::instance->data.AgentData->push_back(scout);
  // The index of the Scout just added: with three agents in the list it is 2.
  Player::instance->data.currentAgent = static_cast<int>(Player::instance->data.AgentData->size()) - 1;
  if (auto* censor = Services::Get<CensorshipService>()) censor->WaitForBackgroundRead();
  ASSERT_TRUE(PumpUntil([] { return netrelay::Network::IsConnected(); })) << "the launcher did not connect";
}

void OnlineTest::EnterOpenWorld() {
  launcher->JoinOpenWorld();
  // The own avatar appears while the queue is still held, so waiting for the avatar alone would
  // return too early to see the other players.
  ASSERT_TRUE(PumpUntil([&] { return ActiveScene() == "OnlineRoom" && QueueRunning() && PlayerController::Local; }))
      << "the room scene did not settle";
}

// The list holds pointers, so the reference stays good when more remotes are added; it ends with
// TearDown. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
RemotePlayer& OnlineTest::NewRemote(const std::string& nickname) {
  remotes.push_back(std::make_unique<RemotePlayer>());
  RemotePlayer& r = *remotes.back();
  EXPECT_TRUE(r.Connect(server->port(), nickname));
  EXPECT_TRUE(PumpUntil([&] { return r.welcomed; })) << nickname << " was not greeted";
  return r;
}

int OnlineTest::RemoteJoinsWithAvatar(RemotePlayer& remote, engine::Vector3 at) {
  remote.JoinRoom(RoomName());
  EXPECT_TRUE(PumpUntil([&] { return remote.inRoom; })) << "the remote did not join " << RoomName();
  int viewId = remote.Instantiate("Agents/Scout", at);
  EXPECT_TRUE(PumpUntil([&] { return AvatarOfView(viewId) != nullptr; })) << "the remote's avatar did not arrive";
  Pump();  // its start registers it in the room's list
  return viewId;
}

std::string OnlineTest::RoomName() const {
  const netrelay::Room* room = netrelay::Network::CurrentRoom();
  return room ? room->name : std::string();
}

bool OnlineTest::QueueRunning() { return netrelay::Network::IsMessageQueueRunning(); }

// Null both for an unknown view id and for a view without a PlayerController; tests read null as
// "not arrived yet" or "gone".
PlayerController* OnlineTest::AvatarOfView(int viewId) const {
  netrelay::NetworkView* view = netrelay::Network::GetView(viewId);
  return view ? view->GetComponent<PlayerController>() : nullptr;
}

// Gives an empty list when the room view, its chat or the container is not there, so an empty
// result alone does not prove that the chat is silent.
std::vector<std::string> OnlineTest::ChatLines(int container) const {
  std::vector<std::string> out;
  RoomView* view = RoomView::current.get();
  OpenWorldView* chatView = view ? view->openWorldView.get() : nullptr;
  PartyChat* chat = chatView ? chatView->chat.get() : nullptr;
  if (!chat || container >= static_cast<int>(chat->messageContainer.size())) return out;
  engine::Transform* c = chat->messageContainer[static_cast<size_t>(container)].get();
  for (int i = 0; c && i < c->childCount(); ++i) {
    if (auto* t = c->GetChild(i)->gameObject()->GetComponent<engine::Text>()) out.push_back(t->text);
  }
  return out;
}

// The world steps last, so what the game sends in a frame reaches the server in the next call at
// the earliest. The server's 16 ms are a little less than a frame of 1/60 s: after 600 frames it
// has counted 9.6 s and the game 10 s.
void OnlineTest::Pump() {
  serverNow += 16;  // the server's clock goes on with the frames
  server->Service(0);
  for (auto& r : remotes) r->Service();
  world->Step(1.f / 60);
}

// The condition is tested before each frame, so one that already holds costs no time, and once
// more after the last frame.
bool OnlineTest::PumpUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Pump();
  }
  return condition();
}

void OnlineTest::PumpSeconds(float seconds) {
  // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
  // one: 0.1 s gives 6 frames.
  int frames = static_cast<int>(seconds * 60.f + 0.5f);
  for (int i = 0; i < frames; ++i) Pump();
}
