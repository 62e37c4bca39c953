/*
 * Shows the result of a level or farm run and takes the player out of the scene. The drivers call
 * ShowWin or ShowLoose, which only display amounts; the one payment made here is the double
 * reward. The leaving buttons, except the farm's restart, log an event and pass a static
 * continuation to an interstitial, and that continuation reads the profile again when it runs. The
 * ad network is chosen at the tap, for rewarded ads and interstitials alike.
 */
#include "campaign/GamePlayViewController.h"

#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "campaign/AgentLevelSetter.h"
#include "campaign/LevelManagerBase.h"
#include "campaign/VorlinLevelSetter.h"
#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"
#include "sdk/Analytics.h"

namespace {

void Show(const engine::Ref<engine::GameObject>& object, bool show) {
  if (engine::GameObject* o = object.get()) o->SetActive(show);
}

void SetText(const engine::Ref<engine::Text>& label, int amount) {
  if (engine::Text* t = label.get()) t->text = engine::Cat("+", amount);
}

template <class List>
int EnemyCountAt(const List& list, int index, const char* faction) {
  // A null list or an index outside it, -1 included, counts as 0 enemies, so the win panel still
  // appears with the mission's reward alone.
  if (!list || index < 0 || index >= static_cast<int>(list->size())) {
    engine::Log::Error(engine::Cat(">>> GamePlayViewController: the ", faction, " mission ", index,
                                   " is not in the list; the win shows its reward only"));
    return 0;
  }
  return (*list)[static_cast<size_t>(index)].enemyCount;
}

}  // namespace

void GamePlayViewController::Awake() {
  if (!Instance) Instance = this;
  Player* profile = Player::instance.get();
  // Without a profile the faction is -1, which matches neither list, so no faction objects are
  // shown.
  int faction = profile ? profile->data.currentFraction : -1;
  const auto* shown = faction == 0 ? &agentObjects : (faction == 1 ? &vorlinObjects : nullptr);
  if (!shown) return;
  for (auto& o : *shown) Show(o, true);
}

int GamePlayViewController::SettledEnemyCount() const {
  Player* p = Player::instance.get();
  if (!p) return 0;
  bool vorlin = p->data.currentFraction == 1;
  // Both drivers are cast to their common base because the two branches of the conditional need
  // one type.
  const LevelSetterBase* driver = vorlin ? static_cast<const LevelSetterBase*>(VorlinLevelSetter::Instance.get())
                                         : static_cast<const LevelSetterBase*>(AgentLevelSetter::Instance.get());
  int index = driver ? driver->SettledMissionIndex() : -1;
  if (index < 0) {
    // No driver settled a mission here: the last passed one of the list.
    index = (vorlin ? p->LastAvailableVorlinMission() : p->LastAvailableAgentMission()) - 1;
  }
  return vorlin ? EnemyCountAt(p->data.vorlinMissionData, index, "Vorlin")
                : EnemyCountAt(p->data.agentMissionData, index, "Agent");
}

void GamePlayViewController::ShowWin(int cash) {
  // A reward of 100 with 8 enemies shows 100 + 20 * 8 = 260. The sum is kept because
  // GetDoubleReward pays it later; no coins are added here.
  doublereward = Gains::Sum(cash, kCashPerEnemy * SettledEnemyCount());
  SetText(WinCashText, doublereward);
  Show(winPanel, true);
  engine::Log::Info(engine::Cat(">>> Offline win: +", cash, " (the panel shows +", doublereward, ")"));
  sdk::analytics::Analytics::LogEvent(kWinEvent);
}

void GamePlayViewController::ShowLoose(int cash) {
  SetText(LooseCashText, cash);
  Show(loosePanel, true);
  engine::Log::Info(engine::Cat(">>> Offline loose: +", cash));
  sdk::analytics::Analytics::LogEvent(kLooseEvent);
}

