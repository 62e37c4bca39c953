// Popups: the state applied on wake, show and hide timing, when IsShowing
// changes, requests during an animation, instant changes, time scales, the
// curve driving the value, and popups made from documents.

#include <gtest/gtest.h>

#include <functional>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "tests/support/TestWorld.h"
#include "ui_kit/FadePopupUI.h"
#include "ui_kit/MovePopupUI.h"
#include "ui_kit/ScalePopupUI.h"

using namespace engine;
using UIPopups::BasePopupUI;
using UIPopups::FadePopupUI;
using UIPopups::MovePopupUI;
using UIPopups::ScalePopupUI;
using UIPopups::EasingFunctions::Ease;
using UIPopups::EasingFunctions::Easing;

namespace {

// Builds popups in a simulated world, advances it in fixed steps and compares the animated value,
// IsShowing, the object's active flag and two event counters after chosen frames. A popup comes
// either from Make, which prepares it on an inactive object and wakes it last, or from a spawned
// document. Frame then drives the animations, while the listeners attached by Make fill the
// counters. A popup that starts hidden raises OnHided during its wake, so tests that count later
// hides reset hided after Make.
constexpr float kDt = 1.f / 60;

class PopupTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    world->Step(kDt);  // a frame has run, so the frame time is known
  }
  void Frame(int n = 1) { world->StepFrames(n, kDt); }

  // A popup on a new object; its fields are set and its events counted before it wakes.
  template <class P>
  P* Make(const std::function<void(P&)>& configure = {}) {
    GameObject* o = world->CreateGameObject("Popup");
    // Holds back the wake: a popup applies its initial state once its object becomes active, so
    // the target and fields such as initialHided must be in place before that.
    o->SetActive(false);
    auto* rect = o->AddComponent<RectTransform>();
    auto* group = o->AddComponent<CanvasGroup>();
    P* p = o->AddComponent<P>();
    // The branch not taken is discarded at compile time, so P needs just the target field of its
    // own branch.
    if constexpr (std::is_same_v<P, FadePopupUI>) {
      p->targetCanvasGroup = group;
    } else {
      p->targetTransform = rect;
    }
    // Runs after the default target is assigned, which lets a test replace or clear that target
    // too.
    if (configure) configure(*p);
    p->OnShowed.AddListener([this] { ++showed; });
    p->OnHided.AddListener([this] { ++hided; });
    o->SetActive(true);
    return p;
  }

  // Shared by the popups of one test: making or changing a second popup adds to the same counts.
  int showed = 0, hided = 0;
};

float Alpha(FadePopupUI* p) { return p->targetCanvasGroup->alpha; }

TEST_F(PopupTest, WakeAppliesTheInitialStateInstantly) {
  // Starting hidden is the default: the wake sets alpha 0, switches the object off and raises
  // OnHided once, with no frame stepped.
  FadePopupUI* hidden = Make<FadePopupUI>();
  EXPECT_FALSE(hidden->IsShowing);
  EXPECT_FALSE(hidden->gameObject()->activeSelf());
  EXPECT_EQ(Alpha(hidden), 0);
  EXPECT_EQ(hided, 1);
  EXPECT_EQ(showed, 0);

  hided = 0;
  FadePopupUI* shown = Make<FadePopupUI>([](FadePopupUI& p) { p.initialHided = false; });
  EXPECT_TRUE(shown->IsShowing);
  EXPECT_TRUE(shown->gameObject()->activeSelf());
  EXPECT_EQ(Alpha(shown), 1);
  EXPECT_EQ(showed, 1);
  EXPECT_EQ(hided, 0);
}

