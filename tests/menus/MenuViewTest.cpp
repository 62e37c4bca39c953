// The menu view: the pages' slides, the popups it opens, the toasts, the
// nickname preview and the connection line at start.
#include "menus/BasePageView.h"
#include "netrelay/Network.h"
#include "netrelay/Server.h"
#include "online/OnlineLauncer.h"
#include "menus/PlayerNameView.h"
#include "menus/SetNicknamePopup.h"
#include "core/SaveManager.h"
#include "tests/menus/MenuSceneWorld.h"
#include "ui_kit/LoadingIndicatorButton.h"
#include "ui_kit/NotificationView.h"

namespace {

using engine::Vector2;

// Spawning the menu is left to the tests, because the nickname has to be in the profile before the
// menu starts: an empty one opens the nickname popup by itself.
class MenuViewTest : public MenuSceneWorld {
 protected:
  // Asked for anew on each call instead of being kept, since a test may remove the scene and spawn
  // another. It needs a spawned menu.
  MenuView* View() { return MenuView::current.get(); }
  // Judged by position and not by the active state: once started, all three page objects are
  // active and a closed one merely stands at its hidden place.
  bool Open(const std::string& page) { return PosOf("Canvas/" + page) == Vector2(0, 0); }
  void Settle() { world->StepFrames(40); }  // every slide is over after 0.4 s
};

TEST_F(MenuViewTest, TheMainPageSlidesInFromItsHiddenPlaceAtStart) {
  SpawnMenu();
  // Before the first frame every page object is hidden.
  EXPECT_FALSE(Active("Canvas/Main"));
  // The first frame activates all three pages and puts each at its hidden place; no slide has
  // moved yet.
  world->Step(1.f / 60);
  EXPECT_TRUE(Active("Canvas/Main") && Active("Canvas/Workshop") && Active("Canvas/Pass"));
  EXPECT_EQ(PosOf("Canvas/Main"), Vector2(-2000, 0)) << "placed hidden, then waits for its 0.1 s delay";
  EXPECT_EQ(PosOf("Canvas/Workshop"), Vector2(2000, 0));
  // Seven frames of 1/60 s since the spawn are about 0.117 s, just past the 0.1 s delay and well
  // before the end at 0.4 s, so the page must be somewhere on its way.
  world->StepFrames(6);
  float x = PosOf("Canvas/Main").x;
  EXPECT_TRUE(x > -2000 && x < 0) << x;
  Settle();
  EXPECT_TRUE(Open("Main"));
  EXPECT_EQ(PosOf("Canvas/Workshop"), Vector2(2000, 0));
  EXPECT_EQ(PosOf("Canvas/Pass"), Vector2(0, -2000));
}

// The moves are not symmetrical: the pass page closes the main page, the workshop leaves the pass
// page alone, and the main page closes both others.
TEST_F(MenuViewTest, PagesOpenAndCloseByWhereTheirSlidesWent) {
  SpawnMenu();
  Settle();
  View()->GoPassPage();
  Settle();
  EXPECT_TRUE(Open("Pass"));
  EXPECT_EQ(PosOf("Canvas/Main"), Vector2(-2000, 0));
  // The workshop does not close the pass page: both stay open.
  View()->GoWorkshopPage();
  Settle();
  EXPECT_TRUE(Open("Workshop") && Open("Pass"));
  // Two pages are open at this point, so this one call has to send both back to their hidden
  // places.
  View()->GoMainPage();
  Settle();
  EXPECT_TRUE(Open("Main"));
  EXPECT_EQ(PosOf("Canvas/Workshop"), Vector2(2000, 0));
  EXPECT_EQ(PosOf("Canvas/Pass"), Vector2(0, -2000));
  // SetInstant skips the slide, so the position is compared with no frame stepped in between.
  Get<BasePageView>("Canvas/Main")->SetInstant(false);
  EXPECT_EQ(PosOf("Canvas/Main"), Vector2(-2000, 0));
}

TEST_F(MenuViewTest, EachOpenButtonShowsItsPopup) {
  // With an empty name the nickname popup would already be open and the check for a closed popup
  // below would fail.
  profile->data.playerOnlineData.Nickname = "Neo";
  SpawnMenu();
  Settle();
  struct Case {
    void (MenuView::*open)();
    const char* popup;
  };
  // Pointers to member functions let one loop cover the four calls. No popup is closed between the
  // cases, so a later one opens with the earlier calls already made.
  for (Case c : {Case{&MenuView::OpenChooseTrainingMap, "Canvas/MapPopup"}, Case{&MenuView::OpenRoomJoining, "Canvas/Rooms"},
                 Case{&MenuView::OpenSetNickname, "Canvas/Nickname"}, Case{&MenuView::OpenSettings, "Canvas/Settings"}}) {
    auto* popup = Get<UIPopups::BasePopupUI>(c.popup);
    ASSERT_NE(popup, nullptr) << c.popup;
    // Checked before the call, so that a popup which was open anyway cannot pass for one that the
    // call opened.
    EXPECT_FALSE(popup->IsShowing) << c.popup;
    (View()->*c.open)();
    Settle();
    EXPECT_TRUE(popup->IsShowing) << c.popup;
  }
}

TEST_F(MenuViewTest, AnEmptyNicknameOpensThePopupAndThePreviewShowsTheDefault) {
  // A name of blanks counts as empty, both for the popup and for the preview.
  for (const char* nickname : {"", "   "}) {
    profile->data.playerOnlineData.Nickname = nickname;
    SpawnMenu();
    Settle();
    EXPECT_TRUE(Get<SetNicknamePopup>("Canvas/Nickname")->IsShowing) << "'" << nickname << "'";
    EXPECT_EQ(TextAt("Canvas/Preview"), "NO NAME");
    // The popup is decided when the menu starts, so the next turn needs a new scene. The old one
    // must go first, or lookups by path would find its objects.
    Remove({"Canvas", "Menu", "AgentMenu"});
  }
  // The opposite case: it shows that the popup came from the empty name and does not open at every
  // start.
  profile->data.playerOnlineData.Nickname = "Neo";
  SpawnMenu();
  Settle();
  EXPECT_FALSE(Get<SetNicknamePopup>("Canvas/Nickname")->IsShowing);
  EXPECT_EQ(TextAt("Canvas/Preview"), "Neo");
}

TEST_F(MenuViewTest, NotConnectedAtStartTheLineWaitsAndTheButtonsLoad) {
  // No launcher is spawned here, so the menu stays unconnected. One frame is enough for the view
  // to write the line and lock the button.
  SpawnMenu();
  world->Step(1.f / 60);
  EXPECT_EQ(TextAt("Canvas/Status"), "CONNECTING TO SERVER...");
  EXPECT_FALSE(Get<engine::Button>("Canvas/Online")->IsInteractable());
}

TEST_F(MenuViewTest, ToastsCarryTheirTextsAndASecondOneWhileShowingIsDropped) {
  // A name is set so that the popup stays closed at the start; the last check can then credit the
  // censored toast with opening it.
  profile->data.playerOnlineData.Nickname = "Neo";
  SpawnMenu();
  Settle();
  auto* toast = Get<NotificationView>("Canvas/Toast");
  struct Case {
    void (MenuView::*show)();
    const char* text;
  };
  for (Case c : {Case{&MenuView::ShowNotEnoughCoins, "Not enough coins for this."},
                 Case{&MenuView::ShowWrongRoomName, "Room name must be at least 4 characters long."},
                 Case{&MenuView::ShowCantJoinRoomWithId, "Unable to find room with this name."},
                 Case{&MenuView::ShowNicknameCensored, "Nickname has unacceptable words."}}) {
    (View()->*c.show)();
    // No frame is stepped before this check: the text is written during the call itself.
    EXPECT_EQ(TextAt("Canvas/Toast/Message"), c.text);
    // Within the toast's life another one is lost.
    View()->ShowNotEnoughCoins();
    // Two different toasts are tried because one may carry the same text as the toast on show. In
    // the first case only this second call could reveal a replaced text.
    View()->ShowWrongRoomName();
    EXPECT_EQ(TextAt("Canvas/Toast/Message"), c.text);
    // The toast has to be gone before the next case, or that one would be dropped as well. It
    // lives 0.2 + 1 + 0.2 = 1.4 s, about 84 frames of 1/60 s, well within the limit of 200.
    ASSERT_TRUE(world->StepUntil([&] { return !toast->IsShowing; }, 200));
  }
  // The censored toast also opens the nickname popup.
  Settle();
  EXPECT_TRUE(Get<SetNicknamePopup>("Canvas/Nickname")->IsShowing);
}

TEST_F(MenuViewTest, SavesThatFailShowTheirToastOnceAndAgainWhenItWasCutShort) {
  SpawnMenu();
  Settle();
  auto* toast = Get<NotificationView>("Canvas/Toast");
  SaveManager::diskFullForTests = true;  // the disk stays full until said otherwise
  auto failedSave = [&] {
    profile->SaveAll();
    SaveManager::Flush();
    world->StepFrames(1);
  };
  failedSave();
  EXPECT_TRUE(toast->IsShowing);
  EXPECT_EQ(TextAt("Canvas/Toast/Message"), "Progress could not be saved");
  ASSERT_TRUE(world->StepUntil([&] { return !toast->IsShowing; }, 400));  // the tries meanwhile fail too
  failedSave();  // the same run of failures: seen once is enough
  EXPECT_FALSE(toast->IsShowing);

  // Room on the disk again: the next try saves, and the player hears of it.
  SaveManager::diskFullForTests = false;
  ASSERT_TRUE(world->StepUntil(
      [&] {
        SaveManager::Flush();  // each try lands in the frame that made it
        return toast->IsShowing;
      },
      60 * 35));
  EXPECT_EQ(TextAt("Canvas/Toast/Message"), "Progress is saved again");
  EXPECT_FALSE(SaveManager::Writes().lastFailed);
  ASSERT_TRUE(world->StepUntil([&] { return !toast->IsShowing; }, 400));

  // A new run whose toast is cut short (the banner switched off) is told again.
  SaveManager::diskFullForTests = true;
  failedSave();
  ASSERT_TRUE(toast->IsShowing);
  toast->gameObject()->SetActive(false);
  world->StepFrames(1);
  toast->gameObject()->SetActive(true);
  world->StepFrames(1);
  EXPECT_TRUE(toast->IsShowing);
  EXPECT_EQ(TextAt("Canvas/Toast/Message"), "Progress could not be saved");
  SaveManager::diskFullForTests = false;
}

TEST_F(MenuViewTest, AnOnlineEntryThatNeedsANicknameOpensThePopupInstead) {
  profile->data.playerOnlineData.Nickname = "";
  SpawnMenu(R"(, "requiredNonEmptyNickname": true)");
  Settle();
  // The empty name has already opened the popup at the start. It is closed by hand so that the
  // last check proves that the join attempt opened it again.
  Get<SetNicknamePopup>("Canvas/Nickname")->ShowInstant(false);
  View()->TryJoinOpenWorld();
  Settle();
  EXPECT_TRUE(Get<SetNicknamePopup>("Canvas/Nickname")->IsShowing);
  // The entry writes this line when it goes ahead, as the launcher test below expects, so its
  // absence shows that the attempt stopped at the nickname.
  EXPECT_FALSE(Logged("GOOPENWORLD!"));
}

TEST_F(MenuViewTest, NameLabelsShowTheNicknameAsItWasAtTheirStart) {
  profile->data.playerOnlineData.Nickname = "";
  Spawn(R"([{"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text"}, {"type": "PlayerNameView"}]}])");
  world->Step(1.f / 60);
  EXPECT_EQ(TextAt("Name"), "Enter Name");
  // Changing the data does not reach the label, not even after a frame; it reads the name again
  // when UpdateAllViews raises the shared event.
  profile->data.playerOnlineData.Nickname = "Trinity";
  world->Step(1.f / 60);
  EXPECT_EQ(TextAt("Name"), "Enter Name");
  PlayerNameView::UpdateAllViews();
  EXPECT_EQ(TextAt("Name"), "Trinity");
  // A destroyed label leaves the shared event.
  engine::Destroy(world->Find("Name"));
  world->Step(1.f / 60);
  // The event is static and outlives the labels, so a listener left behind would be called for a
  // destroyed object, possibly in a later test.
  EXPECT_FALSE(PlayerNameView::onNameUpdated.HasListeners());
}

}  // namespace

