// The floor a capped window costs on this machine: an empty 1280x720 window
// with 4x multisampling, cleared and swapped 60 times a second under the
// game's frame pacer, and nothing else. bench/window_cpu.sh runs it beside the
// game's idle menu. Runs until killed, or for the seconds given.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/FramePacer.h"
#include "engine/render/GL.h"
#include "engine/render/Window.h"

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  engine::render::WindowOptions options;
  options.title = "empty";
  std::string error;
  auto window = engine::render::Window::Open(options, &error);
  if (!window) {
    std::fprintf(stderr, "empty_window: %s\n", error.c_str());
    return 1;
  }
  engine::FramePacer pacer(1.0 / 60, 0);
  double start = engine::FramePacer::SteadySeconds();
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) return 0;
    }
    glViewport(0, 0, window->width(), window->height());
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->Swap();
    pacer.EndFrame();
    if (seconds > 0 && engine::FramePacer::SteadySeconds() - start > seconds) return 0;
  }
}
