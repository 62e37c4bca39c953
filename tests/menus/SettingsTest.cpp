// The settings popup and the game-sound switch: values loaded and shown,
// volumes applied to the mixer as the sliders move, stored when closing.
#include "core/AudioService.h"
#include "engine/audio/AudioMixer.h"
#include "engine/ui/Selectable.h"
#include "menus/SettingsManager.h"
#include "menus/SettingsView.h"
#include "tests/menus/MenuSceneWorld.h"

namespace {

// Joins the settings popup and the sound switch to a real mixer and a saved profile. SetUp builds
// the mixer and registers the audio service but spawns no menu, so that a test can first write the
// values the menu is to load. From there slider moves are followed to the labels and mixer
// parameters, and closing the popup to the saved file.
class SettingsTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    MenuSceneWorld::SetUp();
    mixer = std::make_shared<engine::AudioMixer>("TestMixer");
    // Master comes first because the other two groups name it as their parent.
    mixer->AddGroup("Master");
    mixer->AddGroup("Music", "Master");
    mixer->AddGroup("Voice", "Master");
    // Exposed under the service's own parameter names; Param can only read volumes that are
    // exposed like this.
    mixer->ExposeVolume(AudioService::MusicSoundsVolumeParam, "Music");
    mixer->ExposeVolume(AudioService::VoiceChatVolumeParam, "Voice");
    Services::Register(std::make_shared<AudioService>(mixer));
    profile->data.playerOnlineData.Nickname = "Neo";
  }
  // Fails the test if the mixer doesn't know the name, so the 0 returned then can't pass for a
  // real level.
  float Param(const char* name) const {
    float db = 0;
    EXPECT_TRUE(mixer->GetFloat(name, db));
    return db;
  }
  engine::Slider* SliderAt(const std::string& name) { return Get<engine::Slider>("Canvas/Settings/" + name); }

  std::shared_ptr<engine::AudioMixer> mixer;
};

TEST_F(SettingsTest, PercentLabelsRoundToWholeNumbers) {
  struct Case {
    float value;
    const char* text;
  };
  // Halves round up, so 0.125 is 12.5 and reads 13%, while 99.4 drops to 99%. Values above 1 are
  // not clamped: 1.5 reads 150%.
  for (Case c : {Case{0.8f, "80%"}, Case{0.125f, "13%"}, Case{1, "100%"}, Case{0, "0%"}, Case{0.994f, "99%"},
                 Case{1.5f, "150%"}})
    EXPECT_EQ(SettingsView::Percent(c.value), c.text) << c.value;
  // A multiplier slider (0..2) reads as the multiplier, so its middle is x1.0, not "100%".
  for (Case c : {Case{1, "x1.0"}, Case{2, "x2.0"}, Case{1.25f, "x1.25"}, Case{0, "x0.0"}})
    EXPECT_EQ(SettingsView::SliderLabel(c.value, 2), c.text) << c.value;
  // The slider's maximum picks the format: with 1 it is a percentage, with 2 a multiplier.
  EXPECT_EQ(SettingsView::SliderLabel(0.5f, 1), "50%");
}

TEST_F(SettingsTest, OpeningLoadsTheSavedValuesAndAppliesBothVolumes) {
  auto& online = profile->data.playerOnlineData;
  // Set before the menu is spawned, each to a different value, so that a slider wired to the wrong
  // setting shows up.
  online.SoundVolume = 0.5f;
  online.LookSensivity = 1.25f;
  online.VoiceChatVolume = 0.125f;
  online.MicrophoneSensivity = 2;
  SpawnMenu();
  world->StepFrames(30);
  MenuView::current->OpenSettings();
  EXPECT_FLOAT_EQ(SliderAt("Sound")->value(), 0.5f);
  EXPECT_FLOAT_EQ(SliderAt("Look")->value(), 1.25f);
  EXPECT_FLOAT_EQ(SliderAt("Voice")->value(), 0.125f);
  EXPECT_FLOAT_EQ(SliderAt("Micro")->value(), 2);
  EXPECT_EQ(TextAt("Canvas/Settings/SoundText"), "50%");
  EXPECT_EQ(TextAt("Canvas/Settings/LookText"), "x1.25");
  EXPECT_EQ(TextAt("Canvas/Settings/VoiceText"), "13%");
  EXPECT_EQ(TextAt("Canvas/Settings/MicroText"), "x2.0");
  // The mixer holds converted levels, not the slider's 0 to 1, so the expected value goes through
  // the same conversion.
  EXPECT_NEAR(Param("MusicSoundVolume"), AudioService::ConvertToMixerVolume(0.5f), 1e-4);
  EXPECT_NEAR(Param("VoiceChatVolume"), AudioService::ConvertToMixerVolume(0.125f), 1e-4);
}

