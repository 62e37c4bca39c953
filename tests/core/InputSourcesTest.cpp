// The keyboard-and-mouse and the touch input sources.

#include <gtest/gtest.h>

#include "core/MobileInput.h"
#include "core/StandaloneInput.h"
#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Stands in for the on-screen joystick: the test sets stick and the source reads it back through
// JoystickDirection.
class Controls : public TouchControls {
 public:
  Vector2 stick{0, 0};
  Vector2 JoystickDirection() const override { return stick; }
};

class InputSourcesTest : public testing_support::TestWorld {
 protected:
  void Frame() { world->Step(1.f / 60); }
};

TEST_F(InputSourcesTest, KeyboardPressesCountInTheirFirstFrameOnly) {
  StandaloneInput input;
  struct Case {
    KeyCode key;
    bool (StandaloneInput::*read)() const;
  } cases[] = {{KeyCode::Space, &StandaloneInput::JetPackActivate},
               {KeyCode::Mouse0, &StandaloneInput::Attack},
               {KeyCode::Mouse1, &StandaloneInput::ShootActivate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(KeyCodeName(c.key));
    Input::FeedKey(c.key, true);
    // A fed key is read after the next step, which makes this its first frame.
    Frame();
    EXPECT_TRUE((input.*c.read)());
    Frame();  // still held
    EXPECT_FALSE((input.*c.read)());
    // The release gets a frame of its own before the next case.
    Input::FeedKey(c.key, false);
    Frame();
  }
}

TEST_F(InputSourcesTest, KeyboardMovesAndTheMouseLooks) {
  StandaloneInput input;
  // Without smoothing the axes reach their full -1 and 1 within the single frame below.
  Input::SetAxisSmoothing(0);
  Input::FeedKey(KeyCode::A, true);
  Input::FeedKey(KeyCode::W, true);
  Input::FeedMouseDelta({20, 50});  // right and up
  Frame();
  EXPECT_EQ(input.MoveVector(), Vector2(-1, 1));
  // The axes swap and the scale is 0.1: 50 up becomes x = -5, 20 right becomes y = 2.
  EXPECT_FLOAT_EQ(input.LookVector().x, -5);  // up turns the pitch down: negative
  EXPECT_FLOAT_EQ(input.LookVector().y, 2);
}

TEST_F(InputSourcesTest, TouchSourceFollowsTheControlsAndReadsNothingOnceTheyAreGone) {
  auto* controls = world->CreateGameObject("Controls")->AddComponent<Controls>();
  MobileInput input(controls);
  controls->stick = {0.5f, -1};
  controls->LookVector = {3, 4};  // right 3, up 4
  controls->JetpackPressed = true;
  EXPECT_EQ(input.MoveVector(), Vector2(0.5f, -1));
  // Same swap and sign as the mouse but no scaling: (3, 4) becomes (-4, 3).
  EXPECT_EQ(input.LookVector(), Vector2(-4, 3));
  for (int i = 0; i < 3; ++i) {
    Frame();
    EXPECT_TRUE(input.JetPackActivate());  // as long as the controls hold it
  }
  EXPECT_FALSE(input.Attack());
  // The source outlives its controls; once the step has destroyed them it must read zero and
  // false.
  Destroy(controls->gameObject());
  Frame();
  EXPECT_EQ(input.MoveVector(), Vector2(0, 0));
  EXPECT_FALSE(input.JetPackActivate());
}

}  // namespace
