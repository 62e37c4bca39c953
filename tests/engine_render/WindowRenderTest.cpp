// The window draws the world: a real SDL2 / OpenGL window on an X display
// (a private Xvfb when none is set), read back pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Renderers.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

using engine::render::Image;
using render_tests::At;
using render_tests::Rgb;

class WindowRender : public render_tests::WindowTest {
 protected:
  engine::Vector2 ScreenOf(const engine::Vector3& p) {
    engine::Vector2 px{-1, -1};
    EXPECT_TRUE(engine::render::WorldToScreen(window->lastView(), p, px));
    return px;
  }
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

TEST_F(WindowRender, ParticlesShowAsCameraFacingSquaresOverTheScene) {
  Spawn(kStage);
  // Still, long-lived, large particles in front of the camera, behind nothing.
  Spawn(R"([{"name": "Sparks", "position": [0, 0, 0],
             "components": [{"type": "ParticleSystem", "playOnAwake": true, "loop": true, "burstCount": 5,
                             "startSpeed": 0, "startLifetime": 5, "startSize": 1.5, "endSize": 1.5,
                             "startColor": [1, 0.9, 0.1, 1], "endColor": [1, 0.9, 0.1, 1]}]}])");
  world->StepFrames(2);
  Image image = Draw();
  EXPECT_EQ(window->scene().stats().billboards, 5);
  Rgb c = At(image, ScreenOf({0, 0, 0}));
  EXPECT_TRUE(c.r > 200 && c.g > 180 && c.b < 80) << c.r << "," << c.g << "," << c.b;
  // Round: the square's corner stays clear.
  Rgb corner = At(image, ScreenOf({0.72f, 0.72f, 0}));
  EXPECT_LT(corner.g, 120);
}

}  // namespace
