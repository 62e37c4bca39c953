// The window's link handler: only web and mail links reach the desktop's
// opener, and a desktop without one reports the link unopened. The opener
// here is a stand-in script on PATH that writes down what it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/render/DesktopLinks.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

class DesktopLinksTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    bin = dataDir / "bin";
    fs::create_directories(bin);
    opened = dataDir / "opened.txt";
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    TestWorld::TearDown();
  }
  void InstallOpener() {
    fs::path opener = bin / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
  }
  // The opener runs in a process of its own: its file comes a moment later.
  std::string OpenedText(const std::string& expected) const {
    std::string text;
    for (int i = 0; i < 500 && text != expected; ++i) {
      std::ifstream in(opened);
      text.assign(std::istreambuf_iterator<char>(in), {});
      if (text != expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }

  fs::path bin, opened;

 private:
  std::string savedPath_;
};

TEST_F(DesktopLinksTest, OnlyWebAndMailLinksMayOpen) {
  struct Case {
    const char* url;
    bool may;
  };
  for (Case c : {Case{"https://store.example/app", true}, Case{"HTTP://a.example/", true},
                 Case{"mailto:team@example.invalid?subject=Hello%20there", true},
                 Case{"market://details?id=com.example.game", false}, Case{"file:///etc/passwd", false},
                 Case{"javascript:alert(1)", false}, Case{"https://", false}, Case{"mailto:", false},
                 Case{"https://a.example/x y", false}, Case{"https://a.example/\n--flag", false},
                 Case{"-https://a.example/", false}, Case{"", false}}) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(engine::render::DesktopMayOpen(c.url), c.may);
  }
}

TEST_F(DesktopLinksTest, TheOpenerGetsTheLinkAndARefusedOrUnopenedLinkSaysSo) {
  ::setenv("PATH", bin.c_str(), 1);
  // No opener installed: nothing opens.
  EXPECT_FALSE(engine::render::OpenLinkOnDesktop("https://a.example/"));
  EXPECT_TRUE(log->Contains("The desktop has no link opener (xdg-open is not installed)", engine::LogLevel::Error));

  InstallOpener();
  EXPECT_FALSE(engine::render::OpenLinkOnDesktop("market://details?id=com.example.game"));
  EXPECT_TRUE(log->Contains("refused: market://details?id=com.example.game", engine::LogLevel::Error));
  EXPECT_TRUE(engine::render::OpenLinkOnDesktop("mailto:team@example.invalid?subject=A%20b"));
  EXPECT_EQ(OpenedText("mailto:team@example.invalid?subject=A%20b\n"), "mailto:team@example.invalid?subject=A%20b\n");
}

}  // namespace
