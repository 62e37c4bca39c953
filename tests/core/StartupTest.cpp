// The start-up chain end to end in the headless engine, scene requests through
// the state machine, the background return rule, the profile's operations.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/BaseInput.h"
#include "core/AudioService.h"
#include "core/CensorshipService.h"
#include "core/GameBootstrapper.h"
#include "core/GameFactory.h"
#include "core/GameStateMachine.h"
#include "core/HttpService.h"
#include "core/MainThreadQueue.h"
#include "core/Player.h"
#include "core/SaveFormat.h"
#include "engine/Clock.h"
#include "engine/audio/AudioMixer.h"
#include "engine/Settings.h"
#include "tests/core/CoreFixture.h"

using engine::LogLevel;

class StartupTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The mixer is read while the game's assets are still in use, then written into the test
    // assets once UseTestAssets has switched to them.
    std::string mixer;
    ASSERT_TRUE(engine::Resources::ReadAssetFile("audio/GameMixer.json", mixer));
    UseTestAssets();
    WriteAsset("scenes/Main.json", R"({"objects": [
      {"name": "Player", "components": [{"type": "Player", "vorlinPassData": [{"isClaimed": false}, {"isClaimed": false}],
                                         "agentMissionData": [{"mapName": "Map_A", "level": 0}]}]},
      {"name": "Database", "components": [{"type": "Database", "mapsDataPath": "Data/MapPreferences"}]},
      {"name": "GameBootstrapper", "components": [{"type": "GameBootstrapper", "blacklistFilePath": "chat/words.txt",
                                                   "audioMixer": "GameMixer"}]}
    ]})");
    WriteAsset("audio/GameMixer.json", mixer);
    WriteAsset("scenes/OnlineRoom.json", R"({"objects": [{"name": "Room"}]})");
    WriteAsset("resources/Data/MapPreferences.json", R"({"mapPreferences": [{"map": 0, "MaxPlayersOnMap": 20}]})");
    world->SetBuildScenes({"Main", "OnlineRoom"});
    // Tests move the clock by changing now; it does not advance by itself.
    engine::Clock::SetSource([this] { return now; });
  }

  // Loads the first scene as the app does and steps until the menu is up.
  void Boot() {
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    ASSERT_TRUE(Player::instance);
    ASSERT_TRUE(world->StepUntil([] { return InGameLoop(); }, 30));
  }
  // Polled from the first frame on, so neither the player nor its state machine need exist yet.
  static bool InGameLoop() {
    auto* m = Player::instance ? Player::instance->GameStateMachine() : nullptr;
    return m && m->activeState == m->GetState<GameLoopState>();
  }

  engine::Clock::TimePoint now = engine::Clock::TimePoint(std::chrono::seconds(1'800'000'000));
};

TEST_F(StartupTest, FirstStartCreatesDefaultsRegistersServicesAndReachesTheMenu) {
  Boot();
  SaveManager::Flush();
  EXPECT_TRUE(log->Contains("INIT", LogLevel::Error));
  EXPECT_TRUE(log->Contains(">>> No file found"));
  // Three saves were made; the writer may merge the ones that queue up.
  EXPECT_GE(log->Count(">>> Saved Data"), 1);
  EXPECT_EQ(Player::instance->data.gameOpenCounter, 1);
  EXPECT_EQ(SaveManager::LoadData().gameOpenCounter, 1);
  EXPECT_EQ(world->activeScene().name, "Main");
  EXPECT_NE(Services::Get<AudioService>(), nullptr);
  EXPECT_NE(Services::Get<HttpService>(), nullptr);
  EXPECT_NE(Services::Get<GameFactory>(), nullptr);
  EXPECT_NE(Services::Get<CensorshipService>(), nullptr);
  EXPECT_NE(Services::Get<BaseInput>(), nullptr);
  // The empty save took the scene's lists: the very same list objects.
  EXPECT_EQ(Player::instance->data.vorlinPassData, Player::instance->vorlinPassData);
  EXPECT_EQ(Player::instance->data.agentMissionData->size(), 1u);
  EXPECT_EQ(Player::instance->MapSetup()->GetDefaultSetup(GameSceneType::OnlineRoom).MaxPlayersOnMap, 20);
}

TEST_F(StartupTest, TheSavedSoundLevelReachesTheMixer) {
  Boot();
  Player::instance->data.playerOnlineData.SoundVolume = 0.5f;
  Player::instance->SetUserDefaultVolume();
  float db = 0;
  ASSERT_TRUE(Services::Get<AudioService>()->mixer->GetFloat("MusicSoundVolume", db));
  // The level is 20 times the natural logarithm of the volume: 20 * ln 0.5 = -13.86. With a
  // base-10 logarithm it would be -6.02.
  EXPECT_NEAR(db, -13.86f, 0.01f);
}

TEST_F(StartupTest, AFailingOnlineServicesStartStillStartsTheGame) {
  engine::Settings::Set("onlineServices.fail", true);
  Boot();
  EXPECT_NE(Services::Get<BaseInput>(), nullptr);
  EXPECT_EQ(world->activeScene().name, "Main");
}

TEST_F(StartupTest, ServicesWaitForALateOnlineServicesAnswer) {
  engine::Settings::Set("onlineServices.delayFrames", 10);
  ASSERT_TRUE(world->LoadSceneImmediate("Main"));
  world->StepFrames(8);
  // The answer comes after 10 frames: 8 are too few, 13 are enough.
  EXPECT_EQ(Services::Get<BaseInput>(), nullptr);
  world->StepFrames(5);
  EXPECT_NE(Services::Get<BaseInput>(), nullptr);
}

TEST_F(StartupTest, AnExistingFileKeepsItsListsAndTheTotalIsResetTo2000) {
  Data saved = Data::FirstStart();
  saved.playerData.experienceTotal = 7;
  saved.playerData.experienceCurrent = 5000;  // more than the track of 2000 holds
  saved.agentMissionData->push_back({"Map_Own", 0, 3, 30, true, false, false});
  saved.agentMissionData->push_back({"Map_Own", 1, 3, 31, false, false, false});
  saved.gameOpenCounter = 4;
  ASSERT_TRUE(SaveManager::SaveData(saved).Wait());
  Boot();
  EXPECT_EQ(Player::instance->data.playerData.experienceTotal, 2000);
  EXPECT_EQ(Player::instance->data.playerData.experienceCurrent, 1999);  // where the kills stop it
  EXPECT_TRUE(log->Contains("Save field playerData.experienceCurrent holds 5000, more than the pass track holds",
                            LogLevel::Error));
  EXPECT_EQ(Player::instance->data.agentMissionData->size(), 2u);
  EXPECT_EQ(Player::instance->data.gameOpenCounter, 5);
}

TEST_F(StartupTest, SceneRequestsThroughTheStateMachine) {
  Boot();
  Player& p = *Player::instance;
  // The active scene: the callback runs at once, inside the call.
  // Every callback runs once the machine has reached its loop state.
  bool ran = false;
  p.LoadScene(GameSceneType::OnlineRoom, false, false, [&] { ran = InGameLoop(); });
  EXPECT_TRUE(ran);

  // A game scene waits 0.7 s of game time after loading; none passes at time scale 0.
  bool loaded = false, loadedInLoop = false;
  p.LoadScene(GameSceneType::OnlineRoom, true, false, [&] {
    loaded = true;
    loadedInLoop = InGameLoop();
  });
  world->StepFrames(2);
  EXPECT_EQ(world->activeScene().name, "OnlineRoom");
  world->SetTimeScale(0);
  world->StepFrames(120);
  EXPECT_FALSE(loaded);
  world->SetTimeScale(1);
  world->StepFrames(40);  // 0.67 s
  EXPECT_FALSE(loaded);
  world->StepFrames(3);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(loadedInLoop);
  EXPECT_TRUE(p.MapSetup()->CurrentSetup().has_value());

  // Back to the menu: the map setup stays as it was; the first scene's start-up
  // objects wake again and remove themselves.
  p.MapSetup()->SetCurrentSetup(MapPreferences{1, 2, 3, GameModeType::Tag, false});
  p.LoadScene(GameSceneType::OnlineRoom, false, false, nullptr);
  world->StepFrames(3);
  EXPECT_EQ(world->activeScene().name, "Main");
  EXPECT_EQ(p.MapSetup()->CurrentSetup()->MaxPlayersOnMap, 3);
  EXPECT_EQ(Player::instance.get(), &p);
  EXPECT_EQ(log->Count("INIT"), 1);
  EXPECT_EQ(world->FindObjectsOfType<GameBootstrapper>().size(), 1u);
  EXPECT_EQ(p.data.gameOpenCounter, 1);
}

TEST_F(StartupTest, TheBackgroundReturnRule) {
  Boot();
  // The time away is measured with the engine clock, so moving now between pause and resume gives
  // an exact number of seconds.
  auto background = [&](int seconds) {
    world->SetApplicationPaused(true);
    now += std::chrono::seconds(seconds);
    world->SetApplicationPaused(false);
  };
  // A return without a trip to the background does nothing.
  world->SetApplicationPaused(false);
  EXPECT_FALSE(log->Contains("SECONDS IN PAUSE"));

  Player::instance->LoadScene(GameSceneType::OnlineRoom, true, false, nullptr);
  // 50 frames are 0.83 s, enough to pass the 0.7 s wait and finish loading the room.
  world->StepFrames(50);
  ASSERT_EQ(world->activeScene().name, "OnlineRoom");
  // Exactly an hour away keeps the room; one second more sends the player to the menu.
  background(3600);
  world->StepFrames(3);
  EXPECT_TRUE(log->Contains(">>>>> SECONDS IN PAUSE: 3600"));
  EXPECT_EQ(world->activeScene().name, "OnlineRoom");
  background(3601);
  world->StepFrames(3);
  EXPECT_TRUE(log->Contains(">>>>> SECONDS IN PAUSE: 3601"));
  EXPECT_EQ(world->activeScene().name, "Main");
}

namespace {
struct ToastHook {
  decltype(Player::ShowToast) kept = Player::ShowToast;
  ~ToastHook() { Player::ShowToast = kept; }
};
}  // namespace

TEST_F(StartupTest, APurchaseIsOneWriteAndAFailedWriteTakesItBack) {
  Boot();
  Player& p = *Player::instance;
  std::vector<std::string> toasts;
  ToastHook hook;  // puts the game's own hook back, whatever happens here
  Player::ShowToast = [&](const std::string& text) -> std::function<Player::ToastState()> {
    toasts.push_back(text);
    return [] { return Player::ToastState::Seen; };
  };
  int& shields = p.data.boosters.shieldBooster;
  auto shield = [&] {
    shields += 1;
    return [&] { shields -= 1; };
  };
  p.data.playerData.cash = 100;
  SaveManager::Flush();
  log->Clear();

  EXPECT_FALSE(p.TryToBuy(101, shield));  // short: nothing changes, nothing is written
  EXPECT_EQ(p.data.playerData.cash, 100);
  EXPECT_EQ(shields, 0);
  SaveManager::Flush();
  EXPECT_EQ(log->Count(">>> Saved Data"), 0);

  EXPECT_TRUE(p.TryToBuy(40, shield));  // the coins and the shield in one write
  SaveManager::Flush();
  EXPECT_EQ(log->Count(">>> Saved Data"), 1);
  Data saved = SaveManager::LoadData();
  EXPECT_EQ(saved.playerData.cash, 60);
  EXPECT_EQ(saved.boosters.shieldBooster, 1);

  // A write that fails: the purchase holds until the outcome reaches the main
  // thread, then the coins come back, the shield goes, the player is told and
  // the profile is saved again.
  SaveManager::diskFullForTests = true;
  EXPECT_TRUE(p.TryToBuy(60, shield));
  EXPECT_EQ(p.data.playerData.cash, 0);
  SaveManager::Flush();
  SaveManager::diskFullForTests = false;
  world->StepFrames(1);
  EXPECT_EQ(p.data.playerData.cash, 60);
  EXPECT_EQ(shields, 1);
  EXPECT_TRUE(log->Contains("The purchase was cancelled: the profile could not be saved", engine::LogLevel::Error));
  EXPECT_EQ(toasts, std::vector<std::string>{GameConstants::NotifyText::PurchaseNotSaved});
  SaveManager::Flush();
  saved = SaveManager::LoadData();
  EXPECT_EQ(saved.playerData.cash, 60);
  EXPECT_EQ(saved.boosters.shieldBooster, 1);

  EXPECT_TRUE(p.TryToBuy(0));  // a free purchase still saves
}

TEST_F(StartupTest, FailedSavesAreShownOncePerRunOfFailuresAndSoIsTheirEnd) {
  Boot();
  Player& p = *Player::instance;
  std::vector<std::string> toasts;
  bool bannerFree = false;
  Player::ToastState state = Player::ToastState::Showing;
  ToastHook hook;  // puts the game's own hook back, whatever happens here
  Player::ShowToast = [&](const std::string& text) -> std::function<Player::ToastState()> {
    if (!bannerFree) return nullptr;
    toasts.push_back(text);
    return [&] { return state; };
  };
  auto save = [&](bool fails) {
    SaveManager::diskFullForTests = fails;
    p.SaveAll();
    SaveManager::Flush();
    SaveManager::diskFullForTests = false;
    world->StepFrames(1);
  };
  save(true);  // no banner can show it yet: the toast stays owed
  EXPECT_TRUE(toasts.empty());
  bannerFree = true;
  world->StepFrames(1);
  save(true);
  save(true);
  EXPECT_EQ(toasts, std::vector<std::string>{GameConstants::NotifyText::ProgressNotSaved});
  // Its banner goes before the end (the scene changed): the player is told again.
  state = Player::ToastState::Lost;
  world->StepFrames(1);
  EXPECT_EQ(toasts.size(), 2u);
  state = Player::ToastState::Seen;
  save(true);
  EXPECT_EQ(toasts.size(), 2u);
  save(false);  // the run ends, and the player hears of it; the next failure starts another
  EXPECT_EQ(toasts.back(), GameConstants::NotifyText::ProgressSavedAgain);
  save(true);
  EXPECT_EQ(toasts.size(), 4u);
  EXPECT_EQ(toasts.back(), GameConstants::NotifyText::ProgressNotSaved);
  // A failure that ends before its message could show is not told at all.
  bannerFree = false;
  save(false);
  save(true);
  save(false);
  bannerFree = true;
  world->StepFrames(2);
  EXPECT_EQ(toasts.size(), 5u);  // only the end of the run told before
  EXPECT_EQ(toasts.back(), GameConstants::NotifyText::ProgressSavedAgain);
}

// The data folder refuses new files: read-only for a player, and for root
// (who writes anyway) the save's temporary file is a folder already.
void WritableDataFolder(const std::filesystem::path& dir, bool writable) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (writable) {
    fs::remove(dir / "save.data.tmp", ec);
    fs::permissions(dir, fs::perms::owner_all, ec);
  } else {
    fs::create_directory(dir / "save.data.tmp", ec);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec, ec);
  }
}

