// The game executable in its window: runs a scene under a private X display,
// writes a screenshot with --screenshot, and the picture shows the scene's
// objects and controls where they stand.
#include <gtest/gtest.h>

#include "tests/support/RunGame.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "engine/render/RenderMath.h"
#include "engine/render/Screenshot.h"
#include "tests/engine_render/VirtualDisplay.h"
#include "tests/engine_render/WindowFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using render_tests::AtCanvas;
using render_tests::Rgb;

// Runs the game with these arguments; gives its exit status.
int RunGame(const std::vector<std::string>& args, const fs::path& output) {
  return testing_support::RunProgram(GAME_EXECUTABLE, args, output);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameRun : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    ASSERT_TRUE(render_tests::VirtualDisplay::Ensure()) << render_tests::VirtualDisplay::error();
  }
};

// A scene of our own: a teal character capsule on an orange-free grey floor,
// and a joystick in the bottom-left corner of a 1920x1080 canvas.
const char* kScene = R"({"objects": [
  {"name": "Camera", "position": [0, 4, -8], "rotation": [20, 0, 0],
   "components": [{"type": "Camera", "backgroundColor": [0.55, 0.7, 0.85, 1]}]},
  {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light"}]},
  {"name": "Floor", "components": [{"type": "PrimitiveRenderer", "shape": "plane", "size": [40, 1, 40],
                                    "color": [0.5, 0.5, 0.5, 1]}]},
  {"name": "Hero", "position": [0, 1, 0],
   "components": [{"type": "PrimitiveRenderer", "shape": "capsule", "size": [1, 2, 1],
                   "color": [0.1, 0.75, 0.75, 1]}]},
  {"name": "Controls", "components": [{"type": "Canvas", "referenceResolution": [1920, 1080],
                                       "matchWidthOrHeight": 0.5}],
   "children": [{"name": "Stick", "components": [
       {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [300, 300], "sizeDelta": [320, 320]},
       {"type": "Image", "sprite": "UI/Circle", "color": [1, 1, 1, 0.35]}],
     "children": [{"name": "Handle", "components": [
       {"type": "RectTransform", "sizeDelta": [140, 140]},
       {"type": "Image", "sprite": "UI/Circle", "color": [1, 0.55, 0.1, 1]}]}]},
     {"name": "Title", "components": [
       {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
        "anchoredPosition": [0, -40], "sizeDelta": [900, 120]},
       {"type": "Text", "text": "TRAINING", "fontSize": 90, "fontStyle": 1, "alignment": 4,
        "color": [1, 1, 1, 1]}]}]}
]})";

TEST_F(GameRun, ScreenshotShowsTheSceneAndItsControls) {
  WriteAsset("scenes/build.json", R"({"scenes": ["Stage"]})");
  WriteAsset("scenes/Stage.json", kScene);
  fs::path shot = dataDir / "shot.png", out = dataDir / "out.txt";
  int status = RunGame({"--assets", assetsDir.string(), "--data-dir", (dataDir / "save").string(), "--frames", "20",
                        "--window-size", "1280x720", "--screenshot", shot.string()},
                       out);
  ASSERT_EQ(status, 0) << ReadAll(out);
  auto image = engine::render::ReadPng(shot.string());
  ASSERT_EQ(image.width, 1280) << ReadAll(out);
  ASSERT_EQ(image.height, 720);

  // The canvas scale at 1280x720 of 1920x1080 is 2/3: the handle sits at
  // (300, 300) units from the bottom-left corner.
  Rgb handle = AtCanvas(image, {200, 200});
  EXPECT_TRUE(handle.r > 200 && handle.g > 110 && handle.g < 170 && handle.b < 60)
      << handle.r << "," << handle.g << "," << handle.b;
  // The ring around it: the floor seen through a faint white disc.
  Rgb ring = AtCanvas(image, {200 + 80, 200});
  EXPECT_GT(ring.r, 130);
  EXPECT_LT(ring.r, 230);

  // The character where the camera sees it.
  engine::render::CameraView view;
  view.width = 1280;
  view.height = 720;
  view.view = engine::render::ViewMatrix({0, 4, -8}, engine::math::Euler(20, 0, 0));
  view.projection = engine::render::ProjectionMatrix(60, 1280.f / 720.f, 0.1f, 500);
  view.viewProjection = view.projection * view.view;
  engine::Vector2 hero;
  ASSERT_TRUE(engine::render::WorldToScreen(view, {0, 1, 0}, hero));
  Rgb h = render_tests::At(image, hero);
  EXPECT_TRUE(h.g > 2 * h.r && h.b > 2 * h.r && h.g > 100) << h.r << "," << h.g << "," << h.b;

  // The title's white letters in the top band, the sky colour around them.
  int white = 0;
  for (int x = 440; x < 840; ++x) {
    Rgb c = AtCanvas(image, {float(x), 720 - 40 * 2.f / 3 - 40});
    if (c.r > 240 && c.g > 240 && c.b > 240) ++white;
  }
  EXPECT_GT(white, 20) << "text drawn";
  Rgb sky = render_tests::At(image, {20, 20});
  EXPECT_NEAR(sky.b, 217, 4);
}

TEST_F(GameRun, AScreenshotNeedsTheWindow) {
  WriteAsset("scenes/build.json", R"({"scenes": ["Stage"]})");
  WriteAsset("scenes/Stage.json", kScene);
  fs::path shot = dataDir / "shot.png", out = dataDir / "out.txt";
  int status = RunGame({"--headless", "--assets", assetsDir.string(), "--data-dir", (dataDir / "save").string(),
                        "--frames", "3", "--screenshot", shot.string()},
                       out);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(shot));
  EXPECT_NE(ReadAll(out).find("--screenshot needs the window"), std::string::npos);
}

