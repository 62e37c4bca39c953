#pragma once
// The X server's own pointer over a test window: it moves the pointer and
// presses its left button through the XTest extension, so the window receives
// the same X events a player's mouse makes, and SDL translates them as it does
// for a player.

#include <string>

struct SDL_Window;

namespace render_tests {

class RealPointer {
 public:
  // False (with the reason) when the window is not on X or XTest is missing.
  bool Attach(SDL_Window* window, std::string* error);
  // Window coordinates: pixels from the top-left corner, y down.
  void MoveTo(int x, int y);
  void Button(bool down);

 private:
  void Sync();
  SDL_Window* window_ = nullptr;
  void* display_ = nullptr;
  int (*fakeButton_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*sync_)(void*, int) = nullptr;
};

}  // namespace render_tests