namespace {

// The menu with a real launcher and the multiplayer service's embedded server.
class MenuLauncherTest : public MenuSceneWorld {
 protected:
  // The menu view and the Agent menu both refer to the one launcher, a root whose name must match
  // the two reference strings. The nickname keeps the name popup out of these tests.
  void SetUp() override {
    MenuSceneWorld::SetUp();
    profile->data.playerOnlineData.Nickname = "Neo";
    SpawnMenu(R"(, "OnlineLauncer": "Launcher")", R"(, "OnlineLauncer": "Launcher")",
              R"({"name": "Launcher", "components": [{"type": "OnlineLauncer"}]})");
  }
  void TearDown() override {
    // The network is static and not part of the world, so the connection has to be closed
    // explicitly. That happens while the objects of the test still exist.
    netrelay::Network::Disconnect();
    MenuSceneWorld::TearDown();
  }
  bool Waiting() { return TextAt("Canvas/Status") == "CONNECTING TO SERVER..."; }
  bool ButtonWorks() { return Get<engine::Button>("Canvas/Online")->IsInteractable(); }
};

TEST_F(MenuLauncherTest, TheLineFollowsTheConnectionAndTheJoin) {
  world->Step(1.f / 60);
  EXPECT_TRUE(Waiting());
  // Connecting takes a varying number of frames, hence the wait with a limit. The line and the
  // button are checked without another step, so both must be up to date in the very frame that
  // connects.
  ASSERT_TRUE(world->StepUntil([&] { return netrelay::Network::IsConnected(); }, 600));
  EXPECT_EQ(TextAt("Canvas/Status"), "");
  EXPECT_TRUE(ButtonWorks());

  // The open-world entry: the line waits at once and, once the room is
  // joined, keeps waiting while the room scene loads.
  MenuView::current->TryJoinOpenWorld();
  EXPECT_TRUE(Logged("GOOPENWORLD!"));
  EXPECT_TRUE(Waiting());
  ASSERT_TRUE(world->StepUntil([&] { return netrelay::Network::InRoom(); }, 600));
  // Two more frames let anything that follows the join take effect, so a line cleared too early
  // would show up here.
  world->StepFrames(2);
  EXPECT_TRUE(Waiting());
  EXPECT_FALSE(ButtonWorks());

  // The launcher's disconnected and connected notices switch the line.
  auto* launcher = Get<OnlineLauncer>("Launcher");
  // The events are raised by hand, so only the reaction of the menu is tested: the client is still
  // connected and in its room.
  launcher->onDisconnected.Invoke();
  EXPECT_TRUE(Waiting());
  launcher->onConnected.Invoke();
  EXPECT_EQ(TextAt("Canvas/Status"), "");
  EXPECT_TRUE(ButtonWorks());
  // A join attempt that ends outside a room (a failure) releases the buttons.
  launcher->onDisconnected.Invoke();
  netrelay::Network::SetMessageQueueRunning(true);  // held since the hand-over (no room scene here)
  netrelay::Network::LeaveRoom();
  ASSERT_TRUE(world->StepUntil([&] { return !netrelay::Network::InRoom(); }, 600));
  // Raised only once the room is left. With the client still in a room the line would go on
  // waiting, as it did after the join above.
  launcher->onJoinedCallback.Invoke();
  EXPECT_EQ(TextAt("Canvas/Status"), "");
  EXPECT_TRUE(ButtonWorks());
}

// The menu of a game whose version the server does not play: refused at the
// greeting, it asks no more and tells the player to update the game.
class MenuOfAnotherVersionTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    MenuSceneWorld::SetUp();
    netrelay::ServerOptions o;
    o.host = "127.0.0.1";
    o.port = 0;
    o.appVersion = "2";  // the game plays "1"
    ASSERT_TRUE(server.Start(o));
    engine::Settings::Set("netrelay.host", "127.0.0.1");
    engine::Settings::Set("netrelay.port", server.port());
    profile->data.playerOnlineData.Nickname = "Neo";
    SpawnMenu(R"(, "OnlineLauncer": "Launcher")", R"(, "OnlineLauncer": "Launcher")",
              R"({"name": "Launcher", "components": [{"type": "OnlineLauncer"}]})");
  }
  void TearDown() override {
    world.reset();
    server.Stop();
    MenuSceneWorld::TearDown();
  }
  void Seconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      server.Service(0);
      world->Step(1.f / 60);
    }
  }
  netrelay::Server server;
};

