/*
 * Connects the room's voice controls to the recorder component. Awake fills in missing recorder
 * references, applies the saved sensitivity and leaves the microphone off until
 * TransmitMyVoice(true). The mute flag is stored here, and PrepareNewPlayer passes it to a
 * player's sounds.
 */
#include "online/VoiceChatHelper.h"

#include "combat/PlayerController.h"
#include "core/Player.h"
#include "engine/Reflection.h"
#include "engine/ui/UIEvent.h"
#include "netrelay/Voice.h"
#include "online/PlayerSounds.h"

ENGINE_COMPONENT(VoiceChatHelper) {
  FIELD(voiceRecorder);
  FIELD(voiceAmplifier);
}
UI_METHOD(VoiceChatHelper, TransmitMyVoice);
UI_METHOD(VoiceChatHelper, MuteAll);

void VoiceChatHelper::Awake() {
  current = this;
  if (!voiceRecorder) voiceRecorder = GetComponent<netrelay::VoiceRecorder>();
  // Must follow the line above, so that the fallback is the recorder just found and not a null
  // reference.
  if (!voiceAmplifier) voiceAmplifier = voiceRecorder;
  // Without a player profile the amplification is 1.
  float sensivity = Player::instance ? Player::instance->data.playerOnlineData.MicrophoneSensivity : 1.f;
  SetMicrophoneSensivity(sensivity);
  TransmitMyVoice(false);
}

void VoiceChatHelper::TransmitMyVoice(bool transmit) {
  netrelay::VoiceRecorder* recorder = voiceRecorder.get();
  if (!recorder) return;
  recorder->recordingEnabled = transmit;
  recorder->transmitEnabled = transmit;
}

bool VoiceChatHelper::OpenMicrophone() {
  netrelay::VoiceRecorder* recorder = voiceRecorder.get();
  return !recorder || recorder->OpenMicrophone();
}

void VoiceChatHelper::PrepareNewPlayer(PlayerController* player) {
  if (!player) return;
  // Sounds of another type, or none, are left alone.
  if (auto* sounds = dynamic_cast<PlayerSounds*>(player->Sounds.component())) sounds->MuteVoice(playersIsMuted);
}

void VoiceChatHelper::SetMicrophoneSensivity(float sensivity) {
  if (netrelay::VoiceRecorder* amplifier = voiceAmplifier.get()) amplifier->amplification = sensivity;
}
