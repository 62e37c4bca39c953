#pragma once
// The settings popup: four sliders (sound volume, look sensitivity, voice
// chat volume, microphone sensitivity) with their percent labels. Opening it
// loads the saved values and applies the two volumes; moving a slider applies
// the volumes at once; a close request stores the four values and saves once.

#include <memory>

#include "engine/Object.h"
#include "ui_kit/FadePopupUI.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine
class AudioService;

class SettingsView : public UIPopups::FadePopupUI {
 public:
  engine::Ref<engine::Slider> soundInput;
  engine::Ref<engine::Slider> sensivityInput;
  engine::Ref<engine::Slider> voiceChatInput;
  engine::Ref<engine::Slider> microInput;
  engine::Ref<engine::Text> soundPercentText;
  engine::Ref<engine::Text> sensivityPercentText;
  engine::Ref<engine::Text> voiceChatPercentText;
  engine::Ref<engine::Text> microPercentText;
  // The registered audio service, taken each time the popup opens.
  std::shared_ptr<AudioService> audioService;

  void Show(bool show) override;
  // The sliders' change handler: the labels, then the two volumes.
  void UpdatePercents();

  // "{0:0}%" of value x 100: 0.8 gives "80%", 0.125 gives "13%".
  static std::string Percent(float value);
  // A slider's label: the percent of a 0..1 slider; a slider that reaches past
  // 1 (a sensitivity multiplier) shows the multiplier itself ("x1.0" at 1,
  // "x1.25", "x2.0" at 2), so its middle does not read as its end.
  static std::string SliderLabel(float value, float maxValue);

 private:
  void LoadView();
  void StoreView();
};
