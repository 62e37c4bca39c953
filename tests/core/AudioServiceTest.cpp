/*
 * Checks how slider values become mixer decibels, how the service writes them to the game mixer,
 * and that it copes without a mixer. The conversion is a static call and needs no fixture. The
 * other tests use a world with the game's assets and reset the shared audio state around
 * themselves, and one follows a slider value through to the output peak.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/AudioService.h"
#include "core/Services.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/support/TestWorld.h"

namespace {

class AudioServiceTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    engine::Audio::Reset();
    UseGameAssets();
  }
  void TearDown() override {
    Services::ResetAll();
    engine::Audio::Reset();
    TestWorld::TearDown();
  }
};

// The curve is 20 * ln(volume): 0.5 gives 20 * -0.693 = -13.86. Volumes below 0.001, negatives and
// NaN take the value at 0.001, since the logarithm has no finite result at zero.
TEST(AudioServiceVolume, SliderValuesBecomeDecibelsByTheNaturalLog) {
  struct Case {
    float volume;
    float dB;
  };
  for (Case c : {Case{1, 0}, Case{0.8f, -4.46f}, Case{0.5f, -13.86f}, Case{0.1f, -46.05f}, Case{0.001f, -138.16f},
                 Case{0.0005f, -138.16f}, Case{0, -138.16f}, Case{-2, -138.16f}, Case{std::nanf(""), -138.16f}}) {
    EXPECT_NEAR(AudioService::ConvertToMixerVolume(c.volume), c.dB, 0.005f) << c.volume;
  }
}

TEST_F(AudioServiceTest, TheTwoSlidersDriveTheGameMixersParameters) {
  auto mixer = engine::AudioMixer::Load("GameMixer");
  ASSERT_TRUE(mixer);
  AudioService service(mixer);
  service.SetMusicSoundsVolume(0.5f);
  service.SetVoiceChatVolume(0.1f);
  float music = 0, voice = 0;
  ASSERT_TRUE(mixer->GetFloat(AudioService::MusicSoundsVolumeParam, music));
  ASSERT_TRUE(mixer->GetFloat(AudioService::VoiceChatVolumeParam, voice));
  EXPECT_NEAR(music, -13.86f, 0.005f);
  EXPECT_NEAR(voice, -46.05f, 0.005f);

  // The music is heard at the parameter's gain (-13.86 dB is about 0.2); a
  // source naming only its group goes through the service's mixer.
  engine::AudioClip::Tone flat;
  flat.wave = "square";
  // A square wave at frequency 0, without attack or release, holds a constant level, so the peak
  // can be predicted: 0.8 * 0.2027 = 0.162.
  flat.frequency = 0;
  flat.duration = 1;
  flat.volume = 0.8f;
  flat.attack = flat.release = 0;
  auto* source = world->CreateGameObject("music")->AddComponent<engine::AudioSource>();
  source->outputGroup = "Music";
  source->clip = engine::AudioClip::Generate("flat", flat);
  source->Play();
  world->Step(1.f / 60);
  const float gain = engine::AudioMixer::DbToGain(-13.8629f);
  EXPECT_NEAR(gain, 0.2027f, 1e-4f);
  EXPECT_NEAR(world->System<engine::AudioSystem>().OutputLevel().peak, 0.8f * gain, 1e-5f);
}

TEST_F(AudioServiceTest, WithoutAMixerNothingBreaks) {
  AudioService service(nullptr);
  service.SetMusicSoundsVolume(0.3f);
  service.SetVoiceChatVolume(0.3f);
  service.Play(nullptr);
  // Three calls on a service without a mixer leave a single message.
  EXPECT_EQ(log->Count("AudioService has no audio mixer"), 1);
}

}  // namespace
