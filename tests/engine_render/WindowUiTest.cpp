// The interface in the window: canvases scale with the window, widgets are drawn
// where their rectangles say, and pointer events from the window reach the
// widget under them (SDL event -> window feed -> Input -> interface dispatch).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

using render_tests::AtCanvas;
using render_tests::Rgb;

// A 1920x1080 reference canvas, matched half by width and half by height, with
// a red square 200x200 units whose bottom-left corner is at (100, 100) units and
// a blue one anchored to the top-right corner.
const char* kCanvas = R"([
  {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1920, 1080],
                                     "matchWidthOrHeight": 0.5}],
   "children": [
     {"name": "Red", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 100], "sizeDelta": [200, 200]},
        {"type": "Image", "color": [1, 0, 0, 1]},
        {"type": "Button"}]},
     {"name": "Blue", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
         "anchoredPosition": [-50, -50], "sizeDelta": [300, 100]},
        {"type": "Image", "color": [0, 0, 1, 1]},
        {"type": "Button"}]}
   ]}
])";

class WindowUi : public render_tests::WindowTest {
 protected:
  engine::render::Image Frame() {
    window->PumpEvents();
    world->Step(1.f / 60);
    return Draw();
  }
  void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.windowID = SDL_GetWindowID(window->window().sdl());
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      e.button.windowID = SDL_GetWindowID(window->window().sdl());
    }
    SDL_PushEvent(&e);
  }
};

TEST_F(WindowUi, CanvasUnitsMapToWindowPixelsAtTwoWindowSizes) {
  struct Case {
    int width, height;
  };
  for (Case c : {Case{960, 540}, Case{1280, 540}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    OpenWindow(c.width, c.height);
    Spawn(kCanvas);
    auto* canvas = world->Find("Canvas")->GetComponent<engine::Canvas>();
    auto image = Frame();
    ASSERT_EQ(image.width, c.width);
    // Half the width ratio and half the height ratio, in log space.
    float expected = std::exp2(0.5f * (std::log2(c.width / 1920.f) + std::log2(c.height / 1080.f)));
    EXPECT_NEAR(canvas->scaleFactor(), expected, 1e-4);
    float s = expected;
    // Red: from (100, 100) to (300, 300) units, from the bottom-left corner.
    EXPECT_GT(AtCanvas(image, {200 * s, 200 * s}).r, 200);
    EXPECT_GT(AtCanvas(image, {100 * s + 2, 100 * s + 2}).r, 200);
    EXPECT_LT(AtCanvas(image, {100 * s - 3, 100 * s - 3}).r, 30);
    EXPECT_LT(AtCanvas(image, {300 * s + 3, 200 * s}).r, 30);
    // Blue: its top-right corner 50 units in from the window's top-right corner.
    float right = c.width - 50 * s, top = c.height - 50 * s;
    EXPECT_GT(AtCanvas(image, {right - 3, top - 3}).b, 200);
    EXPECT_GT(AtCanvas(image, {right - 297 * s, top - 97 * s}).b, 200);
    EXPECT_LT(AtCanvas(image, {right + 3, top + 3}).b, 30);
    for (auto* o : world->RootObjects()) engine::Destroy(o);
    world->Step(1.f / 60);
  }
}

TEST_F(WindowUi, ResizingTheWindowRescalesTheCanvas) {
  OpenWindow(640, 360);
  Spawn(kCanvas);
  auto* canvas = world->Find("Canvas")->GetComponent<engine::Canvas>();
  Frame();
  EXPECT_EQ(engine::Input::screenWidth(), 640);
  EXPECT_NEAR(canvas->scaleFactor(), 1.f / 3, 1e-4);
  window->window().SetSize(1280, 720);
  // The X server answers the resize in its own time: a bounded number of round trips.
  for (int i = 0; i < 1000 && window->window().width() != 1280; ++i) SDL_PumpEvents();
  auto image = Frame();
  ASSERT_EQ(image.width, 1280);
  EXPECT_EQ(engine::Input::screenWidth(), 1280);
  EXPECT_EQ(engine::Input::screenHeight(), 720);
  EXPECT_NEAR(canvas->scaleFactor(), 2.f / 3, 1e-4);
  EXPECT_GT(AtCanvas(image, {200 * 2.f / 3, 200 * 2.f / 3}).r, 200) << "the red square where the new scale puts it";
}

TEST_F(WindowUi, AClickInTheWindowReachesTheWidgetUnderIt) {
  Spawn(kCanvas);
  int redClicks = 0, blueClicks = 0;
  world->Find("Canvas/Red")->GetComponent<engine::Button>()->onClick.AddListener([&] { ++redClicks; });
  world->Find("Canvas/Blue")->GetComponent<engine::Button>()->onClick.AddListener([&] { ++blueClicks; });
  Frame();
  float s = world->Find("Canvas")->GetComponent<engine::Canvas>()->scaleFactor();
  // Window coordinates have y down: the red square's centre is 200 units up.
  int x = static_cast<int>(200 * s), y = 360 - static_cast<int>(200 * s);
  PushMouse(SDL_MOUSEMOTION, x, y);
  PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
  Frame();
  EXPECT_TRUE(engine::Input::GetMouseButton(0));
  EXPECT_NEAR(engine::Input::mousePosition().x, x, 1);
  EXPECT_NEAR(engine::Input::mousePosition().y, 200 * s, 1) << "y up, like the canvas";
  PushMouse(SDL_MOUSEBUTTONUP, x, y);
  Frame();
  EXPECT_EQ(redClicks, 1);
  EXPECT_EQ(blueClicks, 0);

  // A click on empty space reaches neither.
  PushMouse(SDL_MOUSEBUTTONDOWN, 320, 200);
  Frame();
  PushMouse(SDL_MOUSEBUTTONUP, 320, 200);
  Frame();
  EXPECT_EQ(redClicks, 1);
  EXPECT_EQ(blueClicks, 0);
}

TEST_F(WindowUi, AFingerIsAPointerOfItsOwn) {
  Spawn(kCanvas);
  int blueClicks = 0;
  world->Find("Canvas/Blue")->GetComponent<engine::Button>()->onClick.AddListener([&] { ++blueClicks; });
  Frame();
  auto* blue = world->Find("Canvas/Blue")->GetComponent<engine::RectTransform>();
  engine::Vector2 c = blue->ScreenCenter();  // pixels, y up
  auto finger = [&](Uint32 type, engine::Vector2 p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = 77;
    e.tfinger.x = p.x / 640.f;
    e.tfinger.y = 1.f - p.y / 360.f;  // SDL's touch coordinates have y down
    SDL_PushEvent(&e);
  };
  finger(SDL_FINGERDOWN, c);
  Frame();
  ASSERT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 0) << "fingers are numbered from 0";
  EXPECT_NEAR(engine::Input::GetTouch(0).position.x, c.x, 1);
  EXPECT_NEAR(engine::Input::GetTouch(0).position.y, c.y, 1);
  EXPECT_FALSE(engine::Input::GetMouseButton(0)) << "a touch is not the mouse";
  finger(SDL_FINGERUP, c);
  Frame();
  EXPECT_EQ(blueClicks, 1);
}

