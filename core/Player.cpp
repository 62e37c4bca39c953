/*
 * Keeps the profile of the run in data, saves it, and tells the player how the saves fare. Saves
 * are requested through SaveAll, and their outcome is read later from SaveManager::Writes, polled
 * each frame by Update. Purchases take effect at once but stay pending until a write holds them or
 * they are rolled back. Scene requests go to the state machine, so Initialize must run before
 * LoadScene.
 */
#include "core/Player.h"

#include <algorithm>

#include "core/AudioService.h"
#include "core/Gains.h"
#include "core/GameStateMachine.h"
#include "core/Services.h"
#include "core/SaveManager.h"
#include "core/SaveRecordsIO.h"
#include "core/SaveRules.h"
#include "core/SceneLoader.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/World.h"

// Defined here, where the types the unique_ptr members delete are complete.
Player::~Player() = default;

void Player::Awake() {
  if (instance && instance.get() != this) {
    // The first scene was loaded again: the profile of the run stays.
    engine::Destroy(this);
    // Without this return the duplicate would take over instance and save a second profile.
    return;
  }
  instance = this;
  engine::DontDestroyOnLoad(gameObject());
  int missions = CampaignLength ? CampaignLength() : 0;
  // The check for a positive length also keeps a negative int from becoming a huge size_t.
  save_rules::SetCampaignLength(missions > 0 ? static_cast<std::size_t>(missions) : save_rules::kDefaultMissions);
  data = SaveManager::LoadData();
  // A list that is absent or empty in the loaded profile is filled from the component's own field;
  // a loaded list with entries wins.
  if (!data.vorlinPassData || data.vorlinPassData->empty()) data.vorlinPassData = vorlinPassData;
  if (!data.agentMissionData || data.agentMissionData->empty()) data.agentMissionData = agentMissionData;
  if (!data.vorlinMissionData || data.vorlinMissionData->empty()) data.vorlinMissionData = vorlinMissionData;
  // This saves too, so it runs after the lists above are filled.
  GameOpenCounter();
  engine::Application::SetTargetFrameRate(60);
  data.playerData.experienceTotal = 2000;
  save_rules::BoundExperience(data.playerData);
  SaveAll();
}

// A duplicate discarded by Awake returns at once, so only the profile of the run is flushed.
void Player::OnDestroy() {
  if (instance.get() != this) return;
  // The game quits: a run of failed saves gets one more try.
  SaveManager::Flush();
  if (SaveManager::Writes().lastFailed) {
    engine::Log::Warning(">>> The last save failed; trying once more before the game ends");
    SaveAll();
    SaveManager::Flush();
  }
}

SaveTicket Player::SaveAll() { return SaveManager::SaveData(data); }

// Returns false with nothing changed when cash is short. Otherwise the price is taken and goods
// hands over the purchase, returning the action that undoes it. The save comes after both, so the
// ticket number stored with the purchase names a save that contains them. True means bought, not
// yet stored: onSaved runs once a write is known to hold it.
bool Player::TryToBuy(int priceCash, const Goods& goods, std::function<void()> onSaved) {
  if (data.playerData.cash < priceCash) return false;
  data.playerData.cash -= priceCash;
  std::function<void()> takeBack = goods ? goods() : nullptr;
  pendingPurchases_.push_back({SaveAll().Number(), priceCash, std::move(takeBack), std::move(onSaved)});
  return true;
}

// The order matters: SettlePurchases may mark a failure run as told before WatchSaves looks at it,
// and ShowMessages comes last so that a message queued this frame can appear in it.
void Player::Update() {
  SettlePurchases();
  RetryFailedSave();
  WatchSaves();
  ShowMessages();
}

