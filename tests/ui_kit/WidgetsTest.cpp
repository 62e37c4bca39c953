// The one-of-many group, the toast banner, the loading button, the glare
// blink and the highlight sweep.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "tests/support/TestWorld.h"
#include "ui_kit/GlareView.h"
#include "ui_kit/LoadingIndicatorButton.h"
#include "ui_kit/NotificationView.h"
#include "ui_kit/SelectablesGroup.h"
#include "ui_kit/TransfusionView.h"

using namespace engine;

namespace {

// Spawns small widgets from inline documents and checks their state at chosen moments of simulated
// time. Load stores the spawned root, and Get and Object look up parts relative to it, so a test
// loads before it looks anything up. The group tests follow clicks through to recorded selection
// events; the toast, glare and sweep tests compare positions or alpha with a timeline, allowing a
// few frames of lateness because phases end on whole frames.
constexpr float kDt = 1.f / 60;

class WidgetTest : public testing_support::TestWorld {
 protected:
  void Frame(int n = 1) { world->StepFrames(n, kDt); }
  GameObject* Object(const std::string& path) {
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  template <class T>
  T* Get(const std::string& path) {
    // An empty path means the root itself, which a lookup among its children could not return.
    GameObject* o = path.empty() ? root : Object(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  void Load(const std::string& node) {
    auto roots = Spawn("[" + node + "]");
    // A failed ASSERT leaves just this helper; root then keeps its earlier value.
    ASSERT_EQ(roots.size(), 1u);
    root = roots[0];
  }
  GameObject* root = nullptr;
};

// ---------------------------------------------------------------- group

std::string ButtonNode(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
            {"type": "SelectableButton", "highlightedObject": "Group/)" + name + R"(/Glow"}],
            "children": [{"name": "Glow", "active": false}]})";
}

class GroupTest : public WidgetTest {
 protected:
  void Make(const std::string& children) {
    Load(R"({"name": "Group", "components": [{"type": "RectTransform"}, {"type": "CanvasGroup"},
             {"type": "SelectablesGroup", "targetCanvasGroup": "Group", "notActiveAlpha": 0.4}],
             "children": [)" + children + "]}");
    group = Get<SelectablesGroup>("");
    // Attached after spawning, so events holds what is raised from here on. The 8-bit index is
    // widened to int to compare with plain int lists.
    group->onSelectedChanged.AddListener([this](std::uint8_t n) { events.push_back(n); });
  }
  // In the order of the group's list, which can differ from the sibling order when a child was
  // skipped.
  std::vector<bool> Highlights() {
    std::vector<bool> out;
    for (auto& b : group->selectableButtons) out.push_back(b->highlightedObject->activeSelf());
    return out;
  }
  void Click(const std::string& path) { Get<Button>(path)->Click(); }
  SelectablesGroup* group = nullptr;
  std::vector<int> events;
};

