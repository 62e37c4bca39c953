/*
 * Forwards window events to the engine's static Input, turning SDL key codes into the engine's
 * KeyCode on the way. Pointer, wheel, motion and text events pass through unchanged; keys are
 * filtered, and losing the focus lets go of everything held.
 */
#include "engine/render/InputFeed.h"

#include <SDL2/SDL.h>

#include "engine/input/Input.h"

namespace engine::render {

KeyCode KeyCodeFromSdl(int32_t code) {
  // The offset is carried over, so SDLK_c, two after SDLK_a, becomes KeyCode::A + 2. This and the
  // two ranges below need KeyCode's letters, digits and function keys to be declared in order and
  // without gaps.
  if (code >= SDLK_a && code <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code - SDLK_0));
  if (code >= SDLK_F1 && code <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (code - SDLK_F1));
  switch (code) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    // Both Enter keys share one KeyCode, so Input cannot tell them apart.
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    default: return KeyCode::None;
  }
}

void EngineInputFeed::OnPointer(const PointerEvent& e) {
  switch (e.kind) {
    case PointerEvent::Kind::Down: Input::FeedPointerDown(e.pointerId, e.position, e.button); break;
    case PointerEvent::Kind::Move: Input::FeedPointerMove(e.pointerId, e.position); break;
    case PointerEvent::Kind::Up: Input::FeedPointerUp(e.pointerId, e.position, e.button); break;
  }
}

void EngineInputFeed::OnKey(const KeyEvent& e) {
  KeyCode key = KeyCodeFromSdl(e.code);
  // Keys without a counterpart are dropped here, so None never reaches Input.
  if (key == KeyCode::None) return;
  // Held keys stay held; their repeats are for editing text.
  if (e.repeat) {
    if (e.down) Input::FeedKeyRepeat(key);
    return;
  }
  Input::FeedKey(key, e.down);
}

void EngineInputFeed::OnMouseMotion(const Vector2& delta) { Input::FeedMouseDelta(delta); }

void EngineInputFeed::OnWheel(const Vector2& delta) { Input::FeedScroll(delta); }

void EngineInputFeed::OnTextInput(const std::string& utf8) { Input::FeedText(utf8); }

void EngineInputFeed::OnFocus(bool focused) {
  // Gaining the focus changes nothing: a capture let go earlier has to be asked for anew.
  if (focused) return;
  // Another window has the keyboard and mouse: nothing stays held or captured.
  Input::ReleaseAll();
  Input::SetCursorLocked(false);
}

}  // namespace engine::render