TEST_F(PopupTest, ShowRunsTenInterpolatedFramesThenSettlesOnTheEleventh) {
  FadePopupUI* p = Make<FadePopupUI>();
  hided = 0;
  p->Show(true);
  // The object comes on at once; the state waits for the end.
  EXPECT_TRUE(p->gameObject()->activeSelf());
  EXPECT_FALSE(p->IsShowing);
  EXPECT_EQ(Alpha(p), 0);
  // Summed one frame at a time, not computed as frame * kDt, so that the float rounding matches
  // the popup's own sum and the exact comparison below can hold.
  float elapsed = 0;
  for (int frame = 1; frame <= 9; ++frame) {
    elapsed += kDt;
    Frame();
    EXPECT_EQ(Alpha(p), Easing::InOutQuad(elapsed / 0.15f)) << frame;
    EXPECT_FALSE(p->IsShowing) << frame;
  }
  // Nine steps of 1/60 s make 0.15 s. Show itself sets the value for time 0, so frames 1 to 9
  // bring the interpolated values to ten, and the following frame writes the exact end and flips
  // IsShowing.
  EXPECT_LE(elapsed, 0.15f);  // the tenth value is the curve at exactly 1
  EXPECT_LT(Alpha(p), 1.0001f);
  Frame();
  EXPECT_EQ(Alpha(p), 1);
  EXPECT_TRUE(p->IsShowing);
  EXPECT_EQ(showed, 1);

  // Hiding mirrors the timing, but the object has to stay active until the end; it goes off
  // together with the change of IsShowing on the tenth frame.
  p->Show(false);
  Frame(9);
  EXPECT_TRUE(p->IsShowing);
  EXPECT_TRUE(p->gameObject()->activeSelf());
  Frame();
  EXPECT_FALSE(p->IsShowing);
  EXPECT_EQ(Alpha(p), 0);
  EXPECT_EQ(hided, 1);
  EXPECT_FALSE(p->gameObject()->activeSelf());
  // Twice the length of an animation more, to show that neither event is raised again after
  // settling.
  Frame(20);
  EXPECT_EQ(showed, 1);
  EXPECT_EQ(hided, 1);
}

TEST_F(PopupTest, RequestsForTheSettledStateChangeNothing) {
  FadePopupUI* p = Make<FadePopupUI>();
  hided = 0;
  p->Show(false);  // already hidden: the object is not even activated
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_FALSE(p->showRoutine.IsRunning());

  p->ShowInstant(true);
  showed = 0;
  // A value that neither end state would give: a restarted animation or a reapplied end state
  // would overwrite it, so finding 0.7 after 20 frames proves that Show returned early.
  p->targetCanvasGroup->alpha = 0.7f;
  p->Show(true);
  Frame(20);
  EXPECT_EQ(Alpha(p), 0.7f);
  EXPECT_EQ(showed, 0);
  EXPECT_EQ(hided, 0);
}

TEST_F(PopupTest, OppositeRequestDuringAnAnimationIsIgnored) {
  FadePopupUI* p = Make<FadePopupUI>([](FadePopupUI& f) { f.easeType = Ease::Linear; });
  hided = 0;
  p->Show(true);
  Frame(2);
  // The request is dropped, not queued: the show still ends on its tenth frame (2 + 7 + 1), and
  // the 20 frames after that would reveal a hide that had merely been postponed.
  p->Show(false);
  Frame(7);
  EXPECT_FALSE(p->IsShowing);
  Frame();  // 0.15 s after the show began
  EXPECT_TRUE(p->IsShowing);
  EXPECT_EQ(Alpha(p), 1);
  Frame(20);
  EXPECT_TRUE(p->IsShowing);
  EXPECT_TRUE(p->gameObject()->activeSelf());
  EXPECT_EQ(showed, 1);
  EXPECT_EQ(hided, 0);
}

TEST_F(PopupTest, SecondShowOfAFadeRestartsFromTheAlphaReached) {
  FadePopupUI* p = Make<FadePopupUI>([](FadePopupUI& f) { f.easeType = Ease::Linear; });
  p->Show(true);
  Frame(4);
  // Four of nine linear steps give about 0.444, inside the bounds checked next.
  const float reached = Alpha(p);
  ASSERT_GT(reached, 0.3f);
  ASSERT_LT(reached, 0.5f);
  p->Show(true);
  EXPECT_EQ(Alpha(p), reached);  // f(0) of the new animation
  Frame();
  // The new animation covers the remaining distance in a full nine steps: from 0.444 the first one
  // adds 0.556 / 9, about 0.062. The tolerance allows for float rounding.
  EXPECT_NEAR(Alpha(p), reached + (1 - reached) / 9, 1e-5);
  Frame(8);  // a full animation again: 13 frames after the first show
  EXPECT_FALSE(p->IsShowing);
  Frame();
  EXPECT_TRUE(p->IsShowing);
  // The first animation was replaced and raised no event of its own, so two calls to Show end in a
  // single OnShowed.
  EXPECT_EQ(showed, 1);
}

