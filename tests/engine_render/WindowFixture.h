/*
 * Gives window tests a fixed-size window over a test world, and helpers to read colours from its
 * captured pictures. SetUp secures the display before opening the window, which needs it. A test
 * then draws the world through Draw, or draws by itself and calls Keep, and probes the returned
 * image with At or AtCanvas.
 */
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

class WindowTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    ASSERT_TRUE(VirtualDisplay::Ensure()) << VirtualDisplay::error();
    OpenWindow(640, 360);
  }
  void TearDown() override {
    // The window goes before the world it renders.
    window.reset();
    TestWorld::TearDown();
  }
  void OpenWindow(int width, int height) {
    window.reset();
    engine::render::WindowOptions options;
    options.width = width;
    options.height = height;
    options.resizable = false;
    std::string error;
    window = engine::render::GameWindow::Open(options, &error);
    ASSERT_TRUE(window) << error;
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
    window->Render(*world);
    return Keep();
  }

  std::unique_ptr<engine::render::GameWindow> window;
};

}  // namespace render_tests
