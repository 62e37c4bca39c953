#pragma once
// A test world with a real window (on a private Xvfb when no display is set).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/GameWindow.h"
#include "tests/engine_render/VirtualDisplay.h"
#include "tests/support/TestWorld.h"

namespace render_tests {

struct Rgb {
  int r, g, b;
};

// Fractions are cut off and points outside are clamped to the nearest edge pixel, so a misplaced
// probe still returns a colour. Pixels are four bytes each, row by row from the top; alpha is
// dropped.
inline Rgb At(const engine::render::Image& image, engine::Vector2 topLeftPixel) {
  int x = std::clamp(static_cast<int>(topLeftPixel.x), 0, image.width - 1);
  int y = std::clamp(static_cast<int>(topLeftPixel.y), 0, image.height - 1);
  const uint8_t* px = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  return {px[0], px[1], px[2]};
}

// The same with the canvas's convention: origin bottom-left, y up.
inline Rgb AtCanvas(const engine::render::Image& image, engine::Vector2 p) {
  // Canvas y 0 is the last row, 359 in a picture 360 high.
  return At(image, {p.x, static_cast<float>(image.height) - 1 - p.y});
}

// A real window beside the world of a test fixture built on TestWorld (the
// plain one, the game's CoreFixture, the online one): the test opens it in its
// SetUp, and it closes before the world goes.
template <class Fixture>
class InWindow : public Fixture {
 protected:
  void TearDown() override {
    window.reset();
    Fixture::TearDown();
  }
  // A window of this size, on the private display when there is no other; it
  // takes the place of the one open. Call it through ASSERT_NO_FATAL_FAILURE
  // where the set-up goes on after it.
  void OpenWindow(int width, int height, int msaaSamples = engine::render::WindowOptions{}.msaaSamples) {
    window.reset();
    ASSERT_TRUE(VirtualDisplay::Ensure()) << VirtualDisplay::error();
    engine::render::WindowOptions options;
    options.width = width;
    options.height = height;
    options.resizable = false;
    options.msaaSamples = msaaSamples;
    std::string error;
    window = engine::render::GameWindow::Open(options, &error);
    ASSERT_TRUE(window) << error;
  }
  // The game's menu in a window of this size, past its first start (which
  // builds the campaigns and loads the menu once more). Through
  // ASSERT_NO_FATAL_FAILURE as OpenWindow.
  void OpenMenu(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(width, height));
    ASSERT_NO_FATAL_FAILURE(this->UseBuildScenes());
    ASSERT_TRUE(this->world->LoadSceneImmediate("Main"));
    Frames(90);
  }
  // n frames as the game's window runs them: its events, then a step of 1/60 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->PumpEvents();
      this->world->Step(1.f / 60);
    }
  }
  // GAME_TEST_SHOTS=DIR keeps a picture of every captured test frame.
  engine::render::Image Keep(const std::string& suffix = "") {
    if (const char* dir = std::getenv("GAME_TEST_SHOTS")) {
      auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      window->SaveScreenshot(std::string(dir) + "/" + info->test_suite_name() + "." + info->name() + suffix + ".png");
    }
    return window->Capture();
  }
  engine::render::Image Draw() {
    window->Render(*this->world);
    return Keep();
  }

  std::unique_ptr<engine::render::GameWindow> window;
};

class WindowTest : public InWindow<testing_support::TestWorld> {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    OpenWindow(640, 360);
  }
};

}  // namespace render_tests
