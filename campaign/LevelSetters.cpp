/*
 * Connects the shared level flow to the two factions' saved mission lists and plays the Agent boss
 * intro. TakeMission finds the current entry through the profile and ReadMission checks it, while
 * MarkPassed writes the result back to the same list. For a boss mission BossIntro turns the
 * character's camera off and starts the boss's animation; the level then waits until
 * CinematicController::EndCinematic calls DeactivateStartPanel on the published Agent driver.
 * Vorlin missions use the wave flow alone.
 */
#include "campaign/AgentLevelSetter.h"
#include "campaign/CinematicController.h"
#include "campaign/VorlinLevelSetter.h"
#include "combat/CameraController.h"
#include "combat/EnemyAI.h"
#include "combat/HealthBarViews.h"
#include "combat/SelectedCharacter.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/ui/Graphic.h"

namespace {

// Points into the live Player rather than at a copy, so changes made through it are changes to the
// profile. Null without a profile; callers do their own logging.
Data* ProfileData() {
  Player* p = Player::instance.get();
  return p ? &p->data : nullptr;
}

// A template because the two lists hold different record types that share these fields. An empty
// list is refused too, since index 0 is already past its end. On failure enemyCount and rewardCash
// are left as they were.
template <class List>
bool ReadMission(const List& list, int index, const char* faction, int& enemyCount, int& rewardCash) {
  if (!list || index < 0 || index >= static_cast<int>(list->size())) {
    engine::Log::Error(engine::Cat(">>> The ", faction, " mission ", index, " is not in the list of ",
                                   list ? static_cast<int>(list->size()) : 0, " missions; nothing is played or paid"));
    return false;
  }
  const auto& m = (*list)[static_cast<size_t>(index)];
  enemyCount = m.enemyCount;
  rewardCash = m.rewardCash;
  return true;
}

// The const covers the handle and not the missions behind it, which is why the entry can be
// written. An index outside the list is ignored without a log.
template <class List>
void SetPassed(const List& list, int index, bool passed) {
  if (list && index >= 0 && index < static_cast<int>(list->size())) (*list)[static_cast<size_t>(index)].passed = passed;
}

}  // namespace

// ---------------------------------------------------------------- Agents

void AgentLevelSetter::Awake() {
  // A second driver does not replace the first, so EndCinematic keeps reaching the one already
  // published.
  if (!Instance) Instance = this;
}

bool AgentLevelSetter::TakeMission(Mission& out) const {
  Data* d = ProfileData();
  if (!d) {
    engine::Log::Error(">>> AgentLevelSetter: no profile");
    return false;
  }
  out.index = d->LastAvailableAgentMission();
  if (!ReadMission(d->agentMissionData, out.index, "Agent", out.enemyCount, out.rewardCash)) return false;
  // Indexed without a check, which is sound only because ReadMission has just accepted this index
  // in the same list.
  out.isBoss = (*d->agentMissionData)[static_cast<size_t>(out.index)].isBoss;
  return true;
}

void AgentLevelSetter::MarkPassed(int index, bool passed) {
  if (Data* d = ProfileData()) SetPassed(d->agentMissionData, index, passed);
}

int AgentLevelSetter::FactionLevel() const {
  Player* p = Player::instance.get();
  // This is Player's own LastAvailableAgentMission, not the one in Data that gives TakeMission its
  // index.
  return p ? p->LastAvailableAgentMission() : 0;
}

// BoosterGameplayView finds the Agent character through this view's player field. While the field
// is unset, Agent boosters are refused and stay unspent.
void AgentLevelSetter::CharacterPlaced() {
  if (AgentGameplayView* view = AgentGameplayView::Instance.get()) {
    view->player = playerController;
  } else {
    engine::Log::Warning(">>> AgentLevelSetter: no AgentGameplayView in this scene; the boosters have no character");
  }
}

void AgentLevelSetter::MissionTaken(const Mission& mission) {
  Data* d = ProfileData();
  // The index needs no check here because Start calls this right after TakeMission has succeeded.
  if (d) agentMissionDatalocal = (*d->agentMissionData)[static_cast<size_t>(mission.index)];
}

// Takes whichever EnemyAI the world returns, so it relies on the boss being the one enemy in the
// scene. That fits the boss path, where IStart brings no waves. Null is logged and callers go on
// without a boss.
EnemyAI* AgentLevelSetter::FindBoss() const {
  EnemyAI* boss = engine::World::Current()->FindObjectOfType<EnemyAI>();
  if (!boss) engine::Log::Error(">>> AgentLevelSetter: this boss mission's scene has no boss (EnemyAI)");
  return boss;
}

