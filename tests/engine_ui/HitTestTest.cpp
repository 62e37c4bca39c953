// Widget rectangles, canvas scaling, and which widget a pointer reaches.

#include <gtest/gtest.h>

#include "tests/engine_ui/UiFixture.h"

using namespace engine;

namespace {

// Checks where widgets lie, in canvas units and in screen pixels, and which of several overlapping
// widgets gets a pointer. Tests build a canvas from JSON through the fixture, attach click
// counters or listeners, then tap or drive the input simulator and compare what arrived. Most
// pointer tests share one scene from Overlap: a small Front button with a label over a larger Back
// button, both centred at (960, 540). Simulated presses and releases are followed by a Frame
// before their effects are checked.
TEST_F(UiTest, RectanglesFollowAnchorsPivotScaleAndTheScreen) {
  Ui(CanvasNode("C", R"({"name":"Panel","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],
      "sizeDelta":[-200,-100]}],"children":[
      {"name":"Box","scale":[2,2,1],"components":[{"type":"RectTransform","anchorMin":[1,0],"anchorMax":[1,0],
        "pivot":[1,0],"anchoredPosition":[-10,20],"sizeDelta":[50,40]}]}]})"));
  auto* panel = Get<RectTransform>("C/Panel");
  auto* box = Get<RectTransform>("C/Panel/Box");
  // Panel is the 1920x1080 canvas less 200 by 100, split evenly around its centre. Box hangs from
  // Panel's bottom-right corner (1820, 50); the offset puts its pivot at (1810, 70), and scale 2
  // turns 50x40 into 100x80 growing leftwards, so x starts at 1710.
  EXPECT_EQ(panel->WorldRect(), (Rect{100, 50, 1720, 980}));
  // The local rectangle is measured from the pivot and ignores the scale: with the pivot at the
  // right edge, x runs from -50 to 0.
  EXPECT_EQ(box->rect(), (Rect{-50, 0, 50, 40}));
  EXPECT_EQ(box->WorldRect(), (Rect{1710, 70, 100, 80}));
  EXPECT_EQ(box->ScreenRect(), box->WorldRect());

  // Half the reference resolution: the same layout at half the pixels.
  Input::SetScreenSize(960, 540);
  auto* canvas = Get<Canvas>("C");
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  // WorldRect is in canvas units, so a smaller screen leaves it alone; the scale factor shows up
  // in ScreenRect.
  EXPECT_EQ(box->WorldRect(), (Rect{1710, 70, 100, 80}));
  EXPECT_EQ(box->ScreenRect(), (Rect{855, 35, 50, 40}));

  // A wider phone matched on height keeps the height and gains width.
  Input::SetScreenSize(2400, 1080);
  canvas->matchWidthOrHeight = 1;
  // Matching on height gives 1080 / 1080 = 1 whatever the width is.
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
  EXPECT_EQ(canvas->size(), Vector2(2400, 1080));
  // The canvas is now 480 units wider, and Box, anchored to the right, moves by that much: 1710 +
  // 480 = 2190.
  EXPECT_EQ(box->WorldRect(), (Rect{2190, 70, 100, 80}));

  Rect r = box->ScreenRect();
  EXPECT_TRUE(box->ContainsScreenPoint(r.center()));
  EXPECT_FALSE(box->ContainsScreenPoint(r.max() + Vector2(1, 0)));
}

// Two overlapping buttons and a label; the later sibling is drawn on top.
std::string Overlap(const std::string& frontExtra = "", const std::string& frontWrap = "") {
  // frontExtra is handed on to the Front widget itself, while frontWrap is JSON for parents placed
  // around it.
  std::string front = Widget("Front", 960, 540, 200, 200, kButton,
                             R"({"name":"Label","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                 {"type":"Text","text":"Go"}]})",
                             frontExtra);
  // The first % is replaced by Front's JSON. A non-empty wrap must contain one: without it find
  // returns npos, npos + 1 wraps to 0, and the whole wrap would appear both before and after
  // Front.
  if (!frontWrap.empty()) front = frontWrap.substr(0, frontWrap.find("%")) + front + frontWrap.substr(frontWrap.find("%") + 1);
  return CanvasNode("C", Widget("Back", 960, 540, 600, 600, kButton) + "," + front);
}

TEST_F(UiTest, TheTopmostWidgetTakesTheTapAndALabelPassesItToItsButton) {
  Ui(Overlap());
  CountClicks("C/Back");
  CountClicks("C/Front");
  Tap("C/Front");  // lands on the label, which takes pointers: the click bubbles to Front
  EXPECT_EQ(clicks["C/Front"], 1);
  EXPECT_EQ(clicks["C/Back"], 0);
  // Front ends at x = 1060 and Back at 1260, so 1160 meets Back alone.
  TapAt({960 + 200, 540});  // outside Front, inside Back
  EXPECT_EQ(clicks["C/Back"], 1);
  // Raycast names the graphic that was hit, not the button that ends up handling the click.
  // RaycastAll counts Label, Front and Back.
  EXPECT_EQ(UISystem::Get().Raycast({960, 540})->name, "Label");
  EXPECT_EQ(UISystem::Get().RaycastAll({960, 540}).size(), 3u);
}

TEST_F(UiTest, AHigherCanvasSortOrderWinsOverHierarchyOrder) {
  Ui(CanvasNode("Top", Widget("Cover", 960, 540, 100, 100, kButton), 5));
  Ui(Overlap());
  CountClicks("Top/Cover");
  CountClicks("C/Front");
  TapAt({960, 540});
  EXPECT_EQ(clicks["Top/Cover"], 1);
  // The order is changed on a live canvas and must count for the very next tap; Top now lies
  // behind C.
  Get<Canvas>("Top")->sortingOrder = -1;
  TapAt({960, 540});
  EXPECT_EQ(clicks["C/Front"], 1);
  EXPECT_EQ(clicks["Top/Cover"], 1);
}