TEST_F(GroupTest, SelectsTheFirstAtStartAndOnEveryEnableAndFollowsClicks) {
  Make(ButtonNode("A") + "," + ButtonNode("B") + "," + ButtonNode("C"));
  EXPECT_TRUE(events.empty());  // the first enable finds an empty list
  // The children register by the end of this frame, and the group then selects index 0 and reports
  // it.
  Frame();
  EXPECT_EQ(group->selectableButtons.size(), 3u);
  EXPECT_EQ(events, std::vector<int>{0});
  EXPECT_EQ(Highlights(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(group->selectableButtons[0]->IsSelected);

  Click("C");
  EXPECT_EQ(events, (std::vector<int>{0, 2}));
  EXPECT_EQ(group->currentSelected, 2);
  EXPECT_EQ(Highlights(), (std::vector<bool>{false, false, true}));
  Click("C");  // the same choice again still reports
  EXPECT_EQ(events, (std::vector<int>{0, 2, 2}));

  // Switching off and on again forgets the choice of C: the enable selects index 0, reports it and
  // clears the flag on C.
  root->SetActive(false);
  root->SetActive(true);
  EXPECT_EQ(events, (std::vector<int>{0, 2, 2, 0}));
  EXPECT_EQ(Highlights(), (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(group->selectableButtons[2]->IsSelected);
}

TEST_F(GroupTest, ChildWithoutAButtonIsReportedAndSkipped) {
  Make(R"({"name": "Picture", "components": [{"type": "RectTransform"}, {"type": "Image"}]},)" + ButtonNode("A") + "," +
       ButtonNode("B"));
  Frame();
  EXPECT_EQ(log->Count("SelectableGroup should contain in children ONLY SelectableButtons!"), 1);
  ASSERT_EQ(group->selectableButtons.size(), 2u);
  // Id is the sibling index, counting the picture at 0, while the list holds the buttons alone.
  // "A" is therefore Id 1 at list position 0, and "B" is Id 2 at position 1.
  EXPECT_EQ(group->selectableButtons[0]->Id, 1);
  EXPECT_EQ(group->selectableButtons[1]->Id, 2);
  // A click reports the sibling index: "B" (2) names no entry and is refused
  // with a warning; "A" (1) selects the list's second entry.
  Click("B");
  EXPECT_EQ(group->currentSelected, 0);
  EXPECT_TRUE(log->Contains("no button at index 2"));
  Click("A");
  EXPECT_EQ(events, (std::vector<int>{0, 1}));
  EXPECT_TRUE(group->selectableButtons[1]->IsSelected);
}

TEST_F(GroupTest, InteractableSwitchDimsAndReturnsToTheFirst) {
  Make(ButtonNode("A") + "," + ButtonNode("B") + "," + ButtonNode("C"));
  Frame();
  Click("B");
  events.clear();
  // Disabling clears the highlights and dims the group to notActiveAlpha, but it keeps
  // currentSelected and raises no event.
  group->SetInteractable(false);
  EXPECT_EQ(Highlights(), (std::vector<bool>{false, false, false}));
  EXPECT_FLOAT_EQ(Get<CanvasGroup>("")->alpha, 0.4f);
  EXPECT_EQ(group->currentSelected, 1);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(Get<Button>("A")->IsInteractable());
  // A click on a disabled button must not reach the group.
  Click("C");
  EXPECT_TRUE(events.empty());

  // The remembered index 1 is not restored: enabling selects the first button again and reports 0.
  group->SetInteractable(true);
  EXPECT_EQ(Get<CanvasGroup>("")->alpha, 1);
  EXPECT_EQ(events, std::vector<int>{0});
  EXPECT_EQ(Highlights(), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(Get<Button>("C")->IsInteractable());
}

TEST_F(GroupTest, ButtonIdFollowsANewParent) {
  Make(ButtonNode("A") + "," + ButtonNode("B"));
  Frame();
  GameObject* shelf = world->CreateGameObject("Shelf");
  // Takes index 0 on the shelf, so the button moved there next becomes child 1.
  world->CreateGameObject("First", shelf->transform());
  // Kept as a pointer, because the path "A" no longer leads to the button once it has left the
  // root.
  auto* a = Get<SelectableButton>("A");
  a->transform()->SetParent(shelf->transform(), false);
  Click("B");  // B is now the group's first child, but keeps its Id until its parent changes
  EXPECT_EQ(events.back(), 1);
  shelf->transform()->GetChild(1)->gameObject()->GetComponent<Button>()->Click();
  EXPECT_EQ(a->Id, 1);
  EXPECT_EQ(events.back(), 1);
  a->transform()->SetParent(root->transform(), false);
  // SetParent puts the button last, after B, at index 1; this call moves it to 0. The Id must
  // reflect the final place by the time of the click.
  a->transform()->SetAsFirstSibling();
  a->GetComponent<Button>()->Click();  // back under the group, as its first child
  EXPECT_EQ(a->Id, 0);
  EXPECT_EQ(events.back(), 0);
}

// ---------------------------------------------------------------- toast

class ToastTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    Load(R"({"name": "Banner", "components": [
              {"type": "RectTransform", "anchoredPosition": [7, 7]},
              {"type": "NotificationView", "notifyText": "Banner/Text", "showedAnchoredPos": [0, -50],
               "hidedAnchoredPos": [0, 150], "secondsForShow": 0.25, "secondsStay": 0.5, "secondsForHide": 0.25,
               "animationEase": "Linear"}],
             "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})");
    view = Get<NotificationView>("");
    rect = Get<RectTransform>("");
    text = Get<Text>("Text");
    // Lets the banner start and take its hidden position. It also puts the clock one frame ahead,
    // which the end time in the first toast test includes.
    Frame();
  }
  NotificationView* view = nullptr;
  RectTransform* rect = nullptr;
  Text* text = nullptr;
};

TEST_F(ToastTest, OneToastAtATimeAndLaterMessagesAreDropped) {
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, 150));  // placed hidden at start
  view->Notify("first");
  view->Notify("second");
  EXPECT_TRUE(view->IsShowing);
  EXPECT_EQ(text->text, "first");
  // The slide-in of 0.25 s plus two frames of slack.
  world->StepSeconds(0.25f + 2 * kDt);
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, -50));
  world->StepSeconds(0.5f);  // stay, then the slide-out begins
  // About 0.78 s in, past the 0.75 s at which the slide-out starts. The banner still counts as
  // showing, so the message is dropped although it is already leaving.
  view->Notify("third");
  EXPECT_EQ(text->text, "first");
  EXPECT_TRUE(view->IsShowing);
  ASSERT_TRUE(world->StepUntil([&] { return !view->IsShowing; }, 60));
  // Idle only once the slide-out has completed.
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, 150));
  // 0.25 in, 0.5 of stay and 0.25 out make 1 s, counted from the frame run in SetUp; three frames
  // of lateness are allowed.
  EXPECT_NEAR(world->time(), kDt + 1.0, 3 * kDt);
  view->Notify("fourth");
  EXPECT_EQ(text->text, "fourth");
  EXPECT_TRUE(view->IsShowing);
}

