/*
 * Links the game-sound toggle to the engine's listener volume and the saved profile. Start copies
 * the saved choice to the toggle and applies it through StartChecker; later changes by the player
 * go through OnToggleValueChanged, which applies and saves them.
 */
#include "menus/SettingsManager.h"

#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

ENGINE_COMPONENT(SettingsManager) {
  FIELD(soundToggle);
  METHOD(StartChecker);
}
UI_METHOD(SettingsManager, OnToggleValueChanged);

void SettingsManager::Start() {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> SettingsManager: no player profile");
    return;
  }
  // Showing the saved state is no change of the player's: nothing is saved.
  if (engine::Toggle* toggle = soundToggle.get()) toggle->SetIsOnWithoutNotify(player->data.playerData.gameSounds);
  // Setting the toggle without notifying does not run the change handler, so the volume is applied
  // separately here.
  StartChecker();
}

void SettingsManager::StartChecker() {
  Player* player = Player::instance.get();
  if (!player) return;
  engine::AudioListener::volume = player->data.playerData.gameSounds ? 1.0f : 0.0f;
}

void SettingsManager::OnToggleValueChanged(bool isOn) {
  // Set before the profile check, so the switch still takes effect when there is no profile to
  // save it in.
  engine::AudioListener::volume = isOn ? 1.0f : 0.0f;
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> SettingsManager: no player profile to save the sound switch");
    return;
  }
  engine::Toggle* toggle = soundToggle.get();
  // The toggle's own state is saved when it is set; the handler's argument is the fallback.
  player->data.playerData.gameSounds = toggle ? toggle->isOn() : isOn;
  player->SaveAll();
}