// Confirms from the front, where the oldest saves are. With savedUpTo at 7 and purchases waiting
// on saves 5, 7 and 8, the first two are confirmed and the third stays.
void Player::SettlePurchases() {
  if (pendingPurchases_.empty()) return;
  SaveManager::WriteState writes = SaveManager::Writes();
  // The file holds every purchase made up to the newest save it holds.
  while (!pendingPurchases_.empty() && pendingPurchases_.front().save <= writes.savedUpTo) {
    std::function<void()> onSaved = std::move(pendingPurchases_.front().onSaved);
    // Removed before the callback runs, so an onSaved that buys something else finds the queue
    // consistent.
    pendingPurchases_.pop_front();
    if (onSaved) onSaved();
  }
  // A write still to come may hold the rest.
  if (pendingPurchases_.empty() || writes.busy) return;
  // Every write that could hold them failed. Those made later may build on an
  // earlier one (an upgrade of a character just bought), so all go back, the
  // latest first: each take-back then finds the profile as its purchase left it.
  std::size_t count = pendingPurchases_.size();
  // With 100 coins, purchases of 30 and then 20 leave 50; going back, the 20 is returned first,
  // giving 70, then the 30, giving 100.
  while (!pendingPurchases_.empty()) {
    PendingPurchase purchase = std::move(pendingPurchases_.back());
    pendingPurchases_.pop_back();
    Gains::AddCapped(data.playerData.cash, purchase.price);
    if (!purchase.takeBack) continue;
    // Caught for each purchase, so one failing take-back does not keep the others from being
    // refunded.
    try {
      purchase.takeBack();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Taking back a purchase failed: ") + e.what());
    }
  }
  engine::Log::Error(count == 1 ? std::string("The purchase was cancelled: the profile could not be saved")
                                : "The last " + std::to_string(count) +
                                      " purchases were cancelled: the profile could not be saved");
  // The player learns of the failed saves here; their run needs no second message.
  Unsay(GameConstants::NotifyText::ProgressNotSaved);
  messages_.push_back(GameConstants::NotifyText::PurchaseNotSaved);
  toldFailureRun_ = writes.failedRuns;
  // Drops any planned retry, since the save below is itself the next try. retryWait_ is kept, so
  // the waits go on growing if that fails too.
  retryAt_ = -1;
  SaveAll();  // the next try holds the purchases taken back
}

// Waits 1, 2, 4, 8, 16 and then 30 seconds between tries. A negative retryAt_ means no try is
// planned: the first frame that sees the failure only sets the time, and a later one saves. A
// success resets the wait.
void Player::RetryFailedSave() {
  constexpr double kFirstWait = 1, kLongestWait = 30;
  SaveManager::WriteState writes = SaveManager::Writes();
  if (!writes.lastFailed) {
    retryAt_ = -1;
    retryWait_ = 0;
    return;
  }
  if (writes.busy) return;
  double now = engine::Time::realtimeSinceStartupAsDouble();
  if (retryAt_ < 0) {
    retryWait_ = retryWait_ <= 0 ? kFirstWait : std::min(retryWait_ * 2, kLongestWait);
    retryAt_ = now + retryWait_;
    return;
  }
  if (now < retryAt_) return;
  retryAt_ = -1;
  engine::Log::Info(">>> Trying the failed save again");
  SaveAll();
}

// Reaches only messages still in the queue; one already handed to the banner has left it. True
// tells WatchSaves that the opposite message was withdrawn, so neither needs showing.
bool Player::Unsay(const char* message) {
  auto waiting = std::find(messages_.begin(), messages_.end(), message);
  if (waiting == messages_.end()) return false;
  messages_.erase(waiting);
  return true;
}

void Player::WatchSaves() {
  // Each message that is still waiting when the saves turn again is taken
  // back instead: the player keeps hearing how things stand.
  SaveManager::WriteState writes = SaveManager::Writes();
  if (writes.lastFailed && writes.failedRuns != toldFailureRun_) {
    toldFailureRun_ = writes.failedRuns;
    if (!Unsay(GameConstants::NotifyText::ProgressSavedAgain))
      messages_.push_back(GameConstants::NotifyText::ProgressNotSaved);
  }
  // Holds once per failure run, and only for a run already marked as told, including one announced
  // by SettlePurchases.
  if (!writes.lastFailed && toldFailureRun_ == writes.failedRuns && toldFailureRun_ != toldSavedRun_) {
    toldSavedRun_ = toldFailureRun_;
    if (!Unsay(GameConstants::NotifyText::ProgressNotSaved))
      messages_.push_back(GameConstants::NotifyText::ProgressSavedAgain);
  }
}