TEST_F(SettingsTest, MovingASliderChangesTheMixAtOnceAndClosingStoresAllFour) {
  SpawnMenu();
  world->StepFrames(30);
  MenuView::current->OpenSettings();
  world->StepFrames(20);
  // The mixer and the label are checked without stepping a frame: the change must act within this
  // call.
  SliderAt("Sound")->SetValue(0.25f);
  EXPECT_NEAR(Param("MusicSoundVolume"), AudioService::ConvertToMixerVolume(0.25f), 1e-4);
  EXPECT_EQ(TextAt("Canvas/Settings/SoundText"), "25%");
  SliderAt("Voice")->SetValue(0.75f);
  SliderAt("Look")->SetValue(1.5f);
  SliderAt("Micro")->SetValue(0.5f);
  EXPECT_NEAR(Param("VoiceChatVolume"), AudioService::ConvertToMixerVolume(0.75f), 1e-4);
  // Nothing is stored while the popup is open.
  EXPECT_FLOAT_EQ(profile->data.playerOnlineData.SoundVolume, 0.8f);
  // Closing is what stores the values. The frames after it let the popup finish hiding before
  // IsShowing and the file are checked.
  Get<SettingsView>("Canvas/Settings")->Show(false);
  world->StepFrames(20);
  EXPECT_FALSE(Get<SettingsView>("Canvas/Settings")->IsShowing);
  Data saved = Saved();
  EXPECT_FLOAT_EQ(saved.playerOnlineData.SoundVolume, 0.25f);
  EXPECT_FLOAT_EQ(saved.playerOnlineData.VoiceChatVolume, 0.75f);
  EXPECT_FLOAT_EQ(saved.playerOnlineData.LookSensivity, 1.5f);
  EXPECT_FLOAT_EQ(saved.playerOnlineData.MicrophoneSensivity, 0.5f);
}

TEST_F(SettingsTest, TheSoundSwitchSilencesEverythingAndIsKeptForTheNextMenu) {
  // Used for both menus. It says isOn true, so an off switch the second time can only come from
  // the saved profile.
  const char* doc = R"([{"name": "Switch", "components": [{"type": "RectTransform"},
      {"type": "Toggle", "isOn": true, "onValueChanged": [{"target": "Switch", "type": "SettingsManager",
                                                           "method": "OnToggleValueChanged"}]},
      {"type": "SettingsManager", "soundToggle": "Switch"}]}])";
  Spawn(doc);
  world->Step(1.f / 60);
  EXPECT_EQ(engine::AudioListener::volume, 1);
  Get<engine::Toggle>("Switch")->SetIsOn(false);
  EXPECT_EQ(engine::AudioListener::volume, 0);
  // The switch saves as it is flipped, with no popup to close first.
  EXPECT_FALSE(Saved().playerData.gameSounds);

  // The next menu's switch shows off, and the listener stays silent.
  engine::Destroy(world->Find("Switch"));
  // The old switch is gone after this frame, before another with the same name is spawned.
  world->Step(1.f / 60);
  // The volume is static and would still be 0 from the first switch. Raised to 1, it can only be
  // silent again if the new switch applies the saved setting.
  engine::AudioListener::volume = 1;
  Spawn(doc);
  world->Step(1.f / 60);
  EXPECT_FALSE(Get<engine::Toggle>("Switch")->isOn());
  EXPECT_EQ(engine::AudioListener::volume, 0);
}

}  // namespace
