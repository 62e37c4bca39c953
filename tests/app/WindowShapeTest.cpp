// The window is kept as the player leaves it: F11 or Alt+Enter switch desktop
// fullscreen, and whether it is fullscreen and its size are written to the
// user's settings.json (beside what the player put there) and come back at
// the next start.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/WindowFrontEnd.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "tests/engine_render/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

class WindowShape : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(render_tests::VirtualDisplay::Ensure()) << render_tests::VirtualDisplay::error();
    dir = fs::temp_directory_path() / ("window-shape-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "settings.json") << R"({"toxicity.apiKey": "the player's own"})";
  }
  void TearDown() override {
    engine::Settings::Reset();
    fs::remove_all(dir);
  }
  std::unique_ptr<WindowFrontEnd> Start(bool sizeGiven = false) {
    engine::Settings::Load(engine::Resources::AssetsRoot(), dir.string());
    return WindowFrontEnd::Open(1000, 700, sizeGiven);
  }
  static SDL_Window* Sdl() { return SDL_GL_GetCurrentWindow(); }
  static bool Fullscreen() { return (SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
  static void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = key;
      e.key.keysym.mod = mod;
      e.key.windowID = SDL_GetWindowID(Sdl());
      SDL_PushEvent(&e);
    }
  }
  // Events until the window is as asked: a bounded number of round trips to the X server.
  static void PumpUntil(WindowFrontEnd& front, const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      front.PumpEvents();
      SDL_Delay(5);
    }
    front.PumpEvents();
  }
  engine::Json Kept() const {
    std::ifstream in(dir / "settings.json");
    return engine::Json::parse(in);
  }
  fs::path dir;
};

TEST_F(WindowShape, FullscreenAndTheWindowsSizeAreKeptForTheNextStart) {
  {
    auto front = Start();
    ASSERT_TRUE(front);
    int w = 0, h = 0;
    SDL_GetWindowSize(Sdl(), &w, &h);
    EXPECT_EQ(w, 1000) << "nothing kept yet: the size asked for";
    Key(SDLK_F11);
    PumpUntil(*front, Fullscreen);
    EXPECT_TRUE(Fullscreen());
    EXPECT_EQ(Kept().value("window.fullscreen", false), true);
    Key(SDLK_RETURN, KMOD_LALT);
    PumpUntil(*front, [] { return !Fullscreen(); });
    EXPECT_FALSE(Fullscreen());
    EXPECT_EQ(Kept().value("window.fullscreen", true), false);
    SDL_SetWindowSize(Sdl(), 900, 650);
    PumpUntil(*front, [] {
      int w = 0, h = 0;
      SDL_GetWindowSize(Sdl(), &w, &h);
      return w == 900 && h == 650;
    });
  }
  engine::Json kept = Kept();
  EXPECT_EQ(kept.value("window.width", 0), 900);
  EXPECT_EQ(kept.value("window.height", 0), 650);
  EXPECT_EQ(kept.value("toxicity.apiKey", ""), "the player's own") << "the player's own settings stay";

  {
    auto front = Start();
    ASSERT_TRUE(front);
    int w = 0, h = 0;
    SDL_GetWindowSize(Sdl(), &w, &h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 650);
    EXPECT_FALSE(Fullscreen());
    Key(SDLK_F11);
    PumpUntil(*front, Fullscreen);
  }
  {
    auto front = Start(true);  // --window-size: that size, and the kept fullscreen all the same
    ASSERT_TRUE(front);
    PumpUntil(*front, Fullscreen);
    EXPECT_TRUE(Fullscreen());
  }
  EXPECT_EQ(Kept().value("window.width", 0), 900) << "the size in the window, not the display's";
}

}  // namespace
