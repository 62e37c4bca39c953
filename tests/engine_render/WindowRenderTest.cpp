// The window draws the world: a real SDL2 / OpenGL window on an X display
// (a private Xvfb when none is set), read back pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/GameWindow.h"
#include "engine/render/Renderers.h"
#include "tests/engine_render/VirtualDisplay.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::render::GameWindow;
using engine::render::Image;

struct Rgb {
  int r, g, b;
};

Rgb At(const Image& image, engine::Vector2 p) {
  int x = std::clamp(static_cast<int>(p.x), 0, image.width - 1);
  int y = std::clamp(static_cast<int>(p.y), 0, image.height - 1);
  const uint8_t* px = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
  return {px[0], px[1], px[2]};
}

class WindowRender : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    ASSERT_TRUE(render_tests::VirtualDisplay::Ensure()) << render_tests::VirtualDisplay::error();
    engine::render::WindowOptions options;
    options.width = 640;
    options.height = 360;
    options.resizable = false;
    std::string error;
    window = GameWindow::Open(options, &error);
    ASSERT_TRUE(window) << error;
  }
  void TearDown() override {
    window.reset();
    TestWorld::TearDown();
  }

  Image Draw() {
    window->Render(*world);
    // GAME_TEST_SHOTS=DIR keeps a picture of every drawn test frame.
    if (const char* dir = std::getenv("GAME_TEST_SHOTS")) {
      auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      window->SaveScreenshot(std::string(dir) + "/" + info->test_suite_name() + "." + info->name() + ".png");
    }
    return window->Capture();
  }
  engine::Vector2 ScreenOf(const engine::Vector3& p) {
    engine::Vector2 px{-1, -1};
    EXPECT_TRUE(engine::render::WorldToScreen(window->lastView(), p, px));
    return px;
  }

  std::unique_ptr<GameWindow> window;
};

// A camera at z = -10 looking along +z over a grey floor, lit from above, behind
// and to the right of the camera.
const char* kStage = R"([
  {"name": "Camera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "backgroundColor": [0.1, 0.1, 0.1, 1]}]},
  {"name": "Sun", "rotation": [50, -30, 0],
   "components": [{"type": "Light", "ambient": 0.3}]},
  {"name": "Floor", "position": [0, -2, 0],
   "components": [{"type": "PrimitiveRenderer", "shape": "plane", "size": [40, 1, 40], "color": [0.6, 0.6, 0.6, 1]}]}
])";

TEST_F(WindowRender, DrawsShapesWhereTheCameraSeesThemWithTheirColours) {
  Spawn(kStage);
  Spawn(R"([
    {"name": "Red", "position": [3, 0, 0],
     "components": [{"type": "PrimitiveRenderer", "shape": "box", "color": [0.9, 0.1, 0.1, 1]}]},
    {"name": "Blue", "position": [-3, 0, 0],
     "components": [{"type": "PrimitiveRenderer", "shape": "sphere", "color": [0.1, 0.2, 0.9, 1]}]},
    {"name": "Green", "position": [0, 2, 0],
     "components": [{"type": "PrimitiveRenderer", "shape": "capsule", "size": [0.8, 1.6, 0.8],
                     "color": [0.1, 0.8, 0.2, 1]}]}
  ])");
  world->Step(1.f / 60);
  Image image = Draw();
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 360);

  engine::Vector2 red = ScreenOf({3, 0, 0}), blue = ScreenOf({-3, 0, 0}), green = ScreenOf({0, 2, 0});
  EXPECT_GT(red.x, 320) << "+x is on the right";
  EXPECT_LT(blue.x, 320);
  EXPECT_LT(green.y, 180) << "+y is at the top";
  Rgb r = At(image, red), b = At(image, blue), g = At(image, green);
  EXPECT_TRUE(r.r > 2 * r.g && r.r > 2 * r.b && r.r > 60) << r.r << "," << r.g << "," << r.b;
  EXPECT_TRUE(b.b > 2 * b.r && b.b > b.g && b.b > 60) << b.r << "," << b.g << "," << b.b;
  EXPECT_TRUE(g.g > 2 * g.r && g.g > 2 * g.b && g.g > 60) << g.r << "," << g.g << "," << g.b;
  Rgb sky = At(image, {320, 5});
  EXPECT_NEAR(sky.r, 26, 3);
  EXPECT_NEAR(sky.b, 26, 3);
  EXPECT_EQ(window->scene().stats().primitives, 4);
}

