#pragma once
// Turns SDL window events into the engine's input: mouse buttons and touches
// become pointers (mouse = pointer -1, touches = their finger index from 0),
// keys and mouse motion feed the axes. The one place where SDL events are read.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

union SDL_Event;

namespace engine::render {

struct PointerEvent {
  enum class Kind { Down, Move, Up };
  Kind kind = Kind::Down;
  int pointerId = -1;   // -1 the mouse, 0.. touches
  int button = 0;       // 0 left, 1 right, 2 middle (mouse only)
  Vector2 position{0};  // window pixels, origin bottom-left (y up), like the canvas
};

struct KeyEvent {
  int32_t code = 0;  // the SDL key code
  std::string key;   // lower-case names: "a", "space", "left shift", "escape", "up"...
  bool down = true;
  bool repeat = false;
};

// What the window hands its events to. The default does nothing, so a sink
// overrides only what it needs.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void OnPointer(const PointerEvent& event) {}
  virtual void OnKey(const KeyEvent& event) {}
  virtual void OnMouseMotion(const Vector2& deltaPixels) {}
  virtual void OnWheel(const Vector2& delta) {}
  virtual void OnTextInput(const std::string& utf8) {}
  virtual void OnFocus(bool focused) {}
};

struct WindowEventResult {
  bool quit = false;
  bool resized = false;
  bool exposed = false;  // the window's picture was lost (uncovered, shown again) and must be drawn anew
  bool handled = false;  // the event was input
  bool toggleFullscreen = false;  // F11 or Alt+Enter: the window's own keys, not the game's
};

// Translates SDL events for a window whose drawable is width x height pixels and
// whose window (mouse) coordinates are windowWidth x windowHeight. Keeps the
// numbers given to touch fingers while they are down.
class EventTranslator {
 public:
  void SetSizes(int width, int height, int windowWidth, int windowHeight);
  WindowEventResult Translate(const SDL_Event& event, InputSink& sink);
  int activeTouches() const;

 private:
  Vector2 FromWindow(float x, float y) const;
  Vector2 FromNormalized(float x, float y) const;
  int TouchIndex(int64_t finger, bool create);
  int width_ = 1, height_ = 1, windowWidth_ = 1, windowHeight_ = 1;
  int64_t fingers_[10] = {};
  bool fingerUsed_[10] = {};
};

// F11, or Enter with Alt held: the desktop's keys for fullscreen.
bool IsFullscreenKey(int32_t sdlKeycode, uint16_t modifiers);

// The engine's name of an SDL key code ("a", "space", "left shift"...).
std::string KeyName(int32_t sdlKeycode);

}  // namespace engine::render
