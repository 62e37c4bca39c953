#pragma once
// The game-sound switch: the toggle mutes or unmutes every sound of the game
// (the engine-wide listener volume) and keeps the choice in the profile.

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Toggle;
}

class SettingsManager : public engine::Component {
 public:
  engine::Ref<engine::Toggle> soundToggle;

  // Shows the saved switch on the toggle, then applies it.
  void Start() override;
  // The listener volume: 1 with game sounds on, 0 with them off.
  void StartChecker();
  // The toggle's change handler: applies and saves the new state.
  void OnToggleValueChanged(bool isOn);
};
