#pragma once
// The game's desktop window: SDL2 with an OpenGL 3.3 core context. Works under
// Xvfb with Mesa's software rasteriser.

#include <memory>
#include <string>

struct SDL_Window;

namespace engine::render {

struct WindowOptions {
  std::string title = "Game";
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool vsync = false;  // the app caps the frame rate itself
  int msaaSamples = 4;  // 0 for none; falls back to none when refused
};

class Window {
 public:
  // Opens the window and makes its context current; null (and error set) when
  // there is no display or no suitable OpenGL.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The drawable size in pixels, and the window size in screen coordinates
  // (they differ on high-density displays).
  int width() const;
  int height() const;
  int windowWidth() const;
  int windowHeight() const;
  void SetSize(int width, int height);
  // Desktop fullscreen (the window covers its display at the display's own
  // mode) or back to the window it was.
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;
  void SetTitle(const std::string& title);
  int msaaSamples() const { return samples_; }
  std::string glVersion() const;
  std::string glRenderer() const;

  void Swap();
  SDL_Window* sdl() const { return window_; }

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int samples_ = 0;
};

}  // namespace engine::render
