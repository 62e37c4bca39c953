#pragma once
// The game in a desktop window: the frame loop's window side. Pumps the
// window's events into the input, steps frames with real time, draws and
// presents them under the frame-rate cap, and writes screenshots. The sound
// device is open while the window is.

#include <memory>
#include <string>

namespace engine {
class World;
namespace render {
class GameWindow;
}
}  // namespace engine

class WindowFrontEnd {
 public:
  // Opens the window (WIDTHxHEIGHT, or the size the player left it at when
  // none was asked for, and fullscreen when the player left it so) and the
  // sound device; null, with the reason logged, when no window can be opened
  // (no display, no OpenGL 3.3).
  // The window's size and whether it is fullscreen are kept in the user's
  // settings ("window.width", "window.height", "window.fullscreen").
  static std::unique_ptr<WindowFrontEnd> Open(int width, int height, bool sizeGiven = true);
  ~WindowFrontEnd();

  // Handles the window's events; false once the player closed the window.
  bool PumpEvents();
  // Real seconds since the previous frame (1/60 for the first one).
  float FrameTime();
  // Draws the world, shows it, and waits out the rest of the frame under
  // Application::targetFrameRate() (60 when none is set).
  void Present(engine::World& world);
  // Draws the world as it stands and writes a PNG of the window.
  bool Screenshot(engine::World& world, const std::string& path);

  // The open window, while there is one (the "screenshot" script command).
  static WindowFrontEnd* Active();

 private:
  WindowFrontEnd() = default;
  void KeepShape();
  std::unique_ptr<engine::render::GameWindow> window_;
  bool firstFrame_ = true;
  bool fullscreen_ = false;          // as last kept
  int keptWidth_ = 0, keptHeight_ = 0;  // the windowed size last kept
  int windowedWidth_ = 0, windowedHeight_ = 0;
};
