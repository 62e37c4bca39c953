#include "core/Player.h"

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
#include "engine/World.h"

Player::~Player() = default;

void Player::Awake() {
  if (instance && instance.get() != this) {
    // The first scene was loaded again: the profile of the run stays.
    engine::Destroy(this);
    return;
  }
  instance = this;
  engine::DontDestroyOnLoad(gameObject());
  int missions = CampaignLength ? CampaignLength() : 0;
  save_rules::SetMissionLimit(missions > 0 ? static_cast<std::size_t>(missions) : save_rules::kDefaultMissions);
  data = SaveManager::LoadData();
  if (!data.vorlinPassData || data.vorlinPassData->empty()) data.vorlinPassData = vorlinPassData;
  if (!data.agentMissionData || data.agentMissionData->empty()) data.agentMissionData = agentMissionData;
  if (!data.vorlinMissionData || data.vorlinMissionData->empty()) data.vorlinMissionData = vorlinMissionData;
  GameOpenCounter();
  engine::Application::SetTargetFrameRate(60);
  data.playerData.experienceTotal = 2000;
  save_rules::BoundExperience(data.playerData);
  SaveAll();
}

void Player::OnDestroy() {
  if (instance.get() == this) SaveManager::Flush();
}

SaveTicket Player::SaveAll() { return SaveManager::SaveData(data); }

bool Player::TryToBuy(int priceCash, const Goods& goods) {
  if (data.playerData.cash < priceCash) return false;
  data.playerData.cash -= priceCash;
  std::function<void()> takeBack = goods ? goods() : nullptr;
  pendingPurchases_.push_back({SaveAll(), priceCash, std::move(takeBack)});
  return true;
}

void Player::Update() {
  SettlePurchases();
  TellOfFailedSaves();
}

void Player::SettlePurchases() {
  // Writes finish in the order they were made, so purchases settle in order too.
  while (!pendingPurchases_.empty()) {
    std::optional<bool> written = pendingPurchases_.front().save.Outcome();
    if (!written) return;
    PendingPurchase purchase = std::move(pendingPurchases_.front());
    pendingPurchases_.erase(pendingPurchases_.begin());
    if (*written) continue;
    Gains::AddCapped(data.playerData.cash, purchase.price);
    if (purchase.takeBack) {
      try {
        purchase.takeBack();
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("Taking back a purchase failed: ") + e.what());
      }
    }
    engine::Log::Error("The purchase was cancelled: the profile could not be saved");
    // The player learns of this failure here; the run of failures needs no second toast.
    Tell(GameConstants::NotifyText::PurchaseNotSaved);
    SaveAll();  // the next try holds the purchase taken back
  }
}

bool Player::Tell(const char* text) {
  std::function<ToastState()> shown = ShowToast ? ShowToast(text) : nullptr;
  if (!shown) return false;
  toast_ = std::move(shown);
  toldFailureRun_ = SaveManager::Writes().failedRuns;
  return true;
}

void Player::TellOfFailedSaves() {
  if (toast_) {
    ToastState state = toast_();
    if (state == ToastState::Showing) return;
    toast_ = nullptr;
    if (state == ToastState::Lost) toldFailureRun_ = 0;  // never seen: tell again while saves still fail
  }
  SaveManager::WriteState writes = SaveManager::Writes();
  if (writes.lastFailed && writes.failedRuns != toldFailureRun_) Tell(GameConstants::NotifyText::ProgressNotSaved);
}

namespace {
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

void Player::Initialize(IRoutineRunner* routineRunner, std::shared_ptr<engine::AudioMixer> mixer,
                        const std::string& blacklistPath) {
  engine::Log::Error("INIT");
  engine::Application::SetTargetFrameRate(60);
  sceneLoader_ = std::make_unique<SceneLoader>(routineRunner);
  stateMachine_ = std::make_unique<::GameStateMachine>(sceneLoader_.get(), mixer, routineRunner, blacklistPath);
  mapSetup_ = std::make_unique<MapPrefsSetup>(Database::MapsSetup());
}

ENGINE_COMPONENT(Player) {
  FIELD(agentMissionData);
  FIELD(vorlinMissionData);
  FIELD(vorlinPassData);
}
