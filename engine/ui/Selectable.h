#pragma once
// Interactive widgets: the selectable base (interactable, pressed state and the
// colour tint of its target graphic), buttons, toggles with their groups, and
// sliders. A widget reacts only while interactable: its own flag, every canvas
// group above it, and its object active and the component enabled.

#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Reflection.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;
class RectTransform;
class ToggleGroup;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

template <>
struct FieldIO<ColorBlock> {
  static void Read(const Json& j, ColorBlock& c, LoadContext& ctx);
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // tinted by the state; the graphic on the same object by default
  ColorBlock colors;
  bool tintTarget = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Raised after every click a button or a toggle reacts to (a pointer's, or
  // a button's click from code), once its own handlers have run: one answer
  // to every click of the game, such as a click sound.
  static inline Event<> anyClicked;

  bool IsInteractable() const;
  void SetInteractable(bool value);
  bool isPressed() const { return pressed_; }
  bool isSelected() const;

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnSelect() override {}
  void OnDeselect() override {}

 protected:
  virtual void Pressed() {}
  virtual void Released() {}
  void UpdateTint();
  bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  UIEvent<> onClick;
  UIEvent<> onPress;    // pointer down while interactable
  UIEvent<> onRelease;  // pointer up (or lost) after such a press

  void OnPointerClick(PointerEventData& data) override;
  // A click from code: onClick when interactable.
  void Click();

 protected:
  void Pressed() override;
  void Released() override;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // the check mark: enabled exactly while on
  Ref<ToggleGroup> group;
  UIEvent<bool> onValueChanged;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the state changes, also from code.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& data) override;

 private:
  template <class U>
  friend void Reflect(TypeBuilder<U>&);
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  bool isOn_ = false;
};

// At most one toggle of the group is on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  void Register(Toggle* toggle);
  void Unregister(Toggle* toggle);
  void NotifyToggleOn(Toggle* toggle);
  bool AnyTogglesOn() const;
  void SetAllTogglesOff();

 private:
  std::vector<Ref<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  Ref<RectTransform> fillRect;    // stretched from the start to the value
  Ref<RectTransform> handleRect;  // placed at the value
  SliderDirection direction = SliderDirection::LeftToRight;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  void Awake() override;

  float value() const { return value_; }
  // Clamped to the range (and rounded with wholeNumbers); raises onValueChanged on a change.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  // The value is clamped again to the new range (and notified when it moves).
  void SetMinValue(float v);
  void SetMaxValue(float v);

  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }

 private:
  template <class U>
  friend void Reflect(TypeBuilder<U>&);
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(const PointerEventData& data);
  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
};

}  // namespace engine
