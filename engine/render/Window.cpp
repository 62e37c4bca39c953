/*
 * Opens an SDL window with an OpenGL 3.3 core context and wraps its size, mode, title and buffer
 * swap. Windows share SDL's video subsystem through a counter: Open takes one reference, and the
 * destructor returns it after the context and window are gone. If a multisampled window can't be
 * made, Open tries once more without multisampling before it gives up.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/render/GL.h"

namespace engine::render {
namespace {

// Successful AcquireVideo calls not yet released. It has no lock, so windows have to be opened and
// closed on one thread.
int g_videoUsers = 0;

#if defined(__SANITIZE_ADDRESS__)
// A leak report can name a library only while it is loaded. The GL driver
// that a context brings in is unloaded again at shutdown, so its own leaks
// would show as unknown code (and could not be told from ours): under
// AddressSanitizer every library loaded by then stays loaded to the end.
void KeepLoadedLibrariesForLeakReports() {
  std::vector<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // The main program is listed with an empty name and is skipped. Returning 0 keeps the
        // iteration going.
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &loaded);
  // RTLD_NOLOAD finds only what is already loaded, and RTLD_NODELETE pins it, so nothing new is
  // brought in.
  for (const std::string& path : loaded) dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

bool AcquireVideo(std::string* error) {
  if (g_videoUsers == 0) {
    // Hints are set before the subsystem starts, because SDL reads the signal one while starting.
    // It leaves SIGINT and SIGTERM to the process. The two touch hints stop SDL from making mouse
    // events out of touches and the reverse, which would report one press twice.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      if (error) *error = Cat("SDL video start failed: ", SDL_GetError());
      return false;
    }
  }
  // Reached only on success, so a failed acquire must not be paired with ReleaseVideo.
  ++g_videoUsers;
  return true;
}

void ReleaseVideo() {
  if (g_videoUsers > 0 && --g_videoUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

SDL_Window* CreateWithSamples(const WindowOptions& o, int samples, SDL_GLContext* context) {
  // SDL applies these attributes when the window and context are created, so they come first. The
  // reset drops what an earlier attempt left behind.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
  SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
  if (!w) return nullptr;
  *context = SDL_GL_CreateContext(w);
  // The caller gets both a window and a context or neither, so a retry starts with nothing to
  // clean up.
  if (!*context) {
    SDL_DestroyWindow(w);
    return nullptr;
  }
#if defined(__SANITIZE_ADDRESS__)
  KeepLoadedLibrariesForLeakReports();
#endif
  return w;
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
  if (!AcquireVideo(error)) return nullptr;
  WindowOptions o = options;
  if (o.width <= 0) o.width = 1280;
  if (o.height <= 0) o.height = 720;
  SDL_GLContext context = nullptr;
  int samples = o.msaaSamples;
  SDL_Window* w = CreateWithSamples(o, samples, &context);
  if (!w && samples > 0) {
    // The lowered count is kept, so msaaSamples() reports 0 after a fallback and not the number
    // asked for.
    samples = 0;
    w = CreateWithSamples(o, 0, &context);
  }
  if (!w) {
    // SDL's error text is read before ReleaseVideo, which may shut the subsystem down.
    if (error) *error = Cat("no OpenGL 3.3 window: ", SDL_GetError());
    ReleaseVideo();
    return nullptr;
  }
  // The constructor is private, so std::make_unique can't reach it. From here on the destructor
  // owns the window, the context and the video reference.
  std::unique_ptr<Window> window(new Window());
  window->window_ = w;
  window->context_ = context;
  window->samples_ = samples;
  SDL_GL_MakeCurrent(w, context);
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  Log::Info(Cat("Window ", o.width, "x", o.height, ", OpenGL ", window->glVersion(), " on ", window->glRenderer(),
                samples > 0 ? Cat(", ", samples, "x MSAA") : std::string()));
  return window;
}

Window::~Window() {
  // The context is deleted while its window still exists, and the video subsystem is let go last.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  ReleaseVideo();
}

int Window::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

int Window::windowWidth() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int Window::windowHeight() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void Window::SetSize(int width, int height) {
  // A size that isn't positive is ignored here, while Open replaces it with its default.
  if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
}

void Window::SetFullscreen(bool fullscreen) {
  SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// SDL's desktop-fullscreen flag includes the plain fullscreen bit, so the test is true in either
// mode.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

std::string Window::glVersion() const {
  // glGetString returns null when no context is current, and a std::string can't be built from
  // null.
  const GLubyte* s = glGetString(GL_VERSION);
  return s ? reinterpret_cast<const char*>(s) : "?";
}

std::string Window::glRenderer() const {
  const GLubyte* s = glGetString(GL_RENDERER);
  return s ? reinterpret_cast<const char*>(s) : "?";
}

void Window::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace engine::render
