// Keys, axes and pointers as a frame sees them.

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

class InputTest : public testing_support::TestWorld {
 protected:
  // Fed input becomes visible with the next step, so tests feed first, call this and then query.
  void Frame() { world->Step(1.f / 60); }
};

TEST_F(InputTest, KeyDownOnlyInTheFrameOfThePressWhileHeldLasts) {
  Input::FeedKey(KeyCode::Space, true);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  // A window's key repeat feeds more downs: still no new press.
  Input::FeedKey(KeyCode::Space, true);
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  Input::FeedKey(KeyCode::Space, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  // A release, like a press, is reported for one frame only.
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

TEST_F(InputTest, DownAndUpBetweenTwoFramesStillCountAsAPress) {
  Input::FeedKey(KeyCode::E, true);
  Input::FeedKey(KeyCode::E, false);
  // Both edges are kept for the frame although the key is already up at its end. Comparing only
  // the held state between frames would miss a quick tap.
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::E));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::E));
  EXPECT_FALSE(Input::GetKey(KeyCode::E));
}

TEST_F(InputTest, KeyNamesOfTheWindowAndOfScripts) {
  struct Case {
    // Covers different spellings of one key, such as "up" and "UpArrow" or "return" and "enter".
    // Unknown and empty names give None.
    const char* name;
    KeyCode key;
  } cases[] = {{"Space", KeyCode::Space},   {"space", KeyCode::Space},      {"a", KeyCode::A},
               {"W", KeyCode::W},           {"Mouse0", KeyCode::Mouse0},    {"left shift", KeyCode::LeftShift},
               {"up", KeyCode::UpArrow},    {"UpArrow", KeyCode::UpArrow},  {"escape", KeyCode::Escape},
               {"return", KeyCode::Return}, {"enter", KeyCode::Return},     {"1", KeyCode::Alpha1},
               {"F12", KeyCode::F12},       {"nonsense", KeyCode::None},    {"", KeyCode::None}};
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
  EXPECT_STREQ(KeyCodeName(KeyCode::Mouse1), "Mouse1");
  // An unknown name is refused with false and does not feed a key.
  EXPECT_FALSE(Input::FeedKey("nonsense", true));
}

TEST_F(InputTest, MoveAxesFromLettersAndArrowsWithSmoothing) {
  Input::FeedKey(KeyCode::D, true);
  Input::FeedKey(KeyCode::UpArrow, true);
  Frame();
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 3.f / 60, 1e-5);  // 3 units a second
  // With the first frame that makes 21 steps of 0.05, or 1.05, so the value has to stop at 1.
  world->StepFrames(20);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1);
  // Reversing snaps through zero first.
  Input::FeedKey(KeyCode::D, false);
  Input::FeedKey(KeyCode::A, true);
  Frame();
  // From 1 without the snap, one frame would only reach 0.95. Starting at zero, it gives -0.05.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -3.f / 60, 1e-5);
  // With smoothing 0 the axis takes its raw value in a single frame.
  Input::SetAxisSmoothing(0);
  Frame();
  EXPECT_EQ(Input::GetAxis("Horizontal"), -1);
}

TEST_F(InputTest, MouseAxesAreThisFramesMovement) {
  Input::FeedMouseDelta({30, -20});
  Input::FeedMouseDelta({10, 0});
  Frame();
  // Deltas fed before one frame add up and are scaled by 0.1: 30 + 10 gives 4, and -20 gives -2.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 4);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2);
  Frame();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_EQ(Input::GetAxis("Unknown Axis"), 0);
  EXPECT_EQ(log->Count("Input axis 'Unknown Axis' is not set up"), 1);
  // A second query of the same unknown axis adds no message, so polling it each frame does not
  // flood the log.
  Input::GetAxis("Unknown Axis");
  EXPECT_EQ(log->Count("Input axis 'Unknown Axis' is not set up"), 1);
}

TEST_F(InputTest, TouchesAndTheMouseButtons) {
  Input::FeedPointerDown(0, {100, 100});
  Input::FeedPointerDown(-1, {5, 5}, 1);  // right button: a key, not a pointer
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::GetTouch(0).began);
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::PointerEventsThisFrame().size(), 1u);
  Input::FeedPointerMove(0, {130, 90});
  Frame();
  // The move is measured from the last position: 130 - 100 and 90 - 100.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -10));
  Input::FeedPointerUp(0, {130, 90});
  Frame();
  // A lifted touch stays listed for the frame that reports its end and is gone in the next.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::GetTouch(0).ended);
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0);  // out of range: logged, blank
  EXPECT_TRUE(log->Contains("out of range"));
}

TEST_F(InputTest, ReleaseAllLiftsHeldKeysAndPointers) {
  Input::FeedKey(KeyCode::W, true);
  Input::FeedPointerDown(2, {10, 10});
  Frame();
  // The releases pass through the next frame like fed ones, so code waiting for a key up or a
  // pointer up still sees it.
  Input::ReleaseAll();
  Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  // The Down event belonged to the previous frame, so the Up is the only event left.
  ASSERT_EQ(Input::PointerEventsThisFrame().size(), 1u);
  EXPECT_EQ(Input::PointerEventsThisFrame()[0].phase, PointerPhase::Up);
}

TEST_F(InputTest, EveryWorldStartsWithoutInput) {
  Input::FeedKey(KeyCode::Space, true);
  Frame();
  // Ends the old world before the new one is built. Assigning the new world directly would
  // construct it while the old one still lived, and the old one would be destroyed last.
  world.reset();
  world = std::make_unique<World>();
  world->Step(1.f / 60);
  // Input is reached through static calls and Space was not released, so starting a new world must
  // have cleared it.
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(Input::screenWidth(), 1920);
}

}  // namespace