TEST_F(ToastTest, ABannerSwitchedOffMidToastReturnsToIdle) {
  view->Notify("first");
  // Ten frames are about 0.17 s, so the banner is caught in the middle of its 0.25 s slide-in.
  Frame(10);
  root->SetActive(false);
  EXPECT_FALSE(view->IsShowing);
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, 150));
  // A tween that survived the switch-off would move the banner away from its hidden place during
  // these frames.
  Frame(10);
  EXPECT_EQ(rect->anchoredPosition, Vector2(0, 150));  // no slide tween is left running
  root->SetActive(true);
  // Accepted only if the switch-off really cleared the showing state, since a busy banner drops
  // messages.
  view->Notify("next");
  EXPECT_EQ(text->text, "next");
  ASSERT_TRUE(world->StepUntil([&] { return !view->IsShowing; }, 120));
}

// ---------------------------------------------------------------- loading button

TEST_F(WidgetTest, LoadingStateDisablesTheControlAndSwapsFacesWhenAsked) {
  // Both settings disable the button; they differ in whether the label gives way to the spinner. A
  // new tree is loaded for each, so no state carries over.
  for (bool changeView : {false, true}) {
    Load(R"({"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"},
              {"type": "LoadingIndicatorButton", "changeViewOnLoading": )" + std::string(changeView ? "true" : "false") +
         R"(, "defaultViewObject": "Play/Label", "inLoadingViewObject": "Play/Spinner"}],
              "children": [{"name": "Label"}, {"name": "Spinner", "active": false}]})");
    auto* loading = Get<LoadingIndicatorButton>("");
    auto* button = Get<Button>("");
    GameObject* label = Object("Label");
    GameObject* spinner = Object("Spinner");
    loading->SetLoading(true);  // no selectable set: the control on the same object
    EXPECT_FALSE(button->IsInteractable()) << changeView;
    EXPECT_EQ(label->activeSelf(), !changeView);
    EXPECT_EQ(spinner->activeSelf(), changeView);
    // Ends in the same state for both settings: the control is usable, the label on and the
    // spinner off.
    loading->SetLoading(false);
    EXPECT_TRUE(button->IsInteractable());
    EXPECT_TRUE(label->activeSelf());
    EXPECT_FALSE(spinner->activeSelf());
  }
}

// ---------------------------------------------------------------- glare and sweep

