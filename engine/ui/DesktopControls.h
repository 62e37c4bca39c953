#pragma once
// Keyboard and mouse for on-screen controls made for fingers. Nothing here
// knows the game: the keys do what a finger on the widgets would do.
//
// - A widget names what it is with a KeyShortcut: "move" on a joystick (the
//   direction keys hold it), any other action on a button (its keys press the
//   button while they are held, as a finger would). Like a finger, a key
//   presses only a button that a finger at its middle would reach: one that a
//   popup or a panel covers is left alone, so the keys of a "back" button
//   close only the popup on top. A shortcut may also take a left click that
//   lands on no widget, or any left click while the mouse is captured.
// - MouseLook on a drag area (the look zone): while the look button is held,
//   or while the mouse is captured, the mouse's movement drags the area as a
//   finger would. A click on the area captures the mouse; the "freeMouse" keys,
//   the window losing the focus, or anything covering the area free it.
//
// The key map is one set of settings, "keys.<action>", each a comma-separated
// list of key names ("W, Up", "Space", "Mouse1"); the direction keys are
// "keys.moveUp", "keys.moveDown", "keys.moveLeft" and "keys.moveRight". Keys
// are ignored while a text field has the focus, but for a shortcut that asks
// for them (whileTyping: Escape closes the popup around a field).

#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/ui/EventData.h"

namespace engine {

class KeyShortcut : public Component {
 public:
  std::string action;         // its keys are the setting "keys.<action>"; "move" for a joystick
  bool clickOnEmpty = false;  // a left click on no widget (or with the mouse captured) taps it
  bool whileTyping = false;   // its keys act while a text field has the focus too

  void OnEnable() override;
};

class MouseLook : public Component, public IPointerClickHandler {
 public:
  void OnEnable() override;
  void OnDisable() override;
  // A click of the mouse (not a finger) captures it for looking around.
  void OnPointerClick(PointerEventData& data) override;
};

class DesktopControls : public EngineSystem {
 public:
  static DesktopControls& Get();  // of World::Current()

  // After the interface has handled this frame's pointers, before any Update.
  int Order() const override { return -400; }
  void BeginFrame() override;

  // The keys of an action in the settings; none when the setting is missing
  // (an unknown key name is logged once and skipped).
  static std::vector<KeyCode> KeysOf(std::string_view action);

  void Add(KeyShortcut* shortcut);
  void Add(MouseLook* look);

  static constexpr int kLookPointer = -100;      // the mouse dragging the look zone
  static constexpr int kFirstKeyPointer = -101;  // then a new one for every shortcut, downwards

 private:
  struct Shortcut {
    Ref<KeyShortcut> component;
    int pointerId;
    std::vector<KeyCode> keys;
    bool pressed = false;
  };
  struct Keys {
    std::vector<KeyCode> up, down, left, right, look, freeMouse;
  };
  void LoadKeys();
  void RunShortcut(Shortcut& s, bool typing);
  void RunLook(bool typing);
  void Tap(Shortcut& s);

  bool loaded_ = false;
  bool lockedBefore_ = false;  // the mouse was captured when the frame began
  Keys keys_;
  std::vector<Shortcut> shortcuts_;
  std::vector<Shortcut> arriving_;  // enabled while the keys were being handled
  bool handlingKeys_ = false;
  int nextPointerId_ = kFirstKeyPointer;
  std::vector<Ref<MouseLook>> looks_;
  Ref<MouseLook> dragging_;  // the look zone the mouse drags now
};

}  // namespace engine