void AgentLevelSetter::SetCharacterCameraEnabled(bool enabled) {
  CameraController* rig = engine::World::Current()->FindObjectOfType<CameraController>();
  engine::Transform* cam = rig ? rig->Camera.get() : nullptr;
  if (!cam) {
    engine::Log::Error(">>> AgentLevelSetter: no camera controller with a camera in this scene");
    return;
  }
  // The camera component is found by its registered name, so the campaign does
  // not depend on the renderer.
  for (auto& c : cam->gameObject()->components()) {
    // Components already marked for destruction are passed over. The component is switched and not
    // its object, so the object's other components are not disabled by this.
    if (!c->IsDestroyRequested() && c->TypeName() == "Camera") c->SetEnabled(enabled);
  }
}

// Sets up the intro and returns; nothing here waits for its end. A missing boss skips the name and
// the animation, but the camera is still turned off and the start objects are shown. Each of these
// steps has its counterpart in DeactivateStartPanel.
void AgentLevelSetter::BossIntro() {
  ShowCounter(false);
  EnemyAI* boss = FindBoss();
  SetCharacterCameraEnabled(false);
  if (boss) {
    if (engine::Text* t = bossName.get()) t->text = boss->Name;
  }
  if (engine::Text* t = userName.get()) {
    Data* d = ProfileData();
    const CharacterData* c = d ? SelectedCharacter(*d, 0, false) : nullptr;
    // Without a profile or a selected character the label is cleared, so no placeholder text from
    // the scene remains.
    t->text = c ? c->visualName : "";
  }
  if (boss) {
    if (engine::Animator* a = boss->animator.get()) a->SetBool("Start", true);
  }
  for (auto& o : BossStartObjects) ShowObject(o, true);
}

// Ends the intro and hands the level to the player. The boss gets isInit and leaves its "Start"
// animation here. The camera and the counter come back even when no boss is found, so the player
// is not left without a view.
void AgentLevelSetter::DeactivateStartPanel() {
  EnemyAI* boss = FindBoss();
  for (auto& o : BossStartObjects) ShowObject(o, false);
  ShowObject(levelStartPanel, false);
  if (boss) {
    boss->isInit = true;
    if (engine::Animator* a = boss->animator.get()) a->SetBool("Start", false);
  }
  SetCharacterCameraEnabled(true);
  ShowCounter(true);
}

// ---------------------------------------------------------------- Vorlin

void VorlinLevelSetter::Awake() {
  if (!Instance) Instance = this;
}

bool VorlinLevelSetter::TakeMission(Mission& out) const {
  Data* d = ProfileData();
  if (!d) {
    engine::Log::Error(">>> VorlinLevelSetter: no profile");
    return false;
  }
  out.index = d->LastAvailableVorlinMission();
  // Fixed to false, so Init takes the wave branch for each Vorlin mission.
  out.isBoss = false;
  return ReadMission(d->vorlinMissionData, out.index, "Vorlin", out.enemyCount, out.rewardCash);
}

void VorlinLevelSetter::MarkPassed(int index, bool passed) {
  if (Data* d = ProfileData()) SetPassed(d->vorlinMissionData, index, passed);
}

int VorlinLevelSetter::FactionLevel() const {
  Player* p = Player::instance.get();
  return p ? p->LastAvailableVorlinMission() : 0;
}

// ---------------------------------------------------------------- the intro's end

void CinematicController::EndCinematic() {
  // Relies on the driver's Awake having published itself. In a scene without an Agent driver the
  // intro has nobody to end it, and this is logged.
  if (AgentLevelSetter* driver = AgentLevelSetter::Instance.get()) {
    driver->DeactivateStartPanel();
  } else {
    engine::Log::Error(">>> CinematicController: no Agent level driver to end the boss intro");
  }
}

ENGINE_COMPONENT(AgentLevelSetter) {
  BASE(LevelSetterBase);
  FIELD(BossStartObjects);
  FIELD(bossName);
  FIELD(userName);
  METHOD(DeactivateStartPanel);
}
ENGINE_COMPONENT(VorlinLevelSetter) { BASE(LevelSetterBase); }
ENGINE_COMPONENT(CinematicController) { METHOD(EndCinematic); }