TEST_F(UiTest, CanvasGroupsAndInactiveParentsDecideWhatTakesThePointer) {
  struct Case {
    const char* what;
    std::string wrap;  // the parent(s) of Front; % marks where Front goes
    // Left empty where Front sits under an inactive parent; the loop then attaches no listener and
    // front stays 0.
    std::string frontPath;
    // Expected clicks from one tap at the shared centre. Both are 0 when the group is not
    // interactable: it still blocks the pointer, so Back gets nothing either.
    int front, back;
  } cases[] = {
      {"passes through a group that does not block", R"({"name":"G","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup","blocksRaycasts":false}],"children":[%]})", "C/G/Front", 0, 1},
      {"a non-blocking group two levels up wins over a blocking one below", R"({"name":"G","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup","blocksRaycasts":false}],"children":[{"name":"H","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup","blocksRaycasts":true}],"children":[%]}]})", "C/G/H/Front", 0, 1},
      {"not interactable, yet it covers", R"({"name":"G","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup","interactable":false}],"children":[{"name":"H","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup"}],"children":[%]}]})", "C/G/H/Front", 0, 0},
      {"a group that ignores its parents", R"({"name":"G","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup","interactable":false}],"children":[{"name":"H","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
          {"type":"CanvasGroup","ignoreParentGroups":true}],"children":[%]}]})", "C/G/H/Front", 1, 0},
      {"an inactive parent takes nothing", R"({"name":"G","active":false,"components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]}],
          "children":[%]})", "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old world is destroyed before the next is built. Assigning directly would construct the
    // new one while the old was still alive.
    world.reset();
    world = std::make_unique<World>();
    // The counters belong to the fixture and outlive the world, so clicks from the previous case
    // would add up.
    clicks.clear();
    Ui(Overlap("", c.wrap));
    CountClicks("C/Back");
    int front = 0;
    if (!c.frontPath.empty()) Get<Button>(c.frontPath)->onClick.AddListener([&] { ++front; });
    TapAt({960, 540});
    EXPECT_EQ(front, c.front);
    EXPECT_EQ(clicks["C/Back"], c.back);
  }
}

TEST_F(UiTest, ADisabledGraphicOrRaycastTargetOffLetsThePointerThrough) {
  Ui(Overlap());
  CountClicks("C/Back");
  // Label and Front both lie over Back at this point, so each has to let the pointer through, here
  // by a different means: the flag on one, disabling the graphic on the other.
  Get<Text>("C/Front/Label")->raycastTarget = false;
  Get<Image>("C/Front")->SetEnabled(false);
  TapAt({960, 540});
  EXPECT_EQ(clicks["C/Back"], 1);
}

TEST_F(UiTest, PressAndReleaseEventsAndAReleaseElsewhereIsNoClick) {
  Ui(Overlap());
  auto* front = Get<Button>("C/Front");
  std::vector<std::string> events;
  front->onPress.AddListener([&] { events.push_back("press"); });
  front->onRelease.AddListener([&] { events.push_back("release"); });
  front->onClick.AddListener([&] { events.push_back("click"); });
  auto& sim = InputSimulator::Get();
  ASSERT_TRUE(sim.Press("C/Front"));
  Frame();
  EXPECT_TRUE(front->isPressed());
  EXPECT_EQ(front->targetGraphic->tint, front->colors.pressedColor);
  ASSERT_TRUE(sim.Release("C/Front"));
  Frame();
  // The release is reported before the click.
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release", "click"}));

  // Down on Front, up outside it (a move under the drag threshold): no click.
  events.clear();
  int id = sim.PressAt({960, 540});
  Frame();
  // Front's top edge is at y = 640, so y = 660 is 20 pixels above it, though still over Back. The
  // id keeps the move and the release on the pointer that was pressed.
  sim.MoveTo(id, {960 + 8, 540 + 120});
  sim.ReleasePointer(id);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release"}));

  // Not interactable: no events at all.
  events.clear();
  front->SetInteractable(false);
  // The tint changes within SetInteractable, with no Frame in between.
  EXPECT_EQ(front->targetGraphic->tint, front->colors.disabledColor);
  Tap("C/Front");
  EXPECT_TRUE(events.empty());
}

TEST_F(UiTest, HidingAPressedButtonReleasesIt) {
  Ui(Overlap());
  auto* front = Get<Button>("C/Front");
  int released = 0;
  front->onRelease.AddListener([&] { ++released; });
  InputSimulator::Get().Press("C/Front");
  Frame();
  // No Frame follows: hiding the button must send the release and clear the pressed state before
  // SetActive returns.
  Find("C/Front")->SetActive(false);
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(front->isPressed());
}

TEST_F(UiTest, TheDrawListIsBackToFrontWithGroupAlpha) {
  Ui(Overlap("", R"({"name":"G","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},{"type":"CanvasGroup","alpha":0.5}],"children":[%]})"));
  Get<Image>("C/Back")->color = {1, 0, 0, 1};
  auto list = UISystem::Get().BuildDrawList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].graphic->name(), "Back");
  EXPECT_EQ(list[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(list[1].graphic->name(), "Front");
  // The group's 0.5 multiplies into the colour of what lies inside it. Back is outside the group
  // and keeps alpha 1.
  EXPECT_FLOAT_EQ(list[1].color.a, 0.5f);
  EXPECT_EQ(list[2].graphic->name(), "Label");
  // Centre (960, 540) less half of 200 gives (860, 440); at scale factor 1, pixels equal canvas
  // units.
  EXPECT_EQ(list[1].screenRect, (Rect{860, 440, 200, 200}));
}

}  // namespace
