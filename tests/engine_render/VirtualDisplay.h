#pragma once
// An X display for window tests: the one in $DISPLAY, or a private Xvfb server
// started on first use (it picks a free display number itself) and stopped
// when the test process ends.

#include <string>

namespace render_tests {

class VirtualDisplay {
 public:
  // Makes sure a display exists and $DISPLAY names it; false (with the reason
  // in error()) when none can be had.
  static bool Ensure();
  static const std::string& error();
  static const std::string& name();
};

}  // namespace render_tests
