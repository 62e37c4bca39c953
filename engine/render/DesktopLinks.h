#pragma once
// Links opened on the desktop. Web and mail addresses (http, https, mailto)
// are handed to the desktop's opener, xdg-open, through SDL, which starts it
// without a shell; any other scheme (a store's own "market:" links, "file:"),
// a malformed link, or a desktop without an opener is refused with a log line.

#include <string>

namespace engine::render {

// Whether a link is one the desktop's opener may be given.
bool DesktopMayOpen(const std::string& url);

// An Application::UrlHandler for the window: true once the link has been
// handed to the opener.
bool OpenLinkOnDesktop(const std::string& url);

}  // namespace engine::render