// Shows one message at a time. toast_ reports on the current one, and showing_ keeps its text so
// that a lost toast can return to the front of the queue, ahead of newer messages.
void Player::ShowMessages() {
  if (toast_) {
    ToastState state = toast_();
    if (state == ToastState::Showing) return;
    toast_ = nullptr;
    if (state == ToastState::Lost) messages_.push_front(showing_);  // never seen: told again
    showing_ = nullptr;
  }
  if (messages_.empty() || !ShowToast) return;
  std::function<ToastState()> shown = ShowToast(messages_.front());
  if (!shown) return;  // the banner is busy or absent: the message waits
  toast_ = std::move(shown);
  showing_ = messages_.front();
  messages_.pop_front();
}

namespace {
// Gives the index of the first mission not passed: passed, passed, open gives 2. When the first
// and last are both passed it gives the list size, one past the last index, without looking at
// those between. Only an empty list reaches the size check, and it gives 0, as a missing one does.
template <class List>
int FactionLevel(const List& list) {
  if (!list) {
    engine::Log::Error("The mission list is missing");
    return 0;
  }
  for (size_t i = 0;; ++i) {
    if (i >= list->size()) return 0;
    if (!(*list)[i].passed) return static_cast<int>(i);
    if (list->back().passed) return static_cast<int>(list->size());
  }
}
}  // namespace

int Player::LastAvailableAgentMission() const { return FactionLevel(data.agentMissionData); }
int Player::LastAvailableVorlinMission() const { return FactionLevel(data.vorlinMissionData); }

// Replaces the profile's list with the component's unconditionally, where Awake does so only for
// an absent or empty one.
void Player::SaveAgentMission() {
  data.agentMissionData = agentMissionData;
  SaveAll();
}

void Player::SaveVorlinMission() {
  data.vorlinMissionData = vorlinMissionData;
  SaveAll();
}

void Player::GameOpenCounter() {
  Gains::AddCapped(data.gameOpenCounter, 1);
  SaveAll();
}

void Player::SetUserDefaultVolume() {
  auto* audio = Services::Get<AudioService>();
  if (!audio) {
    engine::Log::Error("SetUserDefaultVolume before the audio service was registered");
    return;
  }
  audio->SetMusicSoundsVolume(data.playerOnlineData.SoundVolume);
}

// Preferences passed in take precedence over the map's defaults, and are used only for game
// scenes. They are stored before the state machine enters the load state, so the new state can
// already read them. On the error returns the callback is not called.
void Player::LoadScene(GameSceneType map, bool isGameScene, bool isOnline, std::function<void()> callback,
                       std::optional<MapPreferences> mapPreferences) {
  std::string sceneName;
  if (isGameScene) {
    if (!mapSetup_) {
      engine::Log::Error("MapSetup = NULL");
      return;
    }
    MapPreferences prefs = mapPreferences ? *mapPreferences : mapSetup_->GetDefaultSetup(map);
    mapSetup_->SetCurrentSetup(prefs);
    sceneName = GameConstants::Scenes::GetGameScene(map);
  } else {
    sceneName = GameConstants::Scenes::GetMenuScene(map);
  }
  if (!stateMachine_) {
    engine::Log::Error("The game has not started: no state machine for the scene request");
    return;
  }
  stateMachine_->Enter<LoadSceneState, LoadScenePayload>(
      LoadScenePayload(sceneName, isGameScene, isOnline, std::move(callback)));
}

// The loader is made first because the state machine receives a raw pointer to it. Until mapSetup_
// exists, LoadScene refuses game scenes.
void Player::Initialize(IRoutineRunner* routineRunner, std::shared_ptr<engine::AudioMixer> mixer,
                        const std::string& blacklistPath) {
  engine::Log::Error("INIT");
  engine::Application::SetTargetFrameRate(60);
  sceneLoader_ = std::make_unique<SceneLoader>(routineRunner);
  stateMachine_ = std::make_unique<::GameStateMachine>(sceneLoader_.get(), mixer, routineRunner, blacklistPath);
  mapSetup_ = std::make_unique<MapPrefsSetup>(Database::MapsSetup());
}

// These are the lists Awake falls back to.
ENGINE_COMPONENT(Player) {
  FIELD(agentMissionData);
  FIELD(vorlinMissionData);
  FIELD(vorlinPassData);
}
