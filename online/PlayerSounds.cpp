/*
 * Ties an avatar's audio sources and voice speaker to its player and network view. Init() must
 * come first: it finds the speaker's source, which the mute methods work on, and the view through
 * which emotion calls go out. Emotions are limited by a cooldown kept in nextTimeCanPlayEmotion.
 * The speaker can be hung under another transform, and OnDestroy() deals with one left without a
 * parent.
 */
#include "online/PlayerSounds.h"

#include "combat/PlayerController.h"
#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Rpc.h"
#include "netrelay/Voice.h"
#include "online/RoomManager.h"

ENGINE_COMPONENT(PlayerSounds) {
  FIELD(localAudioSource);
  FIELD(runAudioSource);
  FIELD(spatialAudioSource);
  FIELD(voiceSpeaker);
  FIELD(sqrSpeedToPlayRunSound);
  FIELD(runDefaultSound);
  FIELD(runOnWallSound);
  FIELD(runOnRopeSounds);
  FIELD(runInWaterSounds);
  FIELD(jumpInWaterSound);
  FIELD(jumpOutOfWaterSound);
  FIELD(landOnGroundSound);
  FIELD(jumpSounds);
  FIELD(hitSounds);
  FIELD(secondsDelayPlayEmotion);
  METHOD(PlayJump);
  METHOD(PlayLandOnGround);
  METHOD(PlayHit);
  METHOD(PlayJumpOutOfWater);
  METHOD(PlayFallInWater);
  METHOD(StopRun);
  METHOD(UpdateTimePlayedEmotion);
  METHOD(SetVoiceToDefaultParent);
}
NETRELAY_RPC(PlayerSounds, PlayEmotionSoundRPC);

void PlayerSounds::Init(PlayerController& player, INetworkView* view) {
  Player = &player;
  // Another kind of view gives null here, and emotion calls are then not sent.
  View = dynamic_cast<netrelay::NetworkView*>(view);
  if (player.IsMyPlayer()) {
    if (engine::AudioSource* spatial = spatialAudioSource.get()) spatial->priority = 0;
  } else if (engine::AudioSource* local = localAudioSource.get()) {
    // On other players' avatars the local source is switched off as a whole object, which is why
    // StopRun() checks that it is active.
    local->gameObject()->SetActive(false);
  }
  netrelay::VoiceSpeaker* speaker = voiceSpeaker.get();
  speakerAudioSource = speaker ? speaker->GetComponent<engine::AudioSource>() : nullptr;
}

bool PlayerSounds::IsSpeakerMuted() const {
  engine::AudioSource* source = speakerAudioSource.get();
  return !source || source->mute;
}

void PlayerSounds::MuteVoice(bool mute) {
  if (engine::AudioSource* source = speakerAudioSource.get()) source->mute = mute;
  // Raised on every call, even if the state did not change or no source exists.
  OnSetMuted.Invoke(mute);
}

bool PlayerSounds::CanPlayEmotion() const { return engine::Time::time() > nextTimeCanPlayEmotion; }

// A fraction, not clamped: with a delay of 4 s and the next emotion allowed at 12, time 11 gives
// 0.25 and time 13 gives -0.25.
float PlayerSounds::RemainTimeCantPlayEmotionInPercent() const {
  return (nextTimeCanPlayEmotion - engine::Time::time()) / secondsDelayPlayEmotion;
}

void PlayerSounds::UpdateTimePlayedEmotion() { nextTimeCanPlayEmotion = engine::Time::time() + secondsDelayPlayEmotion; }

void PlayerSounds::PlayEmotionSoundRPC(int32_t emotionId, int16_t viewId) {
  if (!RoomManager::InOnlineRoom()) {
    if (CanPlayEmotion()) UpdateTimePlayedEmotion();
    return;
  }
  // Checked before the cooldown, so a call from another client does not use it up.
  if (viewId >= 0) return;  // a received call: nothing plays
  if (!CanPlayEmotion()) return;
  UpdateTimePlayedEmotion();
  if (netrelay::NetworkView* view = View.get()) {
    // The own view id goes along, so the receivers see zero or more and stop above instead of
    // sending the call on.
    view->RPC("PlayEmotionSoundRPC", netrelay::RpcTarget::Others, emotionId, static_cast<int16_t>(view->ViewID()));
  }
}

engine::Routine PlayerSounds::PlayStepsAfterDelay(float delay, bool) { co_await engine::WaitForSeconds(delay); }

void PlayerSounds::StopRun() {
  if (!playingRunSound) return;
  playingRunSound = false;
  StopAllCoroutines();
  if (engine::AudioSource* run = runAudioSource.get()) run->Stop();
  engine::AudioSource* local = localAudioSource.get();
  if (local && local->isActiveAndEnabled()) local->Stop();
}

void PlayerSounds::PlaySpatialOneShot(const std::shared_ptr<engine::AudioClip>& clip) {
  engine::AudioSource* spatial = spatialAudioSource.get();
  if (clip && spatial) spatial->PlayOneShot(clip);
}

void PlayerSounds::SetVolumeToAllSources(float volume) {
  // The speaker's source is left out, so voice volume is unaffected.
  for (const auto* source : {&localAudioSource, &runAudioSource, &spatialAudioSource}) {
    if (engine::AudioSource* s = source->get()) s->volume = volume;
  }
}

void PlayerSounds::SetVoiceParent(engine::Transform* parent) {
  netrelay::VoiceSpeaker* speaker = voiceSpeaker.get();
  if (!speaker) return;
  speaker->transform()->SetParent(parent, true);
  speaker->transform()->localPosition = engine::Vector3(0);
}

void PlayerSounds::SetVoiceToDefaultParent() { SetVoiceParent(transform()); }

void PlayerSounds::OnDestroy() {
  netrelay::VoiceSpeaker* speaker = voiceSpeaker.get();
  // A speaker without a parent would outlive the avatar, so it is destroyed here; one under a
  // parent goes with that parent.
  if (speaker && !speaker->transform()->parent()) engine::Destroy(speaker->gameObject());
}
