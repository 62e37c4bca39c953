#pragma once
// The avatar's sound and voice component: binds the avatar's voice speaker,
// mutes and unmutes that speaker locally and reports the change, and carries
// the emotion call ("PlayEmotionSoundRPC") and sound-effect steps that play
// nothing.

#include <memory>
#include <vector>

#include "combat/OnlineHooks.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class AudioClip;
class AudioSource;
class Transform;
}  // namespace engine
namespace netrelay {
class NetworkView;
class VoiceSpeaker;
}  // namespace netrelay
class PlayerController;

class PlayerSounds : public engine::Component, public IPlayerSounds {
 public:
  engine::Event<bool> OnSetMuted;
  engine::Ref<engine::AudioSource> localAudioSource;
  engine::Ref<engine::AudioSource> runAudioSource;
  engine::Ref<engine::AudioSource> spatialAudioSource;
  engine::Ref<netrelay::VoiceSpeaker> voiceSpeaker;
  engine::Ref<engine::AudioSource> speakerAudioSource;
  float sqrSpeedToPlayRunSound = 9;
  std::shared_ptr<engine::AudioClip> runDefaultSound;
  std::shared_ptr<engine::AudioClip> runOnWallSound;
  std::vector<std::shared_ptr<engine::AudioClip>> runOnRopeSounds;
  std::vector<std::shared_ptr<engine::AudioClip>> runInWaterSounds;
  bool playingRunSound = false;
  std::shared_ptr<engine::AudioClip> jumpInWaterSound;
  std::shared_ptr<engine::AudioClip> jumpOutOfWaterSound;
  std::shared_ptr<engine::AudioClip> landOnGroundSound;
  std::vector<std::shared_ptr<engine::AudioClip>> jumpSounds;
  std::vector<std::shared_ptr<engine::AudioClip>> hitSounds;
  float secondsDelayPlayEmotion = 4;
  float nextTimeCanPlayEmotion = 0;
  engine::Ref<PlayerController> Player;
  engine::Ref<netrelay::NetworkView> View;
  float lastYVelocity = 0;
  bool lastOnGround = false;
  bool lastInWater = false;

  // IPlayerSounds
  void Init(PlayerController& player, INetworkView* view) override;
  void UpdateNotMyPlayer() override {}
  // True when the speaker's source is missing or muted.
  bool IsSpeakerMuted() const override;

  void MuteVoice(bool mute);
  // A negative viewId is a local trigger; zero or more a received call.
  void PlayEmotionSoundRPC(int32_t emotionId, int16_t viewId);
  bool CanPlayEmotion() const;
  float RemainTimeCantPlayEmotionInPercent() const;
  void UpdateTimePlayedEmotion();

  void PlayJump() {}
  void PlayLandOnGround() {}
  void PlayHit() {}
  void PlayJumpOutOfWater() {}
  void PlayFallInWater() {}
  void PlayRun(bool) {}
  void PlayStepsSound(bool) {}
  engine::Routine PlayStepsAfterDelay(float delay, bool inWater);
  void StopRun();
  void PlaySpatialOneShot(const std::shared_ptr<engine::AudioClip>& clip);
  void SetVolumeToAllSources(float volume);
  void SetVoiceParent(engine::Transform* parent);
  void SetVoiceToDefaultParent();

  void OnDestroy() override;
};