TEST_F(MenuOfAnotherVersionTest, TheMenuAsksOnceAndTellsThePlayerToUpdateTheGame) {
  Seconds(5);
  EXPECT_EQ(log->Count("NetRelay: connecting to 127.0.0.1"), 1) << "no more attempts after the refusal";
  EXPECT_EQ(log->Count("this server plays version 2 of the game, the client is version 1; disconnected"), 1);
  EXPECT_EQ(TextAt("Canvas/Status"), "UPDATE THE GAME TO PLAY ONLINE");
  EXPECT_FALSE(Get<engine::Button>("Canvas/Online")->IsInteractable());
}

}  // namespace

namespace {

// Needs only an audio source and the music component, so no menu is spawned.
class MenuMusicTest : public MenuSceneWorld {};

TEST_F(MenuMusicTest, ASingleClipReplaysAfterItsLength) {
  // At 60 frames per second 0.5 s are 30 frames, the distance expected between two starts.
  WriteAsset("sounds/beep.json", R"({"wave": "sine", "frequency": 440, "duration": 0.5, "volume": 0.2})");
  Spawn(R"([{"name": "Music", "components": [{"type": "AudioSource", "playOnAwake": false},
                                             {"type": "BackgroundMusic", "music": ["beep"]}]}])");
  auto* source = Get<engine::AudioSource>("Music");
  world->StepFrames(2);  // the first clip starts after a wait of 0, on the next frame
  ASSERT_TRUE(source->clip);
  EXPECT_TRUE(source->isPlaying());
  // Each start comes one clip length (30 frames) after the previous one.
  std::vector<int> starts;
  bool wasPlaying = true;
  float last = source->time();
  // 120 frames hold about four clip lengths (120 / 30), which leaves room for the three starts
  // required below.
  for (int frame = 0; frame < 120; ++frame) {
    world->Step(1.f / 60);
    bool playing = source->isPlaying();
    // A start shows in two ways: the source was silent in the frame before, or its time jumped
    // back because the clip began again without a silent frame.
    if (playing && (!wasPlaying || source->time() < last)) starts.push_back(frame);
    wasPlaying = playing;
    last = source->time();
  }
  ASSERT_GE(starts.size(), 3u);
  // Starts fall on whole frames, so a distance may be off by one.
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 30, 1) << i;
}

TEST_F(MenuMusicTest, AnEmptyListStaysSilent) {
  // With playOnAwake off, sound could come only from the music component, so silence here is its
  // own doing.
  Spawn(R"([{"name": "Music", "components": [{"type": "AudioSource", "playOnAwake": false},
                                             {"type": "BackgroundMusic"}]}])");
  world->StepFrames(5);
  EXPECT_FALSE(Get<engine::AudioSource>("Music")->isPlaying());
  EXPECT_TRUE(Logged("The menu music has no clips"));
}

}  // namespace
