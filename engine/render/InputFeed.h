#pragma once
// Connects the window to the engine's input: window events become Input feeds
// (keys, the mouse as pointer -1, touches, wheel, typed text), and losing the
// focus releases everything held.

#include "engine/render/WindowInput.h"

namespace engine {
enum class KeyCode;
}

namespace engine::render {

class EngineInputFeed : public InputSink {
 public:
  void OnPointer(const PointerEvent& event) override;
  void OnKey(const KeyEvent& event) override;
  void OnMouseMotion(const Vector2& deltaPixels) override;
  void OnWheel(const Vector2& delta) override;
  void OnTextInput(const std::string& utf8) override;
  void OnFocus(bool focused) override;
};

// The engine's key for an SDL key code; KeyCode::None for keys the game has no name for.
KeyCode KeyCodeFromSdl(int32_t sdlKeycode);

}  // namespace engine::render