TEST_F(StartupTest, FailedSavesAreTriedAgainUntilOneSucceedsAndOnceMoreAtQuit) {
  Boot();
  Player& p = *Player::instance;
  SaveManager::Flush();
  std::vector<std::string> toasts;
  ToastHook hook;
  Player::ShowToast = [&](const std::string& text) -> std::function<Player::ToastState()> {
    toasts.push_back(text);
    return [] { return Player::ToastState::Seen; };
  };
  // The coins in the file (read without a world, after the quit, too).
  const std::string path = SavePath();
  auto onDisk = [&] {
    SaveManager::Flush();
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {}), text;
    Data d;
    std::string error;
    if (!SaveManager::EncryptDecryptUtf8(bytes, text, SaveManager::key()) || !save_format::FromJson(text, d, error))
      return -1;
    return d.playerData.cash;
  };

  // Coins earned while the folder refuses every write (a promo code, say).
  WritableDataFolder(dataDir, false);
  p.data.playerData.cash += 500;
  p.SaveAll();
  SaveManager::Flush();
  // Each frame waits for the writer, so the tries land in the frames that made them.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      world->StepFrames(1);
      SaveManager::Flush();
    }
  };
  frames(150);  // tried again after 1 s: still refused
  EXPECT_TRUE(log->Contains(">>> Trying the failed save again"));
  EXPECT_TRUE(SaveManager::Writes().lastFailed);
  EXPECT_EQ(toasts, std::vector<std::string>{GameConstants::NotifyText::ProgressNotSaved});

  // The folder takes files again: the next try, without any new save, writes them.
  WritableDataFolder(dataDir, true);
  EXPECT_TRUE(world->StepUntil(
      [] {
        SaveManager::Flush();
        return !SaveManager::Writes().lastFailed;
      },
      60 * 10));
  EXPECT_EQ(onDisk(), 500);
  world->StepFrames(1);
  EXPECT_EQ(toasts.back(), GameConstants::NotifyText::ProgressSavedAgain);

  // Earned while refused, then the game quits before any try: the quit saves it.
  WritableDataFolder(dataDir, false);
  p.data.playerData.cash += 200;  // a link gift
  p.SaveAll();
  SaveManager::Flush();
  world->StepFrames(1);
  WritableDataFolder(dataDir, true);
  world.reset();
  EXPECT_EQ(onDisk(), 700);
}