TEST_F(GameRun, AScriptWaitingInVainForASceneFailsWithTheReason) {
  WriteAsset("scenes/build.json", R"({"scenes": ["Stage"]})");
  WriteAsset("scenes/Stage.json", kScene);
  fs::path script = dataDir / "wait.script", out = dataDir / "out.txt";
  std::ofstream(script) << "wait-scene Elsewhere 0.5\n";
  int status = RunGame({"--headless", "--assets", assetsDir.string(), "--data-dir", (dataDir / "save").string(),
                        "--script", script.string()},
                       out);
  EXPECT_EQ(status, 1);
  EXPECT_NE(ReadAll(out).find("scene 'Elsewhere' did not become active in time (the active scene is 'Stage')"),
            std::string::npos);
}

// The game's own level, as the README's picture shows it: the script goes to a
// level map, holds the joystick, and the picture has the character and the
// controls where the controls' template puts them.
TEST_F(GameRun, ALevelShowsTheCharacterAndTheControls) {
  fs::path shot = dataDir / "level.png", out = dataDir / "out.txt";
  fs::path script = dataDir / "level.script";
  std::ofstream(script) << "wait-scene Main 10\nwait-frames 2\nload-scene Map_Canyon\nwait 3\njoystick 1 0\nwait 0.5\n";
  int status = RunGame({"--data-dir", (dataDir / "save").string(), "--window-size", "1280x720", "--script",
                        script.string(), "--screenshot", shot.string()},
                       out);
  ASSERT_EQ(status, 0) << ReadAll(out);
  auto image = engine::render::ReadPng(shot.string());
  ASSERT_EQ(image.width, 1280) << ReadAll(out);

  // The controls canvas matches the height: 2/3 of a pixel per unit here. The
  // joystick's centre is 270 units in from the bottom-left corner, the handle
  // pushed one radius (160 units) to the right; the attack button 240 units in
  // from the bottom-right corner.
  const float s = 720.f / 1080.f;
  Rgb handle = AtCanvas(image, {(270 + 160) * s, 270 * s});
  EXPECT_GT(handle.r + handle.g + handle.b, 450) << handle.r << "," << handle.g << "," << handle.b;
  Rgb attack = AtCanvas(image, {1280 - 240 * s, (240 - 60) * s});
  EXPECT_TRUE(attack.r > 170 && attack.g < 110) << attack.r << "," << attack.g << "," << attack.b;

  // The character in the middle of the picture, in its faction's colours: the
  // default Agent is blue.
  int blue = 0;
  for (int y = 200; y < 620; y += 2)
    for (int x = 400; x < 880; x += 2) {
      Rgb c = render_tests::At(image, {float(x), float(y)});
      if (c.b > 120 && c.b > c.r + 60 && c.b > c.g + 10) ++blue;
    }
  EXPECT_GT(blue, 150) << "the character's blue";
}

// A scripted run in the window shows the ads a player would see: the stand-in's
// overlay covers the menu after PLAY, and closes by itself, since a script has
// no finger for its close button, so the mission still starts.
TEST_F(GameRun, AScriptedWindowRunDrawsTheAdAndTheAdClosesByItself) {
  fs::path shot = dataDir / "ad.png", out = dataDir / "out.txt";
  fs::path script = dataDir / "ad.script";
  std::ofstream(script) << "wait-scene Main 10\nwait 3\ntap AgentLevelManager/Card/PlayButton\nwait 1\n"
                        << "screenshot " << shot.string() << "\nwait 6\necho after the ad\n";
  // The ads load within a few frames, however slowly the window draws.
  fs::create_directories(dataDir / "save");
  std::ofstream(dataDir / "save" / "settings.json")
      << R"({"ads.primary.initDelayFrames": 0, "ads.primary.loadDelayFrames": 1, "ads.primary.fillRate": 1,
         "ads.primary.appOpen.fillRate": 0})";
  int status = RunGame({"--data-dir", (dataDir / "save").string(), "--window-size", "1280x720", "--script",
                        script.string()},
                       out);
  std::string log = ReadAll(out);
  ASSERT_EQ(status, 0) << log;
  auto image = engine::render::ReadPng(shot.string());
  ASSERT_EQ(image.width, 1280) << log;

  // The overlay's dark panel over the whole screen, its yellow "AD" above the middle.
  Rgb corner = render_tests::At(image, {20, 700});
  EXPECT_TRUE(corner.r < 30 && corner.g < 30 && corner.b < 40) << corner.r << "," << corner.g << "," << corner.b;
  int yellow = 0;
  for (int y = 180; y < 360; y += 2)
    for (int x = 440; x < 840; x += 2) {
      Rgb c = render_tests::At(image, {float(x), float(y)});
      if (c.r > 220 && c.g > 190 && c.b < 60) ++yellow;
    }
  EXPECT_GT(yellow, 100) << "the overlay's title";

  size_t shown = log.find("[ads] Primary network: Interstitial ad on screen");
  size_t started = log.find("Analytics event: START OFFLINE LEVEL");
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_NE(started, std::string::npos) << "the ad closed by itself and PLAY went on";
  EXPECT_GT(started, shown);
  EXPECT_LT(started, log.find("Script: echo after the ad"));
}

}  // namespace
