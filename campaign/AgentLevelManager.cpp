/*
 * Keeps the Agents' saved mission list at the configured length and starts the next mission from
 * it. Start either keeps the list or, when its length is wrong, runs RewardForReset, which pays
 * for the levels reached and then calls CreateNewAgentMissions. Starting a mission is split around
 * an interstitial: the first half only checks that there is one, the second looks up profile and
 * mission afresh.
 */
#include "campaign/AgentLevelManager.h"

#include "ads/AdsManager.h"
#include "ads/IPInfo.h"
#include "ads/SecondaryAdsManager.h"
#include "core/Gains.h"
#include "core/Player.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/ui/Graphic.h"
#include "sdk/Analytics.h"

int AgentLevelManager::FactionLevel() const {
  Player* p = Player::instance.get();
  return p ? p->LastAvailableAgentMission() : 0;
}

void AgentLevelManager::Start() {
  Player* p = Profile();
  if (!p) return;
  const auto& saved = p->data.agentMissionData;
  // A missing list, an empty one and one of another length all go on to the rebuild check.
  if (saved && !saved->empty() && static_cast<int>(saved->size()) == survivalLvlCount) {
    KeepMissionsOnLevels(*saved, bossMapNames, "Agent");
    UpdateLevelView();
    return;
  }
  // The first boss mission has index 10, so boss maps matter only with more than 10 missions.
  // Checking here, before RewardForReset, keeps the gift from being paid for a list that cannot be
  // rebuilt.
  if (!CanRebuild(survivalLvlCount > 10, bossMapNames)) {
    UpdateLevelView();
    return;
  }
  RewardForReset();
  engine::Log::Error("Error");
  UpdateLevelView();
}

void AgentLevelManager::RewardForReset() {
  Player* p = Profile();
  if (!p) return;
  PlayerData& pd = p->data.playerData;
  // The level reached must be read before the rebuild empties the old list. Level 12 gives 12 * 70
  // = 840 coins; level 0 gives none and leaves the panel alone. The product is formed in long long
  // so that it cannot overflow before it is capped.
  pd.SaveAgentMissions = p->LastAvailableAgentMission();
  if (pd.SaveAgentMissions > 0) {
    int gift = Gains::Capped(static_cast<long long>(pd.SaveAgentMissions) * kResetRewardPerLevel);
    if (engine::GameObject* panel = giftPanel.get()) panel->SetActive(true);
    Gains::AddCapped(pd.cash, gift);
    if (engine::Text* t = reward.get()) t->text = engine::Cat(gift);
  }
  p->SaveAll();
  CreateNewAgentMissions();
}

void AgentLevelManager::CreateNewAgentMissions() {
  Player* p = Profile();
  if (!p || !CanRebuild(survivalLvlCount > 10, bossMapNames)) return;
  if (p->data.agentMissionData) p->data.agentMissionData->clear();
  // The missions are built in the player's own list, not in the one under data; SaveAgentMission
  // runs once it is complete.
  if (!p->agentMissionData) p->agentMissionData = std::make_shared<std::vector<AgentMissionData>>();
  auto& list = *p->agentMissionData;
  list.clear();
  list.reserve(static_cast<size_t>(survivalLvlCount));
  for (int i = 0; i < survivalLvlCount; ++i) {
    AgentMissionData m;
    bool boss = IsBossMission(i);
    m.mapName = PickMap(boss ? bossMapNames : survivalMapNames);
    m.level = i;
    // Mission 10 takes the enemy count of level 15, and its reward is worked out from level 10
    // with that count, plus 500.
    m.enemyCount = GetTotalEnemies(boss ? i + kBossEnemyLevelOffset : i);
    m.rewardCash = CalculateReward(i, m.enemyCount) + (boss ? kBossRewardBonus : 0);
    m.passed = false;
    m.isHard = i != 0 && i % 2 == 0;
    m.isBoss = boss;
    list.push_back(std::move(m));
  }
  p->SaveAgentMission();
  p->SaveAll();
  UpdateLevelView();
}

void AgentLevelManager::StartSurvivalLevel() {
  Player* p = Profile();
  if (!p) return;
  if (!NextMission(p->data.agentMissionData, p->LastAvailableAgentMission(), "Agent")) return;
  // The network is chosen at the tap; the continuation finds the mission again
  // when it runs.
  if (IPInfo::CanShowPrimary) {
    AdsManager::ShowInterstitialVideo(&AgentLevelManager::StartNextMission);
  } else {
    SecondaryAdsManager::ShowInterstitial(&AgentLevelManager::StartNextMission);
  }
}

void AgentLevelManager::StartNextMission() {
  Player* p = Player::instance.get();
  if (!p) {
    engine::Log::Error(">>> AgentLevelManager: the profile is gone; the level does not start");
    return;
  }
  const AgentMissionData* m = NextMission(p->data.agentMissionData, p->LastAvailableAgentMission(), "Agent");
  if (!m) return;
  // The name is copied so that loading does not depend on m staying valid through the save.
  std::string map = m->mapName;
  Gains::AddCapped(p->data.playerData.cash, 1);
  p->SaveAll();
  sdk::analytics::Analytics::LogEvent(kStartEvent);
  engine::SceneManager::LoadScene(map);
}

void AgentLevelManager::Gotocreator() { engine::SceneManager::LoadScene(kCreatorScene); }

ENGINE_COMPONENT(AgentLevelManager) {
  BASE(LevelManagerBase);
  FIELD(bossMapNames);
  FIELD(giftPanel);
  FIELD(reward);
  METHOD(StartSurvivalLevel);
  METHOD(Gotocreator);
}
