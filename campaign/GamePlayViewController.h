#pragma once
// The level's result screen, in its first, small form: when it wakes it shows
// the scene objects of the faction being played (its level or farm driver and
// health bar among them); it shows the outcome the driver reports (the coin
// amount on the win or lose panel, and in the log) and returns to the menu a
// few seconds of game time later. The full screen (double reward, next level,
// restart, pause) replaces it.

#include <vector>

#include "engine/Component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class GamePlayViewController : public engine::Component {
 public:
  static inline engine::Ref<GamePlayViewController> Instance;

  engine::Ref<engine::GameObject> winPanel;
  engine::Ref<engine::Text> WinCashText;
  engine::Ref<engine::GameObject> loosePanel;
  engine::Ref<engine::Text> LooseCashText;
  std::vector<engine::Ref<engine::GameObject>> agentObjects;   // shown when the Agents are played
  std::vector<engine::Ref<engine::GameObject>> vorlinObjects;  // shown when the Vorlin are played
  float returnDelay = 3;  // seconds of game time before the menu loads

  void ShowWin(int cash);
  void ShowLoose(int cash);
  // Time scale 1 and the scene with build index 0.
  void MainMenu();

  void Awake() override;
};
