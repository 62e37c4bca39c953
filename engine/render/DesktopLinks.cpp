/*
 * Decides whether a link may go to the desktop and starts the opener for it: the scheme is checked
 * first, then the presence of the opener, then SDL is called, and each refusal is logged.
 */
#include "engine/render/DesktopLinks.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "engine/Application.h"
#include "engine/Log.h"

namespace engine::render {

namespace {
constexpr const char* kOpener = "xdg-open";

// SDL starts the opener through a search of PATH; without one there the
// start fails after SDL has already reported success.
bool OpenerInstalled() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest = path;
  while (true) {
    size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // Empty parts of PATH are skipped, so "/usr/bin::/bin" tries two directories and not the root.
    if (!dir.empty() && ::access((dir + "/" + kOpener).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}
}  // namespace

bool DesktopMayOpen(const std::string& url) {
  return Application::IsWebLink(url) || Application::UrlScheme(url) == "mailto";
}

bool OpenLinkOnDesktop(const std::string& url) {
  if (!DesktopMayOpen(url)) {
    Log::Error("Only web and mail links (http, https, mailto) open on the desktop; refused: " + url);
    return false;
  }
  if (!OpenerInstalled()) {
    Log::Error(std::string("The desktop has no link opener (") + kOpener + " is not installed)");
    return false;
  }
  // Success means only that the opener was started, not that a page was shown.
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Error(std::string("The desktop's opener could not start: ") + SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace engine::render
