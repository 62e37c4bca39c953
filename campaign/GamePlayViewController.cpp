#include "campaign/GamePlayViewController.h"

#include "core/Player.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/ui/Graphic.h"

void GamePlayViewController::Awake() {
  if (!Instance) Instance = this;
  Player* profile = Player::instance.get();
  int faction = profile ? profile->data.currentFraction : -1;
  const auto* shown = faction == 0 ? &agentObjects : (faction == 1 ? &vorlinObjects : nullptr);
  if (!shown) return;
  for (auto& o : *shown) {
    if (engine::GameObject* g = o.get()) g->SetActive(true);
  }
}

void GamePlayViewController::ShowWin(int cash) {
  engine::Log::Info(engine::Cat(">>> Offline win: +", cash));
  if (engine::Text* t = WinCashText.get()) t->text = engine::Cat("+", cash);
  if (engine::GameObject* p = winPanel.get()) p->SetActive(true);
  Invoke("MainMenu", returnDelay);
}

void GamePlayViewController::ShowLoose(int cash) {
  engine::Log::Info(engine::Cat(">>> Offline loose: +", cash));
  if (engine::Text* t = LooseCashText.get()) t->text = engine::Cat("+", cash);
  if (engine::GameObject* p = loosePanel.get()) p->SetActive(true);
  Invoke("MainMenu", returnDelay);
}

void GamePlayViewController::MainMenu() {
  engine::World::Current()->SetTimeScale(1);
  engine::SceneManager::LoadScene(0);
}

ENGINE_COMPONENT(GamePlayViewController) {
  FIELD(winPanel);
  FIELD(WinCashText);
  FIELD(loosePanel);
  FIELD(LooseCashText);
  FIELD(agentObjects);
  FIELD(vorlinObjects);
  FIELD(returnDelay);
  METHOD(MainMenu);
}
