/*
 * Turns the faction stored in the profile into which menu objects are visible. Init copies the
 * saved value into currentFraction and FractionEnabler acts on that copy, whereas UpdateBank reads
 * the profile afresh. ChangeFraction touches neither the objects nor the copy: it writes the
 * profile and reloads the scene, where Start runs Init again.
 */
#include "menus/FractionManager.h"

#include "core/Player.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/UIEvent.h"
#include "menus/AgentMenuManager.h"
#include "menus/VorlinMenuManager.h"

ENGINE_COMPONENT(FractionManager) {
  FIELD(currentFraction);
  FIELD(AgentObjects);
  FIELD(VorlinObjects);
  FIELD(agentMenuManager);
  FIELD(vorlinMenuManager);
  FIELD(universPanel);
  METHOD(Init);
  METHOD(FractionEnabler);
  METHOD(OpenFractionPanel);
  METHOD(CloseFractionPanel);
  METHOD(UpdateBank);
}
UI_METHOD(FractionManager, ChangeFraction);

namespace {
void SetAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active) {
  for (const auto& o : objects) {
    if (engine::GameObject* go = o.get()) go->SetActive(active);
  }
}
}  // namespace

void FractionManager::Init() {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> FractionManager: no player profile; the faction menus stay as the scene has them");
    return;
  }
  currentFraction = player->data.currentFraction;
  FractionEnabler();
}

// The other faction's objects go off before this one's go on, so an object listed in both sets
// ends up active. The menu's Init comes last, once its objects have been switched on.
void FractionManager::FractionEnabler() {
  if (currentFraction == 0) {
    SetAll(VorlinObjects, false);
    SetAll(AgentObjects, true);
    if (AgentMenuManager* m = agentMenuManager.get()) m->Init();
  } else if (currentFraction == 1) {
    SetAll(AgentObjects, false);
    SetAll(VorlinObjects, true);
    if (VorlinMenuManager* m = vorlinMenuManager.get()) m->Init();
  }
}

void FractionManager::OpenFractionPanel() {
  SetAll(AgentObjects, false);
  SetAll(VorlinObjects, false);
  if (engine::GameObject* panel = universPanel.get()) panel->SetActive(true);
}

void FractionManager::CloseFractionPanel() {
  // Needed because OpenFractionPanel hid both sets. With a faction other than 0 or 1 both stay
  // hidden, yet the panel still closes.
  FractionEnabler();
  if (engine::GameObject* panel = universPanel.get()) panel->SetActive(false);
}

void FractionManager::UpdateBank() {
  Player* player = Player::instance.get();
  if (!player) return;
  int fraction = player->data.currentFraction;
  if (fraction == 1) {
    if (VorlinMenuManager* m = VorlinMenuManager::Instance.get()) m->UpdateBank();
  } else if (fraction == 0) {
    if (AgentMenuManager* m = AgentMenuManager::instance.get()) m->UpdateBank();
  }
}

void FractionManager::ChangeFraction(int i) {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> FractionManager: no player profile; the faction stays");
    return;
  }
  player->data.currentFraction = i;
  // Must precede the load, since Init takes the faction from the profile afterwards.
  player->SaveAll();
  engine::SceneManager::LoadScene(0);
}