TEST_F(WidgetTest, GlareRisesFallsRestsAndRepeats) {
  // The alpha of 0.9 lies outside the range 0.2 to 0.8, so the first check shows that the enable
  // overwrote it.
  Load(R"({"name": "Glare", "components": [{"type": "CanvasGroup", "alpha": 0.9},
            {"type": "GlareView", "glareObject": "Glare", "minMaxAlpha": [0.2, 0.8]}]})");
  auto* group = Get<CanvasGroup>("");
  auto* glare = Get<GlareView>("");
  EXPECT_FLOAT_EQ(group->alpha, 0.2f);  // the enable starts from the lowest alpha
  // The ends are max + (min - max) * 1 and so on: equal to the ends within a rounding.
  auto atHigh = [](float a) { return std::abs(a - 0.8f) < 1e-6f; };
  auto atLow = [](float a) { return std::abs(a - 0.2f) < 1e-6f; };
  std::vector<double> peaks, lows;  // times the blink reaches its ends
  float previous = group->alpha;
  // Five seconds cover two blinks: the third rise would begin at about 5 s and peak at 5.5 s.
  for (int i = 0; i < 60 * 5; ++i) {
    Frame();
    float a = group->alpha;
    // Records arrival at an end, not presence there; otherwise the rest at the low end would add
    // an entry on each of its frames.
    if (atHigh(a) && !atHigh(previous)) peaks.push_back(world->time());
    if (atLow(a) && !atLow(previous)) lows.push_back(world->time());
    EXPECT_GE(a, 0.2f - 1e-6f);
    EXPECT_LE(a, 0.8f + 1e-6f);
    previous = a;
  }
  // 1 s delay, 0.5 s up, 0.5 s down, 1 s rest, again.
  ASSERT_EQ(peaks.size(), 2u);
  ASSERT_EQ(lows.size(), 2u);
  // The tolerance grows from 2.5 to 6 frames along the timeline because a phase can end a fraction
  // of a frame late, and such delays add up.
  EXPECT_NEAR(peaks[0], 1.5, 2.5 * kDt);
  EXPECT_NEAR(lows[0], 2.0, 3.5 * kDt);
  EXPECT_NEAR(peaks[1], 3.5, 5 * kDt);
  EXPECT_NEAR(lows[1], 4.0, 6 * kDt);

  world->StepSeconds(1.2f);
  glare->StopBlink();
  EXPECT_FLOAT_EQ(group->alpha, 0.2f);
  // Longer than two full cycles of 2 s, so a blink that was still running would have raised the
  // alpha again.
  world->StepSeconds(5);
  EXPECT_FLOAT_EQ(group->alpha, 0.2f);
}

TEST_F(WidgetTest, HighlightSweepsOneWayAndRestsAtTheEnd) {
  Load(R"({"name": "Shine", "components": [{"type": "RectTransform", "anchoredPosition": [3, 40]},
            {"type": "TransfusionView", "transfusionObject": "Shine", "minMaxAnchoredX": [-100, 100]}]})");
  auto* rect = Get<RectTransform>("");
  // Already at the left end before a frame is stepped; y is set to 0 too, replacing the 40 of the
  // document.
  EXPECT_EQ(rect->anchoredPosition, Vector2(-100, 0));
  world->StepSeconds(0.9f);
  EXPECT_EQ(rect->anchoredPosition, Vector2(-100, 0));
  world->StepSeconds(0.6f);  // half-way through the sweep
  // At 1.5 s, half of the one-second sweep that follows the one-second delay: -100 + 200 * 0.5 =
  // 0. The sweep covers 200 units per second, so the tolerance is three frames of movement, 10
  // units.
  EXPECT_NEAR(rect->anchoredPosition.x, 0, 200 * 3 * kDt);
  world->StepSeconds(0.6f);
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 0));
  world->StepSeconds(0.8f);  // resting at the end
  EXPECT_EQ(rect->anchoredPosition, Vector2(100, 0));
  world->StepSeconds(0.3f);  // the next sweep began near the start
  // About 3.2 s in, the second sweep has run for some 0.2 s and should be near -100 + 40 = -60. A
  // highlight travelling back from the right end would still be at about 60.
  EXPECT_LT(rect->anchoredPosition.x, -20);
  EXPECT_EQ(rect->anchoredPosition.y, 0);
}

}  // namespace