// The callback may run after this screen is gone, so it captures no bare this: the Ref is resolved
// again, the amount is fixed at the tap, and the paid flag is shared. Two ads started for one win
// therefore still pay once.
void GamePlayViewController::GetDoubleReward() {
  engine::Ref<GamePlayViewController> self = this;
  std::shared_ptr<DoubleReward> state = doubleReward_;
  int amount = doublereward;
  auto onReward = [self, state, amount] {
    if (state->paid) {
      engine::Log::Warning(">>> The double reward of this win is paid already");
      return;
    }
    Player* p = Player::instance.get();
    if (!p) {
      engine::Log::Error(">>> The double reward found no profile to pay");
      return;
    }
    // Marked only after the profile is found, so a callback that found none leaves the reward open
    // for another ad.
    state->paid = true;
    Gains::AddCapped(p->data.playerData.cash, amount);
    p->SaveAll();
    // The payment is already saved by now; only the display needs the screen. A win shown as 260
    // changes to 520, and the button disappears.
    if (GamePlayViewController* screen = self.get()) {
      Show(screen->DoubleRewardButton, false);
      SetText(screen->WinCashText, Gains::Sum(amount, amount));
    }
  };
  if (IPInfo::CanShowPrimary) {
    AdsManager::ShowRewardedVideo(onReward);
  } else {
    SecondaryAdsManager::ShowRewarded(onReward);
  }
}

// The continuation is a plain function pointer, so it cannot carry any state of this screen across
// the ad.
void GamePlayViewController::ShowInterstitial(void (*continuation)()) {
  if (IPInfo::CanShowPrimary) {
    AdsManager::ShowInterstitialVideo(continuation);
  } else {
    SecondaryAdsManager::ShowInterstitial(continuation);
  }
}

void GamePlayViewController::NextLevel() {
  sdk::analytics::Analytics::LogEvent(kNextLevelEvent);
  ShowInterstitial(&GamePlayViewController::LoadCurrentMission);
}

// Differs from NextLevel only in the event: the profile's progress, not the button, decides which
// mission is loaded.
void GamePlayViewController::Restart() {
  sdk::analytics::Analytics::LogEvent(kRestartEvent);
  ShowInterstitial(&GamePlayViewController::LoadCurrentMission);
}

void GamePlayViewController::LoadCurrentMission() {
  Player* p = Player::instance.get();
  if (!p) {
    engine::Log::Error(">>> GamePlayViewController: no profile, so no mission to load");
    return;
  }
  int faction = p->data.currentFraction;
  // Both factions' missions are handled through the base record, since only the map name is needed
  // here.
  const MissionData* m = nullptr;
  if (faction == 1) {
    m = LevelManagerBase::NextMission(p->data.vorlinMissionData, p->LastAvailableVorlinMission(), "Vorlin");
  } else if (faction == 0) {
    m = LevelManagerBase::NextMission(p->data.agentMissionData, p->LastAvailableAgentMission(), "Agent");
  } else {
    engine::Log::Warning(engine::Cat(">>> GamePlayViewController: faction ", faction, " has no missions"));
    return;
  }
  if (!m) {
    BackToMenu();  // every mission passed: nothing left to play here
    return;
  }
  engine::SceneManager::LoadScene(m->mapName);
}

void GamePlayViewController::RestartChipFarm() { engine::SceneManager::LoadScene(LevelManagerBase::kChipFarmScene); }

void GamePlayViewController::Pause() {
  engine::World::Current()->SetTimeScale(0);
  Show(pausePanel, true);
}

void GamePlayViewController::UnPause() {
  engine::World::Current()->SetTimeScale(1);
  Show(pausePanel, false);
}

void GamePlayViewController::MainMenu() {
  sdk::analytics::Analytics::LogEvent(kMainMenuEvent);
  ShowInterstitial(&GamePlayViewController::BackToMenu);
}

void GamePlayViewController::BackToMenu() {
  // Undoes the 0 that Pause sets, so the menu is not loaded with time stopped. LoadCurrentMission
  // also comes through here when no mission is left.
  engine::World::Current()->SetTimeScale(1);
  engine::SceneManager::LoadScene(0);
}

// The METHOD entries are the button handlers; ShowWin and ShowLoose are left out because the
// drivers call them directly.
ENGINE_COMPONENT(GamePlayViewController) {
  FIELD(pausePanel);
  FIELD(winPanel);
  FIELD(WinCashText);
  FIELD(loosePanel);
  FIELD(LooseCashText);
  FIELD(agentObjects);
  FIELD(vorlinObjects);
  FIELD(doublereward);
  FIELD(DoubleRewardButton);
  METHOD(GetDoubleReward);
  METHOD(NextLevel);
  METHOD(Restart);
  METHOD(RestartChipFarm);
  METHOD(Pause);
  METHOD(UnPause);
  METHOD(MainMenu);
}
