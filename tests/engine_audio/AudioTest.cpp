/*
 * Checks playback and mixing by stepping the world frame by frame and reading the peak of the
 * block just mixed. Most clips hold a constant level, so an expected peak is simple arithmetic on
 * levels, volumes and gains. At 48,000 samples a second a step of 1/60 s mixes 800 samples, and
 * clip lengths are chosen to end after a known number of steps. A changed volume or parameter
 * shows in the measured level after the next Step, so tests step before they measure. The fixture
 * resets the shared audio state around each test and writes the mixer and the clip that tests load
 * by path.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A constant level: a square wave that never turns, no envelope.
std::shared_ptr<AudioClip> Flat(float level, float seconds) {
  // At frequency 0 the wave stays on its first half, so each sample equals the level. A length of
  // 0.05 s is 2400 samples, or three steps.
  AudioClip::Tone t;
  t.wave = "square";
  t.frequency = 0;
  t.duration = seconds;
  t.volume = level;
  t.attack = t.release = 0;
  return AudioClip::Generate("flat", t);
}

// Music feeds Sounds, which feeds Master, while Voice goes to Master directly. MusicSoundVolume
// drives Sounds, not Music, so the level measured at Music does not change with it.
const char* kMixer = R"({
  "groups": [{"name": "Master"}, {"name": "Sounds", "parent": "Master"},
             {"name": "Music", "parent": "Sounds"}, {"name": "Voice", "parent": "Master", "volume": -6}],
  "defaultGroup": "Music",
  "parameters": [{"name": "MusicSoundVolume", "group": "Sounds", "value": 0},
                 {"name": "VoiceChatVolume", "group": "Voice"}]
})";

class AudioTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // The default mixer is set through a static call and does not belong to the test's world, so
    // audio is reset both before and after each test.
    Audio::Reset();
    UseTestAssets();
    WriteAsset("audio/TestMixer.json", kMixer);
    WriteAsset("sounds/flat.json",
               R"({"wave": "square", "frequency": 0, "duration": 0.1, "volume": 0.5, "attack": 0, "release": 0})");
  }
  void TearDown() override {
    Audio::Reset();
    TestWorld::TearDown();
  }

  AudioSource* MakeSource(std::shared_ptr<AudioClip> clip, std::string group = "") {
    auto* s = world->CreateGameObject("speaker")->AddComponent<AudioSource>();
    // Turned off before any step, so that playback starts when a test calls Play and step counts
    // begin there.
    s->playOnAwake = false;
    s->clip = std::move(clip);
    s->outputGroup = std::move(group);
    return s;
  }
  AudioSystem& audio() { return world->System<AudioSystem>(); }
  float Peak() { return audio().OutputLevel().peak; }
};

TEST_F(AudioTest, MixerDecibelsScaleTheSignalThroughTheGroupTree) {
  auto mixer = AudioMixer::Load("TestMixer");
  ASSERT_TRUE(mixer);
  Audio::SetDefaultMixer(mixer);
  AudioSource* music = MakeSource(Flat(0.5f, 10), "Music");
  music->Play();

  struct Case {
    float dB;
    float gain;
  };
  // Gain is 10^(dB/20): -20 dB gives 0.1, and 6.0206 dB gives 2, which lifts the 0.5 clip to a
  // peak of 1.
  for (Case c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-20, 0.1f}, Case{-138.16f, 1.2359e-7f}, Case{6.0206f, 2}}) {
    SCOPED_TRACE(c.dB);
    ASSERT_TRUE(mixer->SetFloat("MusicSoundVolume", c.dB));
    float back = 0;
    ASSERT_TRUE(mixer->GetFloat("MusicSoundVolume", back));
    EXPECT_FLOAT_EQ(back, c.dB);
    world->Step(1.f / 60);
    // The tolerance scales with the expected value. A fixed 1e-4 would accept silence at -138.16
    // dB, where the peak is about 6e-8.
    EXPECT_NEAR(Peak(), 0.5f * c.gain, 0.5f * c.gain * 1e-4f);
    EXPECT_NEAR(mixer->Level("Sounds").peak, 0.5f * c.gain, 0.5f * c.gain * 1e-4f);
    EXPECT_NEAR(mixer->Level("Music").peak, 0.5f, 1e-6f);  // before the parent's fader
  }

  // The other parameter drives only its own branch.
  mixer->SetFloat("MusicSoundVolume", 0);
  AudioSource* voice = MakeSource(Flat(0.25f, 10), "Voice");
  voice->Play();
  // The parameter replaces the group's own -6 dB: 0.25 * 0.5 = 0.125. Were the two added, the peak
  // would be about 0.063. With the music's 0.5 the output is 0.625.
  mixer->SetFloat("VoiceChatVolume", -6.0206f);
  world->Step(1.f / 60);
  EXPECT_NEAR(mixer->Level("Voice").peak, 0.125f, 1e-4f);
  EXPECT_NEAR(Peak(), 0.625f, 1e-4f);

  // A source naming no group feeds the mixer's default group.
  voice->Stop();
  music->Stop();
  AudioSource* plain = MakeSource(Flat(0.5f, 10));
  plain->Play();
  // Only a source routed through Sounds is cut by this: 0.5 * 0.1 = 0.05. That proves the unnamed
  // group became Music.
  mixer->SetFloat("MusicSoundVolume", -20);
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.05f, 1e-5f);
  EXPECT_NEAR(mixer->Level("Music").peak, 0.5f, 1e-6f);

  float unused = 0;
  EXPECT_FALSE(mixer->SetFloat("NoSuchVolume", 0));
  EXPECT_FALSE(mixer->GetFloat("NoSuchVolume", unused));
  // NaN is refused even though the parameter exists.
  EXPECT_FALSE(mixer->SetFloat("MusicSoundVolume", std::nanf("")));
}

TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheClip) {
  auto shot = Flat(0.25f, 0.1f);  // 6 frames of 1/60 s
  AudioSource* s = MakeSource(Flat(0.1f, 10));
  s->Play();
  s->PlayOneShot(shot, 1);
  world->Step(1.f / 60);
  // The second argument scales the shot, so this one adds 0.25 * 2 = 0.5. It starts one step after
  // the first: the first covers steps 1 to 6, this one steps 2 to 7.
  s->PlayOneShot(shot, 2);
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.1f + 0.25f + 0.5f, 1e-5f);
  EXPECT_EQ(s->oneShotCount(), 2u);

  world->StepFrames(4);  // the first shot has ended, the second has one frame left
  EXPECT_EQ(s->oneShotCount(), 1u);
  // Step 7 mixes the shot's last 800 samples and then drops it, so the peak still includes its 0.5
  // while the count is already 0.
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.6f, 1e-5f);
  EXPECT_EQ(s->oneShotCount(), 0u);
  EXPECT_TRUE(s->isPlaying());  // the clip still plays

  s->PlayOneShot(nullptr, 1);
  EXPECT_TRUE(log->Contains("PlayOneShot was called with a null AudioClip", LogLevel::Warning));
}

TEST_F(AudioTest, MuteKeepsTheClipMovingSilently) {
  AudioSource* s = MakeSource(Flat(0.5f, 0.1f));
  s->mute = true;
  s->Play();
  // The clip lasts six steps. Three pass muted, one is heard and two more end it, so muted time
  // counts as played time.
  world->StepFrames(3);
  EXPECT_EQ(Peak(), 0.f);
  EXPECT_TRUE(s->isPlaying());
  s->mute = false;
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.5f, 1e-6f);
  world->StepFrames(2);
  EXPECT_FALSE(s->isPlaying());
  world->Step(1.f / 60);
  EXPECT_EQ(Peak(), 0.f);
}

TEST_F(AudioTest, ListenerVolumeAndPauseActOnEverything) {
  AudioSource* s = MakeSource(Flat(0.5f, 1));
  s->Play();
  // The volume is held between 0 and 1: 3 sounds like 1, and -1 like 0.
  for (auto [volume, peak] : {std::pair{1.f, 0.5f}, {0.5f, 0.25f}, {0.f, 0.f}, {3.f, 0.5f}, {-1.f, 0.f}}) {
    AudioListener::volume = volume;
    world->Step(1.f / 60);
    EXPECT_NEAR(Peak(), peak, 1e-6f) << volume;
  }
  AudioListener::volume = 1;
  float before = s->time();
  AudioListener::pause = true;
  world->StepFrames(3);
  EXPECT_EQ(Peak(), 0.f);
  EXPECT_FLOAT_EQ(s->time(), before);
  AudioListener::pause = false;
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.5f, 1e-6f);
  EXPECT_GT(s->time(), before);
}

TEST_F(AudioTest, LoopPlaysOnAndStopSilences) {
  AudioSource* s = MakeSource(Flat(0.5f, 0.05f));  // 3 frames long
  s->loop = true;
  s->Play();
  // Ten steps run past the end of the three-step clip three times, and the level must still be
  // full in the tenth.
  world->StepFrames(10);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(Peak(), 0.5f, 1e-6f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  world->Step(1.f / 60);
  EXPECT_EQ(Peak(), 0.f);

  s->loop = false;
  s->Play();
  world->StepFrames(3);
  EXPECT_FALSE(s->isPlaying());

  // Pause holds the place; Play starts over.
  s->clip = Flat(0.5f, 1);
  s->Play();
  world->StepFrames(2);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  world->StepFrames(2);
  EXPECT_EQ(Peak(), 0.f);
  // Two steps played and two paused leave the time at 2/60 s, so the next step after UnPause
  // reaches 3/60 s.
  EXPECT_NEAR(s->time(), 2.f / 60, 1e-4f);
  s->UnPause();
  world->Step(1.f / 60);
  EXPECT_NEAR(s->time(), 3.f / 60, 1e-4f);
  s->Play();
  EXPECT_EQ(s->time(), 0.f);
}

TEST_F(AudioTest, DisabledSourcesNeitherPlayNorSound) {
  AudioSource* s = MakeSource(Flat(0.5f, 1));
  s->Play();
  world->Step(1.f / 60);
  // Deactivating the object stops the source at once, before any step.
  s->gameObject()->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
  world->Step(1.f / 60);
  EXPECT_EQ(Peak(), 0.f);
  s->Play();
  EXPECT_TRUE(log->Contains("Can not play a disabled audio source", LogLevel::Warning));
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, TemplatesNameClipsMixersAndGroupsByPath) {
  auto objects = Spawn(R"([{"name": "Enemy", "components": [
      {"type": "AudioSource", "clip": "flat", "mixer": "TestMixer", "outputGroup": "Music", "loop": true},
      {"type": "AudioListener"}]}])");
  ASSERT_EQ(objects.size(), 1u);
  auto* s = objects[0]->GetComponent<AudioSource>();
  ASSERT_TRUE(s && s->clip && s->mixer);
  EXPECT_EQ(s->clip->samples(), 4800u);
  EXPECT_EQ(s->clip, AudioClip::Load("flat"));     // one clip per path
  EXPECT_EQ(s->mixer, AudioMixer::Load("TestMixer"));
  world->Step(1.f / 60);
  EXPECT_TRUE(s->isPlaying());  // playOnAwake
  // The source and Load share one mixer object, so a change made through either is heard: 0.5 *
  // 0.5 = 0.25.
  s->mixer->SetFloat("MusicSoundVolume", -6.0206f);
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.25f, 1e-4f);

  // Lists of clips read through the generic list form.
  std::vector<std::shared_ptr<AudioClip>> clips;
  LoadContext ctx("test");
  FieldIO<std::vector<std::shared_ptr<AudioClip>>>::Read(Json::parse(R"(["flat", "flat"])"), clips, ctx);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_TRUE(clips[0] && clips[0] == clips[1]);
}

TEST_F(AudioTest, BadSoundAndMixerFilesAreReportedNotUsed) {
  WriteAsset("sounds/broken.json", "{not json");
  WriteAsset("sounds/odd.json", R"({"wave": "organ", "duration": 0.1})");
  // The description is well formed, but 1e9 s would need 4.8e13 samples, so the length itself is
  // refused.
  WriteAsset("sounds/long.json", R"({"wave": "sine", "duration": 1e9})");
  WriteAsset("audio/Orphan.json", R"({"groups": [{"name": "Music", "parent": "Master"}]})");
  EXPECT_FALSE(AudioClip::Load("broken"));
  EXPECT_FALSE(AudioClip::Load("odd"));
  EXPECT_FALSE(AudioClip::Load("long"));
  EXPECT_FALSE(AudioClip::Load("missing"));
  EXPECT_FALSE(AudioClip::Load("../settings"));
  EXPECT_FALSE(AudioMixer::Load("Orphan"));
  EXPECT_TRUE(log->Contains("unknown wave 'organ'", LogLevel::Error));
  EXPECT_TRUE(log->Contains("Refused sound path '../settings'", LogLevel::Error));
  EXPECT_TRUE(log->Contains("unknown parent 'Master'", LogLevel::Error));

  // A source naming a group its mixer lacks plays straight to the output.
  Audio::SetDefaultMixer(AudioMixer::Load("TestMixer"));
  AudioSource* s = MakeSource(Flat(0.5f, 1), "Nowhere");
  s->Play();
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.5f, 1e-6f);
  EXPECT_EQ(log->Count("has no group 'Nowhere'"), 1);
}

TEST_F(AudioTest, GeneratedTonesHaveTheirLengthLevelAndSequence) {
  auto sine = AudioClip::FromDescription("beep", Json::parse(R"({"wave": "sine", "frequency": 1000, "duration": 0.2,
      "volume": 0.8, "attack": 0, "release": 0})"), nullptr);
  ASSERT_TRUE(sine);
  EXPECT_EQ(sine->samples(), 9600u);
  EXPECT_FLOAT_EQ(sine->length(), 0.2f);
  float peak = 0;
  for (float v : sine->data()) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.8f, 1e-3f);

  auto melody = AudioClip::FromDescription("tune", Json::parse(R"({"notes": [
      {"wave": "triangle", "frequency": 220, "duration": 0.1}, {"wave": "silence", "duration": 0.05},
      {"wave": "noise", "duration": 0.1, "seed": 7}]})"), nullptr);
  ASSERT_TRUE(melody);
  // 4800 + 2400 + 4800 samples: the silence starts at 4800 and the noise at 7200.
  EXPECT_EQ(melody->samples(), 12000u);
  EXPECT_EQ(melody->data()[4800 + 100], 0.f);
  auto again = AudioClip::FromDescription("tune", Json::parse(R"({"notes": [{"wave": "noise", "duration": 0.1, "seed": 7}]})"), nullptr);
  // Sample 500 of the lone burst matches sample 500 of the burst inside the tune, so noise depends
  // on its seed and not on where the note stands.
  EXPECT_EQ(again->data()[500], melody->data()[7200 + 500]);  // the same burst for the same seed
}

TEST_F(AudioTest, ClipsSynthesisedOnFirstUseMatchTheToneByTone) {
  const Json tune = Json::parse(R"({"notes": [
      {"wave": "sine", "frequency": 440, "frequencyEnd": 880, "duration": 0.05, "decay": 3},
      {"wave": "square", "frequency": 220, "duration": 0.02}, {"wave": "saw", "duration": 0.03, "attack": 0.01},
      {"wave": "noise", "duration": 0.02, "seed": 3}, {"wave": "silence", "duration": 0.01}]})");
  std::vector<float> expected;
  for (const Json& note : tune["notes"]) {
    AudioClip::Tone t;
    t.wave = note["wave"].get<std::string>();
    t.frequency = note.value("frequency", t.frequency);
    t.frequencyEnd = note.value("frequencyEnd", t.frequencyEnd);
    t.duration = note.value("duration", t.duration);
    t.attack = note.value("attack", t.attack);
    t.decay = note.value("decay", t.decay);
    t.seed = note.value("seed", t.seed);
    // Render appends to the vector, so the notes line up end to end. Keys a note leaves out keep
    // Tone's defaults.
    ASSERT_TRUE(AudioClip::Render(t, expected));
  }
  auto clip = AudioClip::FromDescription("tune", tune, nullptr);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), expected.size());  // known before any synthesis
  EXPECT_FLOAT_EQ(clip->length(), 0.13f);

  // Played, the tune is made as far as each block needs, and sounds the same.
  AudioSource* s = MakeSource(clip);
  s->Play();
  for (size_t start = 0; start < expected.size(); start += 800) {
    world->Step(1.f / 60);
    std::vector<float> block = audio().lastBlock();
    // The tune is 6240 samples, seven blocks of 800 and one of 640. The last block is cut to 640
    // because the rest of it lies past the end.
    block.resize(std::min<size_t>(800, expected.size() - start));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin() + static_cast<std::ptrdiff_t>(start)))
        << "block from " << start;
  }
  EXPECT_EQ(clip->data(), expected);

  // A bad note anywhere refuses the whole clip, with the first fault found.
  std::string error;
  // The second and third notes are both bad; the error must name the earlier one.
  EXPECT_FALSE(AudioClip::FromDescription("bad", Json::parse(R"({"notes": [{"wave": "sine"},
      {"wave": "organ"}, {"duration": "long"}]})"), &error));
  EXPECT_EQ(error, "unknown wave 'organ'");
}

TEST_F(AudioTest, WithoutMixingTheSourcesMoveOnExactlyAsTheyWould) {
  struct Seen {
    float time;
    bool playing;
    size_t shots, queued;
    bool operator==(const Seen&) const = default;
  };
  // Over eight steps the loop wraps, the 0.07 s clip ends partway through step 5, the shot partway
  // through step 2 and the 2000 pushed samples partway through step 3. Both runs must record equal
  // values after each step, times included.
  auto run = [&](bool mix) {
    Audio::SetMixWithoutDevice(mix);
    AudioSource* looping = MakeSource(Flat(0.5f, 0.05f));
    looping->loop = true;
    looping->Play();
    AudioSource* once = MakeSource(Flat(0.5f, 0.07f));
    once->Play();
    once->PlayOneShot(Flat(0.2f, 0.03f));
    std::vector<float> voice(2000, 0.1f);
    once->PushSamples(voice.data(), voice.size());
    AudioSource* paused = MakeSource(Flat(0.5f, 1));
    paused->Play();
    std::vector<Seen> seen;
    for (int frame = 0; frame < 8; ++frame) {
      if (frame == 2) paused->Pause();
      if (frame == 5) paused->UnPause();
      world->Step(1.f / 60);
      for (AudioSource* s : {looping, once, paused})
        seen.push_back({s->time(), s->isPlaying(), s->oneShotCount(), s->queuedSamples()});
    }
    // Removing the sources and stepping once leaves the second run nothing from the first.
    for (AudioSource* s : {looping, once, paused}) world->Destroy(s->gameObject());
    world->Step(1.f / 60);
    return seen;
  };
  std::vector<Seen> mixed = run(true);
  std::vector<Seen> unmixed = run(false);
  EXPECT_TRUE(mixed == unmixed);
  EXPECT_EQ(Peak(), 0.f);  // nothing was summed
  EXPECT_TRUE(audio().lastBlock().empty());
  Audio::SetMixWithoutDevice(true);
}

TEST_F(AudioTest, PushedSamplesPlayOnceAtTheSourceVolume) {
  AudioSource* s = MakeSource(nullptr);
  s->volume = 0.5f;
  std::vector<float> voice(1200, 0.8f);
  s->PushSamples(voice.data(), voice.size());
  world->Step(1.f / 60);
  EXPECT_NEAR(Peak(), 0.4f, 1e-6f);
  // One step takes 800 of the 1200 samples without Play being called. The next takes the last 400,
  // and the one after is silent.
  EXPECT_EQ(s->queuedSamples(), 400u);
  world->StepFrames(2);
  EXPECT_EQ(Peak(), 0.f);
  EXPECT_EQ(s->queuedSamples(), 0u);
}

}  // namespace

namespace {

TEST_F(AudioTest, DeviceOutputIsFedAheadRatherThanByFrameTime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!Audio::OpenDevice()) GTEST_SKIP() << "no SDL audio driver";
  EXPECT_TRUE(Audio::deviceOpen());
  AudioSource* s = MakeSource(Flat(0.5f, 1));
  s->Play();
  world->Step(1.f / 60);
  // At 48,000 samples a second 50 ms is 2400 samples, three times what a 1/60 s step mixes without
  // a device. The count is a running total, so the step after closing brings it to 3200.
  EXPECT_EQ(audio().framesMixed(), 2400u);  // 50 ms ahead of an empty device
  EXPECT_NEAR(Peak(), 0.5f, 1e-6f);
  Audio::CloseDevice();
  EXPECT_FALSE(Audio::deviceOpen());
  world->Step(1.f / 60);
  EXPECT_EQ(audio().framesMixed(), 3200u);  // back to the frame's own length
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
