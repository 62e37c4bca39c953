#include "engine/ui/DesktopControls.h"

#include <algorithm>
#include <iterator>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Settings.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

ENGINE_COMPONENT(engine::KeyShortcut) {
  FIELD(action);
  FIELD(clickOnEmpty);
  FIELD(whileTyping);
}

ENGINE_COMPONENT(engine::MouseLook) {}

void KeyShortcut::OnEnable() { DesktopControls::Get().Add(this); }

void MouseLook::OnEnable() { DesktopControls::Get().Add(this); }

void MouseLook::OnDisable() {
  // The area the mouse was captured for is gone: the player gets the pointer back.
  Input::SetCursorLocked(false);
}

void MouseLook::OnPointerClick(PointerEventData& data) {
  if (data.pointerId == -1) Input::SetCursorLocked(true);
}

DesktopControls& DesktopControls::Get() { return World::Current()->System<DesktopControls>(); }

namespace {

std::string Trimmed(std::string_view text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

bool AnyDown(const std::vector<KeyCode>& keys) {
  return std::any_of(keys.begin(), keys.end(), [](KeyCode k) { return Input::GetKeyDown(k); });
}

bool AnyHeld(const std::vector<KeyCode>& keys) {
  return std::any_of(keys.begin(), keys.end(), [](KeyCode k) { return Input::GetKey(k); });
}

// A text field with the focus takes the keys for itself.
bool Typing() {
  GameObject* selected = UISystem::Get().currentSelected();
  auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
  return field && field->isFocused();
}

bool Usable(const Component* c) { return c && !c->IsDestroyRequested() && c->isActiveAndEnabled(); }

// What a finger at the middle of the widget would press: the widget itself
// (or a part of it), not something drawn over it, and only inside the screen.
bool Reachable(GameObject* widget) {
  auto* r = widget->GetComponent<RectTransform>();
  if (!r) return true;
  Vector2 c = r->ScreenCenter();
  if (c.x < 0 || c.y < 0 || c.x > static_cast<float>(Input::screenWidth()) ||
      c.y > static_cast<float>(Input::screenHeight()))
    return false;
  GameObject* hit = UISystem::Get().Raycast(c);
  return hit && (hit == widget || hit->transform()->IsChildOf(widget->transform()));
}

}  // namespace

std::vector<KeyCode> DesktopControls::KeysOf(std::string_view action) {
  std::string key = "keys." + std::string(action);
  std::vector<KeyCode> out;
  if (!Settings::Has(key)) return out;
  std::string list = Settings::GetString(key);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string name = Trimmed(std::string_view(list).substr(start, comma == std::string::npos ? std::string::npos
                                                                                                : comma - start));
    if (!name.empty()) {
      KeyCode code = KeyCodeFromName(name);
      if (code == KeyCode::None) {
        Log::Error("Key map: \"" + name + "\" in " + key + " is no key; it is left out");
      } else {
        out.push_back(code);
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

void DesktopControls::LoadKeys() {
  if (loaded_) return;
  loaded_ = true;
  keys_.up = KeysOf("moveUp");
  keys_.down = KeysOf("moveDown");
  keys_.left = KeysOf("moveLeft");
  keys_.right = KeysOf("moveRight");
  keys_.look = KeysOf("look");
  keys_.freeMouse = KeysOf("freeMouse");
}

void DesktopControls::Add(KeyShortcut* shortcut) {
  for (auto* list : {&shortcuts_, &arriving_}) {
    for (Shortcut& s : *list)
      if (s.component.get() == shortcut) {
        s.keys = KeysOf(shortcut->action);  // its action may have changed while it was off
        return;
      }
  }
  // A press being handled may show new shortcuts: they wait until the list is
  // walked. Pointer ids are never given twice, so no two presses share one.
  (handlingKeys_ ? arriving_ : shortcuts_).push_back({Ref<KeyShortcut>(shortcut), nextPointerId_--,
                                                      KeysOf(shortcut->action)});
}

void DesktopControls::Add(MouseLook* look) {
  for (auto& l : looks_)
    if (l.get() == look) return;
  looks_.emplace_back(look);
}

void DesktopControls::BeginFrame() {
  LoadKeys();
  bool typing = Typing();
  if (!typing && AnyDown(keys_.freeMouse)) Input::SetCursorLocked(false);
  RunLook(typing);
  // The widgets' handlers run inside (the interface catches what they throw).
  handlingKeys_ = true;
  for (Shortcut& s : shortcuts_) RunShortcut(s, typing);
  handlingKeys_ = false;
  // Shortcuts whose widget is gone leave the list (their press was lifted above).
  std::erase_if(shortcuts_, [](const Shortcut& s) { return !s.component && !s.pressed; });
  std::move(arriving_.begin(), arriving_.end(), std::back_inserter(shortcuts_));
  arriving_.clear();
  std::erase_if(looks_, [](const Ref<MouseLook>& l) { return !l; });
  lockedBefore_ = Input::cursorLocked();
}

void DesktopControls::Tap(Shortcut& s) {
  UISystem& ui = UISystem::Get();
  ui.PressWidget(s.pointerId, s.component->gameObject());
  ui.ReleaseWidgetPointer(s.pointerId);
}

void DesktopControls::RunShortcut(Shortcut& s, bool typing) {
  UISystem& ui = UISystem::Get();
  KeyShortcut* c = s.component.get();
  bool usable = Usable(c);
  if (usable && c->whileTyping) typing = false;
  if (s.pressed && (!usable || typing || !AnyHeld(s.keys))) {
    ui.ReleaseWidgetPointer(s.pointerId);
    s.pressed = false;
  }
  if (!usable) return;

  if (c->action == "move") {
    if (auto* stick = c->GetComponent<Joystick>()) {
      Vector2 dir{0, 0};
      if (!typing) {
        dir.x = (AnyHeld(keys_.right) ? 1.f : 0.f) - (AnyHeld(keys_.left) ? 1.f : 0.f);
        dir.y = (AnyHeld(keys_.up) ? 1.f : 0.f) - (AnyHeld(keys_.down) ? 1.f : 0.f);
      }
      stick->SetKeyDirection(dir);
    }
    return;
  }
  if (typing) return;
  if (!s.pressed && AnyDown(s.keys) && Reachable(c->gameObject())) {
    ui.PressWidget(s.pointerId, c->gameObject());
    s.pressed = true;
  }
  if (c->clickOnEmpty && Input::GetMouseButtonDown(0)) {
    // With the mouse captured (before this frame: the click that captures it is
    // no attack) every click is free; otherwise only one that met no widget.
    if (lockedBefore_ || !ui.Raycast(Input::mousePosition())) Tap(s);
  }
}

void DesktopControls::RunLook(bool typing) {
  UISystem& ui = UISystem::Get();
  MouseLook* zone = nullptr;
  for (auto& l : looks_)
    if (Usable(l.get())) zone = l.get();

  if (Input::cursorLocked()) {
    // Anything drawn over the area (a pause screen, a popup) gives the pointer back.
    GameObject* top = nullptr;
    if (zone) {
      auto* r = zone->GetComponent<RectTransform>();
      top = r ? ui.Raycast(r->ScreenCenter()) : nullptr;
    }
    bool covered = !top || (top != zone->gameObject() && !top->transform()->IsChildOf(zone->transform()));
    if (covered) Input::SetCursorLocked(false);
  }

  bool looking = zone && !typing && (Input::cursorLocked() || AnyHeld(keys_.look));
  if (dragging_ && (!looking || dragging_.get() != zone)) {
    ui.ReleaseWidgetPointer(kLookPointer);
    dragging_ = nullptr;
  }
  if (!looking) return;
  if (!dragging_) {
    ui.PressWidget(kLookPointer, zone->gameObject(), true);
    dragging_ = zone;
  }
  ui.DragWidgetPointer(kLookPointer, Input::mouseDelta());
}

}  // namespace engine