TEST_F(WindowRender, LightFromAboveLeavesAShadowUnderABox) {
  Spawn(kStage);
  Spawn(R"([{"name": "Crate", "position": [0, 1, 4], "scale": [2, 0.3, 2],
             "components": [{"type": "PrimitiveRenderer", "color": [0.8, 0.8, 0.2, 1]}]}])");
  // Light from straight above; looking down at the floor so the spot below the
  // crate shows beside it.
  world->Find("Sun")->transform()->SetRotation(engine::math::Euler(90, 0, 0));
  world->Find("Camera")->transform()->SetPositionAndRotation({0, 8, -6}, engine::math::Euler(50, 0, 0));
  world->Step(1.f / 60);
  Image image = Draw();
  // The floor under the crate's front edge is hidden by the crate itself; the
  // shadow falls straight down, so compare floor points beside the crate.
  Rgb shadowed = At(image, ScreenOf({0, -2, 4.8f}));
  Rgb open = At(image, ScreenOf({3.5f, -2, 4.8f}));
  EXPECT_LT(shadowed.r + 40, open.r) << shadowed.r << " vs " << open.r;
  EXPECT_GT(window->scene().stats().shadowCasters, 0);
}

TEST_F(WindowRender, HiddenObjectsAndDisabledRenderersAreNotDrawn) {
  Spawn(kStage);
  Spawn(R"([
    {"name": "Off", "active": false, "position": [2, 0, 0],
     "components": [{"type": "PrimitiveRenderer", "color": [1, 0, 0, 1]}]},
    {"name": "Disabled", "position": [-2, 0, 0],
     "components": [{"type": "PrimitiveRenderer", "color": [1, 0, 0, 1]}]},
    {"name": "Ghost", "position": [0, 0, 0],
     "components": [{"type": "PrimitiveRenderer", "color": [1, 0, 0, 0.5]}]}
  ])");
  world->Find("Disabled")->GetComponent<engine::PrimitiveRenderer>()->SetEnabled(false);
  world->Step(1.f / 60);
  Image image = Draw();
  Rgb off = At(image, ScreenOf({2, 0, 0})), disabled = At(image, ScreenOf({-2, 0, 0}));
  Rgb ghost = At(image, ScreenOf({0, 0, 0}));
  for (Rgb c : {off, disabled}) EXPECT_LT(c.r, 40) << "background, not red";
  // Half-transparent red over the dark background: red, but not full strength.
  EXPECT_GT(ghost.r, 60);
  EXPECT_LT(ghost.r, 200);
}

TEST_F(WindowRender, ScreenshotIsAPngOfTheWindow) {
  Spawn(kStage);
  world->Step(1.f / 60);
  window->Render(*world);
  Image shown = window->Capture();
  std::string path = (dataDir / "shots" / "frame.png").string();
  ASSERT_TRUE(window->SaveScreenshot(path));
  Image read = engine::render::ReadPng(path);
  ASSERT_EQ(read.width, shown.width);
  ASSERT_EQ(read.height, shown.height);
  EXPECT_EQ(read.rgba, shown.rgba);
  // The floor fills the lower half, the background the top row.
  EXPECT_GT(At(read, {320, 340}).r, At(read, {320, 2}).r + 40);

  EXPECT_FALSE(engine::render::WritePng((dataDir / "none.png").string(), Image{}));
  EXPECT_TRUE(log->Contains("Screenshot not written"));
}

}  // namespace
