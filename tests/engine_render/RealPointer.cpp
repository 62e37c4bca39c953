/*
 * Attach borrows the X connection SDL already holds for the window and looks up two X functions by
 * name; MoveTo and Button send their requests and then wait in Sync. Both call through pointers
 * that Attach fills, so it must have returned true first.
 */
#include "tests/engine_render/RealPointer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

namespace render_tests {

bool RealPointer::Attach(SDL_Window* window, std::string* error) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo checks this version and fails if it is not set.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    *error = "the window is not an X11 window";
    return false;
  }
  // Loaded at run time: the test needs the libraries, not their headers.
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (!xtst || !x11) {
    *error = "libXtst.so.6 or libX11.so.6 cannot be loaded";
    return false;
  }
  fakeButton_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
  sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
  if (!fakeButton_ || !sync_) {
    *error = "XTestFakeButtonEvent or XSync is missing";
    return false;
  }
  window_ = window;
  display_ = info.info.x11.display;
  return true;
}

// The 0 keeps events already queued, so SDL can still read them after the wait.
void RealPointer::Sync() { sync_(display_, 0); }

void RealPointer::MoveTo(int x, int y) {
  SDL_WarpMouseInWindow(window_, x, y);
  Sync();
}

void RealPointer::Button(bool down) {
  fakeButton_(display_, 1, down ? 1 : 0, 0);
  Sync();
}

}  // namespace render_tests
