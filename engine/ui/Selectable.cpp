/*
 * Turns pointer events into press, click, toggle and slide behaviour, and keeps a target graphic
 * tinted to match the widget's state. The base widget owns the pressed flag and calls the Pressed
 * and Released hooks, which the button forwards to its events. Toggles in a group reach each other
 * through the group, which turns the others off when one comes on. A slider keeps its value within
 * its limits and shows it by moving anchors, and pointer positions are mapped back over the same
 * area.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

// A colour missing from the object keeps the value already in c; anything but an object throws.
void FieldIO<ColorBlock>::Read(const Json& j, ColorBlock& c, LoadContext& ctx) {
  if (!j.is_object()) throw std::invalid_argument("colors is an object {normalColor, pressedColor, disabledColor}");
  if (j.contains("normalColor")) FieldIO<Color>::Read(j["normalColor"], c.normalColor, ctx);
  if (j.contains("pressedColor")) FieldIO<Color>::Read(j["pressedColor"], c.pressedColor, ctx);
  if (j.contains("disabledColor")) FieldIO<Color>::Read(j["disabledColor"], c.disabledColor, ctx);
}

ENGINE_COMPONENT(engine::Selectable) {
  FIELD(interactable);
  FIELD(targetGraphic);
  FIELD(colors);
  FIELD(tintTarget);
}

ENGINE_COMPONENT(engine::Button) {
  BASE(engine::Selectable);
  FIELD(onClick);
  FIELD(onPress);
  FIELD(onRelease);
  METHOD(Click);
}

ENGINE_COMPONENT(engine::Toggle) {
  BASE(engine::Selectable);
  FIELD(graphic);
  FIELD(group);
  FIELD(onValueChanged);
  // Bound straight to the member, so a value stored here skips Set; Awake then applies it to the
  // graphic and Start tells the group.
  r.Field("isOn", &Toggle::isOn_);
}
UI_METHOD(engine::Toggle, SetIsOn);

ENGINE_COMPONENT(engine::ToggleGroup) { FIELD(allowSwitchOff); }

ENGINE_COMPONENT(engine::Slider) {
  BASE(engine::Selectable);
  FIELD(fillRect);
  FIELD(handleRect);
  FIELD(direction);
  FIELD(wholeNumbers);
  FIELD(onValueChanged);
  r.Field("minValue", &Slider::minValue_);
  r.Field("maxValue", &Slider::maxValue_);
  r.Field("value", &Slider::value_);
}
UI_METHOD(engine::Slider, SetValue);

// ---------------------------------------------------------------- selectable

void Selectable::Awake() {
  EnsureRectTransform(gameObject());
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
  UpdateTint();
}

void Selectable::OnEnable() { UpdateTint(); }

void Selectable::OnDisable() {
  // Ends a press cut short by disabling, so Pressed is still paired with Released. The flag is
  // cleared first, and a later pointer-up then does nothing.
  if (pressed_) {
    pressed_ = false;
    Released();
  }
  if (UISystem* ui = World::Current()->FindSystem<UISystem>(); ui && ui->currentSelected() == gameObject())
    ui->SetSelectedGameObject(nullptr);
  UpdateTint();
}

// Canvas groups can change whether the widget is interactable without a call to it, so the tint is
// worked out again here.
void Selectable::LateUpdate() { UpdateTint(); }

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

void Selectable::SetInteractable(bool value) {
  interactable = value;
  // Tests the combined state, not value: passing true while a group blocks interaction still ends
  // a press.
  if (!IsInteractable() && pressed_) {
    pressed_ = false;
    Released();
  }
  UpdateTint();
}

bool Selectable::isSelected() const {
  UISystem* ui = World::Current()->FindSystem<UISystem>();
  return ui && ui->currentSelected() == gameObject();
}

void Selectable::UpdateTint() {
  Graphic* g = targetGraphic.get();
  if (!g || !tintTarget) return;
  // Disabled wins over pressed.
  if (!IsInteractable()) g->tint = colors.disabledColor;
  else if (pressed_) g->tint = colors.pressedColor;
  else g->tint = colors.normalColor;
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  UISystem::Get().SetSelectedGameObject(gameObject());
  pressed_ = true;
  UpdateTint();
  Pressed();
}

void Selectable::OnPointerUp(PointerEventData&) {
  // Needs an accepted press but does not ask IsInteractable, so a press still gets its release if
  // a group blocked the widget meanwhile.
  if (!pressed_) return;
  pressed_ = false;
  UpdateTint();
  Released();
}

// ---------------------------------------------------------------- button

void Button::Pressed() { onPress.Invoke(); }
void Button::Released() { onRelease.Invoke(); }

void Button::OnPointerClick(PointerEventData&) { Click(); }

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Invoke();
  anyClicked.Invoke();
}

// ---------------------------------------------------------------- toggle

void Toggle::Awake() {
  Selectable::Awake();
  if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::Start() {
  if (ToggleGroup* g = group.get()) {
    g->Register(this);
    // If two toggles of a group begin on, the one whose Start runs later stays on and the earlier
    // is turned off, raising its event.
    if (isOn_) g->NotifyToggleOn(this);
  }
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group.get()) g->Unregister(this);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// The notify flag covers this toggle's own event only; toggles the group turns off still raise
// theirs, and do so before this one reports on.
void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  // A group that keeps one toggle on turns this one off only when another comes on.
  if (ToggleGroup* g = group.get(); g && !on && !g->allowSwitchOff) return;
  isOn_ = on;
  if (Graphic* gr = graphic.get()) gr->SetEnabled(on);
  if (on) {
    if (ToggleGroup* g = group.get()) g->NotifyToggleOn(this);
  }
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  SetIsOn(!isOn_);
  anyClicked.Invoke();
}

void ToggleGroup::Register(Toggle* toggle) {
  std::erase_if(toggles_, [](const Ref<Toggle>& t) { return !t; });
  for (auto& t : toggles_) {
    if (t.get() == toggle) return;
  }
  toggles_.emplace_back(toggle);
}

void ToggleGroup::Unregister(Toggle* toggle) {
  std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
  // Iterates a copy because listeners may register or unregister toggles. Writes isOn_ directly,
  // since Set would refuse to turn one off when allowSwitchOff is false.
  auto list = toggles_;
  for (auto& t : list) {
    if (t && t.get() != toggle && t->isOn()) {
      t->isOn_ = false;
      if (Graphic* gr = t->graphic.get()) gr->SetEnabled(false);
      t->onValueChanged.Invoke(false);
    }
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& t : toggles_) {
    if (t && t->isOn()) return true;
  }
  return false;
}

// Ignores allowSwitchOff, so even a group that forbids switching off can end with none on.
void ToggleGroup::SetAllTogglesOff() {
  auto list = toggles_;
  for (auto& t : list) {
    if (t && t->isOn()) {
      t->isOn_ = false;
      if (Graphic* gr = t->graphic.get()) gr->SetEnabled(false);
      t->onValueChanged.Invoke(false);
    }
  }
}

// ---------------------------------------------------------------- slider

void Slider::Awake() {
  Selectable::Awake();
  if (maxValue_ < minValue_) std::swap(minValue_, maxValue_);
  value_ = Clamp(value_);
  UpdateVisuals();
}

float Slider::Clamp(float v) const {
  // NaN would pass through std::clamp unchanged.
  if (std::isnan(v)) v = minValue_;
  // The limits are ordered here because the setters may leave them crossed; only Awake swaps them.
  v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  float c = Clamp(v);
  if (c == value_) {
    // The same value can sit elsewhere once a limit moves: 5 in 0..10 is at 0.5, but in 0..20 at
    // 0.25.
    UpdateVisuals();
    return;
  }
  value_ = c;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  if (maxValue_ == minValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) {
  if (std::isnan(n)) n = 0;
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(n, 0.f, 1.f));
}

void Slider::SetMinValue(float v) {
  minValue_ = v;
  // Clamps the value again, raising the event if it moves: a value of 2 becomes 5 when the minimum
  // rises to 5.
  Set(value_, true);
}

void Slider::SetMaxValue(float v) {
  maxValue_ = v;
  Set(value_, true);
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  if (RectTransform* f = fillRect.get()) {
    Vector2 amin{0, 0}, amax{1, 1};
    // At n = 0.25 the fill spans 0 to 0.25 of its parent, or 0.75 to 1 when reversed.
    if (reverse) amin[axis] = 1 - n;
    else amax[axis] = n;
    f->anchorMin = amin;
    f->anchorMax = amax;
  }
  if (RectTransform* h = handleRect.get()) {
    Vector2 amin{0, 0}, amax{1, 1};
    // Equal anchors on the sliding axis make the handle a point that travels, while it stretches
    // across the other axis.
    amin[axis] = amax[axis] = reverse ? 1 - n : n;
    h->anchorMin = amin;
    h->anchorMax = amax;
  }
}

void Slider::SetFromPointer(const PointerEventData& data) {
  RectTransform* area = nullptr;
  // Handle and fill anchors are fractions of their parent, so the pointer is measured against that
  // parent to land where the visuals will.
  if (RectTransform* h = handleRect.get()) area = h->parentRect();
  if (!area) {
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
  }
  if (!area) area = GetComponent<RectTransform>();
  if (!area) return;
  Rect r = area->rect();
  Vector2 local = area->ScreenToLocal(data.position);
  int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
  float size = r.size()[axis];
  if (size <= 0) return;
  // With a 200-wide area pivoted at its centre, r starts at -100, so local 50 gives 150 / 200 =
  // 0.75, or 0.25 for right-to-left.
  float n = std::clamp((local[axis] - r.min()[axis]) / size, 0.f, 1.f);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
  Selectable::OnPointerDown(data);
  // Asked again because listeners run by the press may have disabled the slider.
  if (IsInteractable()) SetFromPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
  if (IsInteractable()) SetFromPointer(data);
}

}  // namespace engine
