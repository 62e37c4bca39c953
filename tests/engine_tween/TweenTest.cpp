// Tween timing, eases, delays, completion, kills and time scales.

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Runs tweens against a live world and checks the animated values after a counted number of
// frames. The fixture makes one Panel object with a rectangle and a canvas group, and a test
// attaches tweens to them, steps the world through Frame at 1/60 s a frame, then reads the fields
// back. Expected values follow from frame counts: 0.1 s is 6 frames, 0.5 s is 30. Nothing moves
// between a tween's creation and the next Frame, which several tests use to change a start value
// or set the time scale first.
class TweenTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    object = world->CreateGameObject("Panel");
    rect = object->AddComponent<RectTransform>();
    group = object->AddComponent<CanvasGroup>();
  }
  void Frame(int n = 1) { world->StepFrames(n, 1.f / 60); }
  GameObject* object = nullptr;
  RectTransform* rect = nullptr;
  CanvasGroup* group = nullptr;
};

TEST_F(TweenTest, ReachesTheEndExactlyOnTheLastFrameAndCompletesOnce) {
  // Neither 0.1 nor 0.3 has an exact float form, so a last step computed as start plus difference
  // could miss the target by rounding. The check after frame 30 guards the landing on the end
  // value.
  rect->anchoredPosition = {0.1f, 0};
  int completions = 0;
  Tween t = tween::AnchorPos(rect, {0.3f, -40}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Frame(15);
  EXPECT_NEAR(rect->anchoredPosition.y, -20, 1e-3);
  EXPECT_TRUE(t.IsActive());
  // 29 frames are about 0.483 s, one frame short of the end, so a completion here would be early.
  Frame(14);
  EXPECT_EQ(completions, 0);
  Frame();  // the 30th frame of 1/60 s: 0.5 s
  EXPECT_EQ(rect->anchoredPosition, Vector2(0.3f, -40));
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsActive());
  Frame(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tween::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
  group->alpha = 1;
  tween::Fade(group, 0, 0.2f).SetDelay(0.1f).SetEase(Ease::Linear);
  Frame(3);
  group->alpha = 0.5f;  // changed during the delay: the tween starts from here
  Frame(3);
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  // 6 of the 12 frames of the fade: from 0.5 that gives 0.25. A start value taken at creation
  // would have been 1 and would give 0.5 here.
  Frame(6);
  EXPECT_NEAR(group->alpha, 0.25f, 1e-4);
  Frame(6);
  EXPECT_EQ(group->alpha, 0);
}

TEST_F(TweenTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
    auto e = static_cast<Ease>(i);
    EXPECT_EQ(EaseValue(e, 0), 0) << EaseName(e);
    EXPECT_EQ(EaseValue(e, 1), 1) << EaseName(e);
  }
  struct Case {
    Ease ease;
    // Values follow from the formulas: InCubic at 0.5 is 0.125, OutQuad is 1 - 0.25 = 0.75, and
    // OutBounce first touches 1 at 1 / 2.75.
    float t, value;
  } cases[] = {{Ease::Linear, 0.25f, 0.25f},   {Ease::InQuad, 0.5f, 0.25f},  {Ease::OutQuad, 0.5f, 0.75f},
               {Ease::InOutQuad, 0.5f, 0.5f},  {Ease::InCubic, 0.5f, 0.125f}, {Ease::InOutSine, 0.5f, 0.5f},
               {Ease::OutBounce, 1 / 2.75f, 1}, {Ease::InOutBounce, 0.5f, 0.5f}};
  for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-5) << EaseName(c.ease);
  // Back curves overshoot, and a tween follows them past its ends.
  EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0);
  EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1);
  rect->localScale();
  tween::Scale(object->transform(), 1, 0.5f).SetEase(Ease::OutBack);
  // Set after the tween is made but before its first frame. The tween reads its start when it
  // begins, so it runs from 0 to 1 and has a range to overshoot.
  object->transform()->localScale = Vector3(0);
  float peak = 0;
  for (int i = 0; i < 30; ++i) {
    Frame();
    // The overshoot is gone by the last frame, so the largest value has to be sampled along the
    // way.
    peak = std::max(peak, object->transform()->localScale.x);
  }
  EXPECT_GT(peak, 1);
  EXPECT_EQ(object->transform()->localScale, Vector3(1));
}