TEST_F(PopupTest, MoveAnimationsStartFromTheirFixedPoints) {
  // Three distinct heights tell the start points apart. Inside this test the name hided means this
  // position and hides the fixture's counter.
  const Vector2 hided{0, -600}, before{0, 600}, shownAt{0, 0};
  MovePopupUI* p = Make<MovePopupUI>([&](MovePopupUI& m) {
    m.easeType = Ease::Linear;
    m.anchoredPositionHided = hided;
    m.anchoredPositionBeforeShowed = before;
    m.anchoredPositionShowed = shownAt;
  });
  RectTransform* rect = p->targetTransform.get();
  EXPECT_EQ(rect->anchoredPosition, hided);
  p->Show(true);
  EXPECT_EQ(rect->anchoredPosition, before);
  Frame(3);
  // Three of nine steps is a third of the way: 600 - 600 / 3 = 400.
  EXPECT_NEAR(rect->anchoredPosition.y, 600 - 600 * (3 * kDt / 0.15f), 1e-3);
  p->Show(true);  // restarts at anchoredPositionBeforeShowed, not where it was
  EXPECT_EQ(rect->anchoredPosition, before);
  Frame(10);
  EXPECT_EQ(rect->anchoredPosition, shownAt);
  EXPECT_TRUE(p->IsShowing);

  // A hide also first jumps to anchoredPositionBeforeShowed, then runs from the shown point.
  rect->anchoredPosition = {5, 5};
  p->Show(false);
  EXPECT_EQ(rect->anchoredPosition, shownAt);
  Frame(3);
  p->Show(false);  // restart of the hide: back to the shown point
  EXPECT_EQ(rect->anchoredPosition, shownAt);
  Frame(10);
  EXPECT_EQ(rect->anchoredPosition, hided);
  EXPECT_FALSE(p->IsShowing);
  EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST_F(PopupTest, UnknownEaseValuesAnimateLinearly) {
  // Numbers cast to Ease without a curve behind them. Three frames of 0.15 s then give 3 / 9,
  // about 0.333, as a linear curve would.
  for (int value : {0, 19, 255, -1}) {
    FadePopupUI* p = Make<FadePopupUI>([&](FadePopupUI& f) { f.easeType = static_cast<Ease>(value); });
    p->Show(true);
    Frame(3);
    float elapsed = 0;
    for (int i = 0; i < 3; ++i) elapsed += kDt;
    EXPECT_FLOAT_EQ(Alpha(p), elapsed / 0.15f) << value;
  }
}

TEST_F(PopupTest, TheCurveValuesReachTheTargetAndTheExactEndFollows) {
  // InExpo starts at 2^-10, not 0; the end is still exactly the showed alpha.
  FadePopupUI* fade = Make<FadePopupUI>([](FadePopupUI& f) { f.easeType = Ease::InExpo; });
  fade->Show(true);
  // Read before a frame has run: Show has already applied the curve's value at time 0.
  EXPECT_EQ(Alpha(fade), 0.0009765625f);
  Frame(10);
  EXPECT_EQ(Alpha(fade), 1);

  // Overshooting curves drive the value past its ends, unclamped.
  ScalePopupUI* scale = Make<ScalePopupUI>([](ScalePopupUI& s) { s.easeType = Ease::InBack; });
  EXPECT_EQ(scale->targetTransform->localScale(), Vector3(0, 0, 0));
  scale->Show(true);
  // Starts above the values InBack gives early on, so the loop records the real minimum. A result
  // below -0.05 shows that the scale was allowed to go negative.
  float lowest = 1;
  for (int i = 0; i < 9; ++i) {
    Frame();
    lowest = std::min(lowest, scale->targetTransform->localScale().x);
    EXPECT_EQ(scale->targetTransform->localScale().x, scale->targetTransform->localScale().z);
  }
  EXPECT_LT(lowest, -0.05f);
  Frame();
  EXPECT_EQ(scale->targetTransform->localScale(), Vector3(1, 1, 1));

  MovePopupUI* move = Make<MovePopupUI>([](MovePopupUI& m) {
    m.easeType = Ease::OutBack;
    m.anchoredPositionBeforeShowed = {-1000, 0};
    m.anchoredPositionShowed = {0, 0};
  });
  move->Show(true);
  // The travel is 1000 units and ends at 0, so an x above 50 means the curve passed 1.05 before
  // the exact end pulled it back.
  float furthest = -1000;
  for (int i = 0; i < 9; ++i) {
    Frame();
    furthest = std::max(furthest, move->targetTransform->anchoredPosition.x);
  }
  EXPECT_GT(furthest, 50);
  Frame();
  EXPECT_EQ(move->targetTransform->anchoredPosition, Vector2(0, 0));
}

TEST_F(PopupTest, ScaledAnimationsWaitForTimeUnscaledOnesDoNot) {
  FadePopupUI* scaled = Make<FadePopupUI>([](FadePopupUI& f) { f.easeType = Ease::Linear; });
  FadePopupUI* real = Make<FadePopupUI>([](FadePopupUI& f) {
    f.easeType = Ease::Linear;
    f.useScaledTime = false;
  });
  world->SetTimeScale(0);
  Frame();  // a paused frame: the scaled frame time is 0 from here on
  scaled->Show(true);
  real->Show(true);
  // Far more than the ten frames a show needs: the unscaled popup finishes, while the scaled one
  // adds zero each frame and stays at its first value.
  Frame(60);
  EXPECT_EQ(Alpha(scaled), 0);
  EXPECT_FALSE(scaled->IsShowing);
  EXPECT_EQ(Alpha(real), 1);
  EXPECT_TRUE(real->IsShowing);
  world->SetTimeScale(1);
  // The waiting animation resumes from where it stood and needs no new Show; eleven frames are one
  // more than a full show takes.
  Frame(11);
  EXPECT_TRUE(scaled->IsShowing);
  EXPECT_EQ(Alpha(scaled), 1);
}

TEST_F(PopupTest, ShowInstantOnAnInactiveObject) {
  // Fade activates its object; move and scale leave it inactive but report shown.
  FadePopupUI* fade = Make<FadePopupUI>();
  MovePopupUI* move = Make<MovePopupUI>([](MovePopupUI& m) { m.anchoredPositionShowed = {10, 20}; });
  ScalePopupUI* scale = Make<ScalePopupUI>([](ScalePopupUI& s) { s.scaleShowed = 2; });
  // Waking the three raised hides only; from here the shared counter should gain one for each
  // popup.
  showed = 0;
  fade->ShowInstant(true);
  move->ShowInstant(true);
  scale->ShowInstant(true);
  EXPECT_EQ(showed, 3);
  EXPECT_TRUE(fade->gameObject()->activeSelf());
  EXPECT_EQ(Alpha(fade), 1);
  EXPECT_FALSE(move->gameObject()->activeSelf());
  EXPECT_TRUE(move->IsShowing);
  EXPECT_EQ(move->targetTransform->anchoredPosition, Vector2(10, 20));
  EXPECT_FALSE(scale->gameObject()->activeSelf());
  EXPECT_TRUE(scale->IsShowing);
  EXPECT_EQ(scale->targetTransform->localScale(), Vector3(2, 2, 2));
}

TEST_F(PopupTest, ShowInstantLeavesARunningAnimationToFinish) {
  // With disableOnHide off, the instant hide below leaves the object active, and the show routine
  // can keep running on it.
  FadePopupUI* p = Make<FadePopupUI>([](FadePopupUI& f) { f.disableOnHide = false; });
  hided = 0;
  p->Show(true);
  Frame(3);
  p->ShowInstant(false);
  EXPECT_FALSE(p->IsShowing);
  EXPECT_EQ(hided, 1);
  // Three frames before the instant hide and seven after make the usual ten, so the interruption
  // does not lengthen the show.
  Frame(7);  // the show animation goes on from the alpha it set and ends shown
  EXPECT_TRUE(p->IsShowing);
  EXPECT_EQ(Alpha(p), 1);
  EXPECT_EQ(showed, 1);
}

TEST_F(PopupTest, AnimationTimesOfZeroOrLessSettleInsideTheShowCall) {
  for (float time : {0.f, -1.f}) {
    showed = 0;
    FadePopupUI* p = Make<FadePopupUI>([&](FadePopupUI& f) { f.animationTime = time; });
    // No frame is stepped after this call, so the checks see what Show did by itself. The wake
    // raised OnHided, not OnShowed, which leaves showed at 1.
    p->Show(true);
    EXPECT_TRUE(p->IsShowing) << time;
    EXPECT_EQ(Alpha(p), 1) << time;
    EXPECT_EQ(showed, 1) << time;
  }
}

TEST_F(PopupTest, MissingTargetOrDestroyedPopupDoNothing) {
  // A fade popup without a canvas group ignores instant changes silently.
  FadePopupUI* bare = Make<FadePopupUI>([](FadePopupUI& f) { f.targetCanvasGroup = nullptr; });
  // Even the wake's hide was skipped: the object stays on and no event was raised.
  EXPECT_TRUE(bare->gameObject()->activeSelf());
  EXPECT_EQ(hided, 0);
  bare->ShowInstant(true);
  EXPECT_FALSE(bare->IsShowing);
  EXPECT_EQ(showed, 0);
  EXPECT_TRUE(log->Entries().empty());

  FadePopupUI* p = Make<FadePopupUI>();
  hided = 0;
  Destroy(p->gameObject());
  // The popup is already marked for destruction here, so Show must neither activate the object nor
  // log. After the next frame the test reads its own counter and no longer touches the popup.
  p->Show(true);
  EXPECT_FALSE(p->gameObject()->activeSelf());
  EXPECT_TRUE(log->Entries().empty());
  Frame();
  EXPECT_EQ(showed, 0);
}

class PopupDocumentTest : public PopupTest {};

TEST_F(PopupDocumentTest, DocumentsSetTheEaseByNameOrNumberAndButtonsDriveThePopup) {
  // References are paths from the root, such as "Canvas/Popup". The button names the base class
  // BasePopupUI, which has to find the FadePopupUI on the target. "Shown" starts inactive, so
  // finding it active later proves that OnShowed ran with its argument.
  auto roots = Spawn(R"([
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Popup", "components": [
        {"type": "RectTransform"}, {"type": "CanvasGroup"},
        {"type": "UIPopups::FadePopupUI", "targetCanvasGroup": "Canvas/Popup", "easeType": "OutBack",
         "animationTime": 0.3, "OnShowed": [{"target": "Canvas/Shown", "method": "SetActive", "arg": true}]}
      ]},
      {"name": "Other", "components": [
        {"type": "RectTransform"},
        {"type": "UIPopups::ScalePopupUI", "targetTransform": "Canvas/Other", "easeType": 255, "initialHided": false}
      ]},
      {"name": "Bad", "components": [{"type": "UIPopups::MovePopupUI", "easeType": "Sideways"}]},
      {"name": "Shown", "active": false},
      {"name": "Open", "components": [{"type": "Button",
        "onClick": [{"target": "Canvas/Popup", "type": "UIPopups::BasePopupUI", "method": "Show", "arg": true}]}]}
    ]}])");
  ASSERT_EQ(roots.size(), 1u);
  Transform* canvas = roots[0]->transform();
  auto* popup = canvas->Find("Popup")->gameObject()->GetComponent<FadePopupUI>();
  auto* other = canvas->Find("Other")->gameObject()->GetComponent<ScalePopupUI>();
  ASSERT_TRUE(popup && other);
  EXPECT_EQ(popup->easeType, Ease::OutBack);
  EXPECT_EQ(popup->animationTime, 0.3f);
  // An unlisted number is kept as it is, while an unknown name such as "Sideways" is reported in
  // the log.
  EXPECT_EQ(static_cast<int>(other->easeType), 255);
  EXPECT_TRUE(other->IsShowing);
  EXPECT_TRUE(log->Contains("Sideways"));

  EXPECT_FALSE(popup->gameObject()->activeSelf());
  canvas->Find("Open")->gameObject()->GetComponent<Button>()->Click();
  EXPECT_TRUE(popup->gameObject()->activeSelf());
  // At 0.3 s the show takes about 19 frames, well inside the limit of 60.
  world->StepUntil([&] { return popup->IsShowing; }, 60);
  EXPECT_TRUE(canvas->Find("Shown")->gameObject()->activeSelf());
}

}  // namespace
