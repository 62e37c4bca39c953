/*
 * While the popup is open, the sliders hold the working copy of the settings. Show(true) fills
 * them from the profile, UpdatePercents derives the labels and audio volumes from them, and
 * Show(false) copies them back before SaveAll. A missing slider or label is skipped, and without a
 * profile both loading and storing log an error and change nothing.
 */
#include "menus/SettingsView.h"

#include <cstdio>

#include <cmath>

#include "core/AudioService.h"
#include "core/Player.h"
#include "core/Services.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

ENGINE_COMPONENT(SettingsView) {
  BASE(UIPopups::FadePopupUI);
  FIELD(soundInput);
  FIELD(sensivityInput);
  FIELD(voiceChatInput);
  FIELD(microInput);
  FIELD(soundPercentText);
  FIELD(sensivityPercentText);
  FIELD(voiceChatPercentText);
  FIELD(microPercentText);
  METHOD(UpdatePercents);
}

namespace {
void SetSlider(const engine::Ref<engine::Slider>& slider, float value) {
  if (engine::Slider* s = slider.get()) s->SetValue(value);
}
// A missing slider keeps the stored value.
void ReadSlider(const engine::Ref<engine::Slider>& slider, float& value) {
  if (engine::Slider* s = slider.get()) value = s->value();
}
void SetLabel(const engine::Ref<engine::Text>& label, const engine::Ref<engine::Slider>& slider) {
  engine::Text* text = label.get();
  engine::Slider* s = slider.get();
  if (text && s) text->text = SettingsView::SliderLabel(s->value(), s->maxValue());
}
}  // namespace

std::string SettingsView::Percent(float value) {
  float percent = value * 100.0f;
  // std::round takes halves away from zero, so 12.5 becomes 13. The cast to an integer keeps
  // std::to_string from printing decimals.
  return std::to_string(static_cast<long long>(std::round(percent))) + "%";
}

std::string SettingsView::SliderLabel(float value, float maxValue) {
  // The slider's range decides the form, not its current value: 0.5 reads "50%" on a 0..1 slider
  // but "x0.5" on a 0..2 one.
  if (maxValue <= 1.0f) return Percent(value);
  // Two decimals at most, one at least: x1.0, x1.25, x2.0.
  char text[32];
  std::snprintf(text, sizeof text, "x%.2f", static_cast<double>(value));
  std::string out = text;
  // Two decimals are always printed, so dropping a single zero is enough: "x2.00" becomes "x2.0",
  // and "x1.25" stays.
  if (out.back() == '0') out.pop_back();
  return out;
}

void SettingsView::Show(bool show) {
  FadePopupUI::Show(show);
  if (show) {
    // The order matters: UpdatePercents needs the audio service to apply volumes, and needs the
    // sliders loaded to show and apply the saved values.
    audioService = Services::GetShared<AudioService>();
    LoadView();
    UpdatePercents();
  } else {
    StoreView();
  }
}

void SettingsView::LoadView() {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> Settings: no player profile to load");
    return;
  }
  const PlayerOnlineData& online = player->data.playerOnlineData;
  SetSlider(soundInput, online.SoundVolume);
  SetSlider(sensivityInput, online.LookSensivity);
  SetSlider(voiceChatInput, online.VoiceChatVolume);
  SetSlider(microInput, online.MicrophoneSensivity);
}

void SettingsView::StoreView() {
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> Settings: no player profile to store into");
    return;
  }
  PlayerOnlineData& online = player->data.playerOnlineData;
  ReadSlider(soundInput, online.SoundVolume);
  ReadSlider(sensivityInput, online.LookSensivity);
  ReadSlider(voiceChatInput, online.VoiceChatVolume);
  ReadSlider(microInput, online.MicrophoneSensivity);
  player->SaveAll();
}

void SettingsView::UpdatePercents() {
  // Labels need no audio service, so they are written before the early return below.
  SetLabel(soundPercentText, soundInput);
  SetLabel(sensivityPercentText, sensivityInput);
  SetLabel(voiceChatPercentText, voiceChatInput);
  SetLabel(microPercentText, microInput);
  AudioService* audio = audioService.get();
  if (!audio) return;  // the popup has not been opened yet
  if (engine::Slider* s = soundInput.get()) audio->SetMusicSoundsVolume(s->value());
  if (engine::Slider* s = voiceChatInput.get()) audio->SetVoiceChatVolume(s->value());
}
