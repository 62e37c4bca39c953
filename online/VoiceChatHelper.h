#pragma once
// The room scene's voice component: switches the local microphone's recording
// and transmission, sets the microphone amplification from the saved
// sensitivity, and keeps the mute-all flag applied to players who join later.

#include "engine/Component.h"
#include "engine/Object.h"

namespace netrelay {
class VoiceRecorder;
}
class PlayerController;

class VoiceChatHelper : public engine::Component {
 public:
  static inline engine::Ref<VoiceChatHelper> current;

  engine::Ref<netrelay::VoiceRecorder> voiceRecorder;
  // The microphone amplifier (the recorder's amplification); the recorder when unset.
  engine::Ref<netrelay::VoiceRecorder> voiceAmplifier;
  bool playersIsMuted = false;

  void TransmitMyVoice(bool transmit);
  // Opens the recorder's microphone when it records from one; false, after one
  // log line, when no capture device opens. True when there is none to open.
  bool OpenMicrophone();
  void PrepareNewPlayer(PlayerController* player);
  void SetMicrophoneSensivity(float sensivity);
  void MuteAll(bool mute) { playersIsMuted = mute; }

  void Awake() override;
};