TEST_F(TweenTest, KillStopsWithoutCompletingUnlessAskedTo) {
  int completions = 0;
  tween::Fade(group, 0, 1).OnComplete([&] { ++completions; });
  tween::Scale(object->transform(), 2, 1).OnComplete([&] { ++completions; });
  auto* other = world->CreateGameObject("Other")->AddComponent<CanvasGroup>();
  tween::Fade(other, 0, 1);
  Frame(10);
  float alpha = group->alpha;
  // Killing by the object ends the tweens of its components and transform, not the other object's.
  EXPECT_EQ(tween::Kill(object), 2);
  EXPECT_FALSE(tween::IsTweening(object));
  EXPECT_TRUE(tween::IsTweening(other));
  // With the 10 frames before the kill this makes 70, past the 60 a one-second tween needs, so a
  // surviving tween would have changed alpha and completed.
  Frame(60);
  EXPECT_EQ(group->alpha, alpha);
  EXPECT_EQ(completions, 0);

  tween::Fade(group, 0.2f, 1).OnComplete([&] { ++completions; });
  Frame();
  // One frame into the second-long fade, passing true jumps alpha to the end value 0.2 and runs
  // the completion.
  EXPECT_EQ(tween::Kill(group, true), 1);
  EXPECT_FLOAT_EQ(group->alpha, 0.2f);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ATweenDiesWithItsTargetOrItsOwner) {
  int completions = 0;
  tween::Fade(group, 0, 0.2f).OnComplete([&] { ++completions; });
  auto* owner = world->CreateGameObject("Owner");
  auto* label = world->CreateGameObject("Label")->AddComponent<Text>();
  // The label itself stays alive; the fade is tied to owner as well, so destroying owner is what
  // ends it. Alpha above 0 at the end shows the fade was cut off.
  tween::Fade(label, 0, 0.2f).DieWith(owner).OnComplete([&] { ++completions; });
  Destroy(object);
  Destroy(owner);
  Frame(30);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(tween::ActiveCount(), 0);
  EXPECT_GT(label->color.a, 0);
}

TEST_F(TweenTest, ScaledTweensHoldWhilePausedUnscaledOnesRun) {
  auto* b = world->CreateGameObject("B")->AddComponent<CanvasGroup>();
  tween::Fade(group, 0, 0.25f);
  // SetUpdate(true) puts this tween on unscaled time, so a time scale of 0 does not hold it.
  tween::Fade(b, 0, 0.25f).SetUpdate(true);
  world->SetTimeScale(0);
  // 20 frames exceed the 15 that 0.25 s takes, enough for the unscaled fade to finish while the
  // scaled one has not moved.
  Frame(20);
  EXPECT_EQ(group->alpha, 1);
  EXPECT_EQ(b->alpha, 0);
  world->SetTimeScale(1);
  Frame(15);
  EXPECT_EQ(group->alpha, 0);
}

TEST_F(TweenTest, CompletionsMayChainTweensAndLoopsRepeat) {
  std::vector<std::string> seen;
  tween::SizeDeltaY(rect, 300, 0.1f).OnComplete([&] {
    seen.push_back("opened");
    // The second tween starts from inside the first one's completion, on the same rectangle, so
    // the tween update must cope with additions while it runs callbacks.
    tween::SizeDeltaY(rect, 100, 0.1f).OnComplete([&] { seen.push_back("closed"); });
  });
  Frame(20);
  EXPECT_EQ(seen, (std::vector<std::string>{"opened", "closed"}));
  EXPECT_EQ(rect->sizeDelta, Vector2(100, 100));

  int done = 0;
  // Two yoyo loops of 6 frames: out to 10, back through 5 after 3 more frames, and home to 0 on
  // frame 12. The completion comes once, after both loops.
  tween::AnchorPosX(rect, 10, 0.1f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
  Frame(6);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 10);
  Frame(3);
  EXPECT_NEAR(rect->anchoredPosition.x, 5, 1e-3);
  Frame(3);
  EXPECT_EQ(rect->anchoredPosition.x, 0);
  EXPECT_EQ(done, 1);

  int calls = 0;
  // 0.05 s is 3 frames: not yet due after 2, and past due after 4.
  tween::DelayedCall(0.05f, [&] { ++calls; });
  Frame(2);
  EXPECT_EQ(calls, 0);
  Frame(2);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, ACompletionThatThrowsIsLoggedAndTheFrameGoesOn) {
  tween::Fade(group, 0, 0.05f).OnComplete([] { throw std::runtime_error("bad callback"); });
  auto* b = world->CreateGameObject("B")->AddComponent<CanvasGroup>();
  // Made after the throwing tween and due on the same frame, so it shows that the exception does
  // not stop the other tween.
  tween::Fade(b, 0, 0.05f);
  Frame(5);
  EXPECT_TRUE(log->Contains("bad callback"));
  EXPECT_EQ(b->alpha, 0);
}

TEST_F(TweenTest, TweensOfNothingAreEmpty) {
  // Fade is overloaded on its target type, so the null needs a cast to choose the CanvasGroup
  // version.
  Tween t = tween::Fade(static_cast<CanvasGroup*>(nullptr), 0, 1);
  EXPECT_FALSE(t.IsActive());
  t.SetDelay(1).SetEase(Ease::OutBack).Kill();  // harmless
  EXPECT_TRUE(log->Contains("without a target"));
}

}  // namespace