TEST_F(WindowUi, TypingIntoAFieldThroughTheWindowShowsTheTextAndACaret) {
  Spawn(R"([
    {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Name", "components": [
         {"type": "RectTransform", "sizeDelta": [800, 120]},
         {"type": "Image", "color": [0.2, 0.2, 0.3, 1]},
         {"type": "InputField", "textComponent": "Canvas/Name/Label", "characterLimit": 12}],
       "children": [{"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, 0]},
         {"type": "Text", "fontSize": 60, "alignment": 3, "color": [1, 1, 1, 1]}]}]}]}
  ])");
  Frame();
  auto* field = world->Find("Canvas/Name")->GetComponent<engine::InputField>();
  ASSERT_NE(field, nullptr);
  PushMouse(SDL_MOUSEBUTTONDOWN, 320, 180);
  PushMouse(SDL_MOUSEBUTTONUP, 320, 180);
  Frame();
  ASSERT_TRUE(field->isFocused());
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "Nova");
  SDL_PushEvent(&e);
  Frame();
  auto image = Frame();
  EXPECT_EQ(field->text(), "Nova");
  EXPECT_EQ(world->Find("Canvas/Name/Label")->GetComponent<engine::Text>()->text, "Nova");
  // White ink on the left of the field (the text), then the caret a little to
  // the right of it, and nothing at the far right.
  float s = world->Find("Canvas")->GetComponent<engine::Canvas>()->scaleFactor();
  float left = 320 - 380 * s, right = 320 + 380 * s;
  int inkColumns = 0, lastInk = -1;
  for (int x = static_cast<int>(left); x < static_cast<int>(right); ++x) {
    bool ink = false;
    for (int y = 160; y < 200 && !ink; ++y) ink = render_tests::At(image, {float(x), float(y)}).r > 200;
    if (ink) {
      ++inkColumns;
      lastInk = x;
    }
  }
  EXPECT_GT(inkColumns, 10);
  EXPECT_LT(lastInk, 320) << "left-aligned text with the caret after it";
  ASSERT_GT(lastInk, 0);
  // The caret: the rightmost ink is a bar after the last letter, taller than a
  // lower-case letter.
  int tall = 0;
  for (int y = 160; y < 200; ++y) tall += render_tests::At(image, {float(lastInk), float(y)}).r > 200;
  EXPECT_GE(tall, 15);
}

TEST_F(WindowUi, KeysAndLostFocusReachTheInput) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_d;
  SDL_PushEvent(&e);
  Frame();
  EXPECT_TRUE(engine::Input::GetKey(engine::KeyCode::D));
  EXPECT_EQ(engine::Input::GetAxisRaw("Horizontal"), 1);
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  Frame();
  EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::D)) << "released when the window loses the focus";
}

TEST_F(WindowUi, AWorldSpaceCanvasShowsWhereItStandsInTheWorld) {
  // A label 1 x 0.5 world units (100 x 50 canvas units at scale 0.01), 10 units
  // in front of the camera and 2 to the right.
  Spawn(R"([
    {"name": "Camera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]},
    {"name": "Label", "position": [2, 1, 0], "scale": [0.01, 0.01, 0.01],
     "components": [{"type": "Canvas", "renderMode": 1},
                    {"type": "RectTransform", "sizeDelta": [100, 50]}],
     "children": [{"name": "Plate", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": [1, 0, 0, 1]}]}]}
  ])");
  auto image = Frame();
  engine::Vector2 centre, left, outside;
  const auto& view = window->lastView();
  ASSERT_TRUE(engine::render::WorldToScreen(view, {2, 1, 0}, centre));
  ASSERT_TRUE(engine::render::WorldToScreen(view, {1.6f, 1, 0}, left));
  ASSERT_TRUE(engine::render::WorldToScreen(view, {1.3f, 1, 0}, outside));
  EXPECT_GT(render_tests::At(image, centre).r, 200);
  EXPECT_GT(render_tests::At(image, left).r, 200);
  EXPECT_LT(render_tests::At(image, outside).r, 30);
}

}  // namespace