TEST_F(StartupTest, FactionLevel) {
  Boot();
  Player& p = *Player::instance;
  struct Case {
    std::vector<bool> passed;
    int expected;
  };
  // A first mission not passed gives 0, even if the second one is. After a passed first mission a
  // gap does not lower the result: true, false, true gives 3, just as three passed in a row do.
  std::vector<Case> cases = {
      {{}, 0},
      {{false, true}, 0},
      {{true, true, true, false, false}, 3},
      {{true, true, true}, 3},
      {{true, false, true}, 3},
  };
  for (auto& c : cases) {
    // A new list is put in place rather than the old one edited, because the profile's lists can
    // be shared with the player component.
    auto list = std::make_shared<std::vector<AgentMissionData>>();
    for (bool b : c.passed) list->push_back({"Map", 0, 3, 30, b, false, false});
    p.data.agentMissionData = list;
    EXPECT_EQ(p.LastAvailableAgentMission(), c.expected) << c.passed.size();
  }
}

TEST(MainThreadQueueTest, JobsFromOtherThreadsAndFromRunningJobs) {
  auto q = MainThreadQueue::Create();
  std::atomic<int> ran{0};
  std::thread t([&] {
    for (int i = 0; i < 1000; ++i) MainThreadQueue::AddJob([&] { ++ran; });
  });
  t.join();
  // The job added from inside a running job runs in the same CheckForJobs call: 1000 from the
  // thread plus 1000 makes 2000.
  MainThreadQueue::AddJob([&] { MainThreadQueue::AddJob([&] { ran += 1000; }); });
  q->CheckForJobs();
  EXPECT_EQ(ran, 2000);

  // A job that throws stops the drain; the rest run next time.
  MainThreadQueue::AddJob([] { throw std::runtime_error("job fault"); });
  MainThreadQueue::AddJob([&] { ++ran; });
  EXPECT_THROW(q->CheckForJobs(), std::runtime_error);
  // The faulty job is already out of the queue; the one behind it is what remains.
  EXPECT_EQ(q->Count(), 1u);
  q->CheckForJobs();
  EXPECT_EQ(ran, 2001);
}
