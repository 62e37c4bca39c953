/*
 * Translates SDL events one at a time: input goes to the sink, while quitting, resizing, redrawing
 * and the fullscreen toggle come back in the result for the caller to act on. Positions are scaled
 * with the sizes last given to SetSizes, so it has to be called again whenever the window or its
 * drawable changes. The finger table is the state that carries over from one event to the next.
 */
#include "engine/render/WindowInput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

namespace engine::render {

// Fixed names come first, so the keypad's Enter is "enter" and not SDL's "keypad enter". Other
// keys take SDL's own name in lower case, "A" becoming "a"; a key SDL has no name for gives an
// empty string.
std::string KeyName(int32_t code) {
  switch (code) {
    case SDLK_LSHIFT: return "left shift";
    case SDLK_RSHIFT: return "right shift";
    case SDLK_LCTRL: return "left ctrl";
    case SDLK_RCTRL: return "right ctrl";
    case SDLK_LALT: return "left alt";
    case SDLK_RALT: return "right alt";
    case SDLK_RETURN: return "return";
    case SDLK_KP_ENTER: return "enter";
    case SDLK_ESCAPE: return "escape";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_DELETE: return "delete";
    case SDLK_TAB: return "tab";
    case SDLK_SPACE: return "space";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_HOME: return "home";
    case SDLK_END: return "end";
    default: break;
  }
  std::string name = SDL_GetKeyName(code);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

bool IsFullscreenKey(int32_t sdlKeycode, uint16_t modifiers) {
  if (sdlKeycode == SDLK_F11) return true;
  // KMOD_ALT covers both Alt keys, and any other modifiers held at the same time are ignored.
  return (sdlKeycode == SDLK_RETURN || sdlKeycode == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

void EventTranslator::SetSizes(int width, int height, int windowWidth, int windowHeight) {
  // The window sizes are divisors in the conversions below, so a size of 0 is raised to 1.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  windowWidth_ = std::max(windowWidth, 1);
  windowHeight_ = std::max(windowHeight, 1);
}

// With a 2560 x 1440 drawable in a 1280 x 720 window, the mouse at (100, 50) scales to (200, 100)
// and flips to (200, 1340).
Vector2 EventTranslator::FromWindow(float x, float y) const {
  // Window coordinates (top-left, y down) to drawable pixels with y up.
  float px = x * static_cast<float>(width_) / static_cast<float>(windowWidth_);
  float py = y * static_cast<float>(height_) / static_cast<float>(windowHeight_);
  return {px, static_cast<float>(height_) - py};
}

// SDL gives touches as fractions of the window from its top-left corner, so the window size isn't
// needed: (0.25, 0.1) on a 1000 x 500 drawable becomes (250, 450).
Vector2 EventTranslator::FromNormalized(float x, float y) const {
  return {x * static_cast<float>(width_), (1.f - y) * static_cast<float>(height_)};
}

// Looks for the finger's existing slot first, then takes the lowest free one if create is set. A
// finger keeps its index until it lifts: if finger 0 lifts while 1 stays down, the next touch gets
// 0. Ids stay in fingers_ after a lift, so only fingerUsed_ tells whether a slot is taken.
int EventTranslator::TouchIndex(int64_t finger, bool create) {
  for (int i = 0; i < 10; ++i) {
    if (fingerUsed_[i] && fingers_[i] == finger) return i;
  }
  if (!create) return -1;
  for (int i = 0; i < 10; ++i) {
    if (!fingerUsed_[i]) {
      fingerUsed_[i] = true;
      fingers_[i] = finger;
      return i;
    }
  }
  return -1;  // more than ten fingers: the extra ones are ignored
}

int EventTranslator::activeTouches() const {
  return static_cast<int>(std::count(std::begin(fingerUsed_), std::end(fingerUsed_), true));
}

WindowEventResult EventTranslator::Translate(const SDL_Event& e, InputSink& sink) {
  WindowEventResult result;
  auto button = [](uint8_t b) { return b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : 0; };
  switch (e.type) {
    case SDL_QUIT:
      result.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        result.resized = true;
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED) {
        result.exposed = true;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        sink.OnFocus(true);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        sink.OnFocus(false);
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        result.quit = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Leaving here also keeps handled false for the duplicate.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself comes as a finger
      PointerEvent p;
      p.kind = e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up;
      p.pointerId = -1;
      p.button = button(e.button.button);
      p.position = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      sink.OnPointer(p);
      result.handled = true;
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      PointerEvent p;
      p.kind = PointerEvent::Kind::Move;
      p.pointerId = -1;
      p.position = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      sink.OnPointer(p);
      // Mouse motion with y up, in drawable pixels.
      float sx = static_cast<float>(width_) / static_cast<float>(windowWidth_);
      float sy = static_cast<float>(height_) / static_cast<float>(windowHeight_);
      // A movement has no origin, so y only changes sign: 10 units down at a scale of 2 is
      // reported as -20.
      sink.OnMouseMotion({static_cast<float>(e.motion.xrel) * sx, -static_cast<float>(e.motion.yrel) * sy});
      result.handled = true;
      break;
    }
    case SDL_MOUSEWHEEL:
      sink.OnWheel({static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
      result.handled = true;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      bool down = e.type == SDL_FINGERDOWN;
      // Only a press may claim a slot. Motion or lift of a finger without one, such as an
      // eleventh, yields -1 and is dropped as not handled.
      int index = TouchIndex(static_cast<int64_t>(e.tfinger.fingerId), down);
      if (index < 0) break;
      PointerEvent p;
      p.kind = down ? PointerEvent::Kind::Down
                    : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up : PointerEvent::Kind::Move;
      p.pointerId = index;
      p.position = FromNormalized(e.tfinger.x, e.tfinger.y);
      sink.OnPointer(p);
      // The slot is freed after the sink has seen the Up event, so the index still belongs to this
      // finger during the call.
      if (e.type == SDL_FINGERUP) fingerUsed_[index] = false;
      result.handled = true;
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (IsFullscreenKey(e.key.keysym.sym, e.key.keysym.mod)) {
        // Only the first press toggles; otherwise holding the key would flip the mode over and
        // over. Repeats and the release are still marked handled, and none of them reach the sink.
        result.toggleFullscreen = e.type == SDL_KEYDOWN && e.key.repeat == 0;
        result.handled = true;
        break;
      }
      KeyEvent k;
      k.code = e.key.keysym.sym;
      k.key = KeyName(e.key.keysym.sym);
      k.down = e.type == SDL_KEYDOWN;
      // Auto-repeats are passed on with this flag, so a sink that wants single presses has to
      // check it.
      k.repeat = e.key.repeat != 0;
      sink.OnKey(k);
      result.handled = true;
      break;
    }
    case SDL_TEXTINPUT:
      // Typed characters arrive apart from key events, as UTF-8, so one key press can lead to both
      // OnKey and OnTextInput.
      sink.OnTextInput(e.text.text);
      result.handled = true;
      break;
    default:
      break;
  }
  return result;
}

}  // namespace engine::render
