// Layout groups, content size fitting, immediate rebuilds and scroll views.

#include <gtest/gtest.h>

#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine_ui/UiFixture.h"

using namespace engine;

namespace {

// Builds the JSON of one layout child. The element text is spliced in straight after the
// LayoutElement's type and a comma, so it must hold at least one "key":value pair without a
// leading comma; an empty string would leave a dangling comma. The active key is written just for
// inactive children.
std::string Child(const std::string& name, const std::string& element, bool active = true) {
  return R"({"name":")" + name + R"(",)" + (active ? "" : R"("active":false,)") +
         R"("components":[{"type":"RectTransform"},{"type":"LayoutElement",)" + element + "}]}";
}

// A 400 x 300 panel with two rows of preferred heights 40 and 60; extra: more
// components of the panel (a leading comma each).
std::string Panel(const std::string& name, const std::string& extra, bool active = true) {
  // Since extra lands directly behind the RectTransform's closing brace, an empty string is fine
  // here: it gives a plain panel with no layout group, whose rows stay where their own rectangles
  // put them.
  return R"({"name":")" + name + R"(",)" + (active ? "" : R"("active":false,)") +
         R"("components":[{"type":"RectTransform","sizeDelta":[400,300]})" + extra + R"(],"children":[)" +
         Child("R1", R"("preferredHeight":40)") + "," + Child("R2", R"("preferredHeight":60)") + "]}";
}

// Rows stack down from the top padding. A's bottom edge is 750 - 20 - 50 = 680 and B's is 680 - 5
// - 100 = 575; the width is 300 - 10 - 10 = 280, starting at 350 + 10 = 360. The inactive child
// takes neither height nor spacing, otherwise B would sit 75 units lower.
TEST_F(UiTest, VerticalGroupStacksActiveChildrenWithPaddingAndSpacing) {
  Ui(CanvasNode("C", Widget("List", 500, 500, 300, 500,
                            R"({"type":"VerticalLayoutGroup","padding":[10,10,20,20],"spacing":5,
                                "childForceExpandHeight":false})",
                            Child("A", R"("preferredHeight":50)") + "," + Child("Off", R"("preferredHeight":70)", false) +
                                "," + Child("B", R"("preferredHeight":100)") + "," +
                                Child("Skip", R"("ignoreLayout":true)"))));
  Frame();
  // The list spans x 350..650, y 250..750.
  EXPECT_EQ(Get<RectTransform>("C/List/A")->WorldRect(), (Rect{360, 680, 280, 50}));
  EXPECT_EQ(Get<RectTransform>("C/List/B")->WorldRect(), (Rect{360, 575, 280, 100}));
  auto* group = Get<VerticalLayoutGroup>("C/List");
  // Axis 1 is the vertical one. Two children count, so there is one gap of 5 between the two
  // paddings of 20: 195 in total.
  EXPECT_FLOAT_EQ(group->totalPreferred(1), 20 + 50 + 5 + 100 + 20);
  // Child gives no sizeDelta, so 100 x 100 is what the RectTransform started with; a group that
  // touched this child would have changed its width to 280.
  EXPECT_EQ(Get<RectTransform>("C/List/Skip")->sizeDelta, Vector2(100, 100));  // left alone
}

// The children state no preferred width, so all 400 units of the row are spare and are split 1 to
// 3: A gets 100 from x = 300, B gets 300 from x = 400.
TEST_F(UiTest, HorizontalGroupSharesSpareRoomByFlexibleWeights) {
  Ui(CanvasNode("C", Widget("Row", 500, 500, 400, 100, R"({"type":"HorizontalLayoutGroup","childForceExpandWidth":false,
                              "childAlignment":"MiddleCenter"})",
                            Child("A", R"("flexibleWidth":1)") + "," + Child("B", R"("flexibleWidth":3)"))));
  Frame();
  EXPECT_EQ(Get<RectTransform>("C/Row/A")->WorldRect(), (Rect{300, 450, 100, 100}));
  EXPECT_EQ(Get<RectTransform>("C/Row/B")->WorldRect(), (Rect{400, 450, 300, 100}));
}

TEST_F(UiTest, GridFillsRowsFromTheStartCorner) {
  std::string cells;
  for (int i = 0; i < 5; ++i) cells += (i ? "," : "") + std::string(R"({"name":"Cell)") + std::to_string(i) + R"(","components":[{"type":"RectTransform"}]})";
  Ui(CanvasNode("C", Widget("Grid", 500, 500, 400, 400, R"({"type":"GridLayoutGroup","cellSize":[100,50],"spacing":[10,10],
                              "constraint":"FixedColumnCount","constraintCount":3})",
                            cells)));
  Frame();
  // Grid spans x 300..700, y 300..700; rows go down from the top.
  struct Case {
    // The expected x and y are the cell's left and bottom edges. Columns step by 100 + 10 and rows
    // by 50 + 10, so with three columns cell 4 is row 1, column 1: x = 300 + 110 = 410, y = 700 -
    // 50 - 60 = 590.
    int cell;
    float x, y;
  } cases[] = {{0, 300, 650}, {2, 520, 650}, {3, 300, 590}, {4, 410, 590}};
  for (const Case& c : cases)
    EXPECT_EQ(Get<RectTransform>("C/Grid/Cell" + std::to_string(c.cell))->WorldRect(), (Rect{c.x, c.y, 100, 50}))
        << c.cell;
  // Another corner and axis.
  auto* grid = Get<GridLayoutGroup>("C/Grid");
  // Five cells in two rows need three columns, a block of 320 x 110 that still hangs from the
  // grid's upper left: x 300..620, y 590..700. Filling starts at its lower right, so Cell0 is at
  // (520, 590), and the vertical axis puts Cell1 above it at y = 650.
  grid->startCorner = GridCorner::LowerRight;
  grid->startAxis = GridAxis::Vertical;
  grid->constraint = GridConstraint::FixedRowCount;
  grid->constraintCount = 2;
  // The settings above are plain field writes, so the cells keep their old places until a layout
  // pass runs; this runs one without a frame.
  LayoutRebuilder::ForceRebuildLayoutImmediate(grid->GetComponent<RectTransform>());
  EXPECT_EQ(Get<RectTransform>("C/Grid/Cell0")->WorldRect(), (Rect{520, 590, 100, 50}));
  EXPECT_EQ(Get<RectTransform>("C/Grid/Cell1")->WorldRect(), (Rect{520, 650, 100, 50}));
}

TEST_F(UiTest, FittedContentGrowsWithWrappedTextAndRebuildsAtOnce) {
  Ui(CanvasNode("C", Widget("History", 500, 500, 100, 10,
                            R"({"type":"VerticalLayoutGroup","spacing":4,"childForceExpandHeight":false},
                               {"type":"ContentSizeFitter","verticalFit":2})",
                            R"({"name":"Line","components":[{"type":"RectTransform"},{"type":"Text","text":"aaaa bbbb cccc","fontSize":20}]})")));
  auto* history = Get<RectTransform>("C/History");
  // The list starts 10 units high and must reach its fitted height in this single call. That needs
  // the text's width settled before its wrapped height is measured: "aaaa bbbb" takes 90 units,
  // and a third word would make it 140.
  LayoutRebuilder::ForceRebuildLayoutImmediate(history);
  // 14 characters of 10 units wrap at 100 into two lines of 24.
  EXPECT_FLOAT_EQ(history->sizeDelta.y, 48);
  EXPECT_FLOAT_EQ(Get<RectTransform>("C/History/Line")->sizeDelta.y, 48);

  // A line added from code: placed by an immediate rebuild, without a frame.
  auto* line = world->Instantiate(Find("C/History/Line"), Vector3(0), math::Identity(), history->transform());
  // The copy arrives with the original's two-line text. Five characters take 50 units, so it now
  // needs one line of 24.
  line->GetComponent<Text>()->text = "short";
  LayoutRebuilder::ForceRebuildLayoutImmediate(history);
  EXPECT_FLOAT_EQ(history->sizeDelta.y, 48 + 4 + 24);
  // The copy is the last child and the list has no padding, so their bottom edges must meet.
  EXPECT_FLOAT_EQ(line->GetComponent<RectTransform>()->WorldRect().y, history->WorldRect().y);
}

// The movement argument is spliced in as a bare JSON value, so it must be a number in text form.
// Content hangs from the view's top edge with its pivot there, so it grows downwards and
// anchoredPosition.y tells how far it has been scrolled up. With inertia off, no leftover speed
// shifts the positions after a drag.
std::string ScrollDoc(const char* movement) {
  std::string items;
  for (int i = 0; i < 6; ++i)
    items += (i ? "," : "") + std::string(R"({"name":"Item)") + std::to_string(i) +
             R"(","components":[{"type":"RectTransform"},{"type":"LayoutElement","preferredHeight":100},{"type":"Image"},{"type":"Button"}]})";
  return CanvasNode("C", Widget("Scroll", 500, 500, 200, 200,
                                std::string(R"({"type":"Image"},{"type":"RectMask2D"},{"type":"ScrollRect","horizontal":false,
                                  "content":"C/Scroll/Content","inertia":false,"movementType":)") + movement + "}",
                                R"({"name":"Content","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],
                                   "pivot":[0.5,1],"sizeDelta":[0,0]},{"type":"VerticalLayoutGroup","childForceExpandHeight":false},
                                   {"type":"ContentSizeFitter","verticalFit":2}],"children":[)" + items + "]}"));
}

TEST_F(UiTest, ScrollViewDragsClampsClipsAndCancelsTheClickOfTheItemPressed) {
  Ui(ScrollDoc("2"));
  Frame();
  auto* content = Get<RectTransform>("C/Scroll/Content");
  auto* scroll = Get<ScrollRect>("C/Scroll");
  // Six items of 100 make 600 units in a view of 200, which leaves a scroll range of 400.
  // Normalized position 1 is the top of the content and 0 the bottom.
  EXPECT_FLOAT_EQ(content->sizeDelta.y, 600);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
  int clicks = 0, releases = 0;
  Get<Button>("C/Scroll/Content/Item0")->onClick.AddListener([&] { ++clicks; });
  Get<Button>("C/Scroll/Content/Item0")->onRelease.AddListener([&] { ++releases; });

  // The view spans y 400..600 and Item0 its upper half, so the press at y = 550 lands on Item0
  // before the drag moves the content. The drag plays out over several steps, hence the wait until
  // the simulator is idle.
  InputSimulator::Get().DragAt({500, 550}, {0, 150}, 3);
  world->StepUntil([] { return !InputSimulator::Get().Busy(); }, 20);
  Frame();
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 150);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(releases, 1);  // the drag took the pointer from the item

  // Item1 now sits above the view: a tap there reaches nothing (clipped).
  EXPECT_EQ(UISystem::Get().Raycast({500, 620}), nullptr);

  // Unclamped, this drag would take the content from 150 to 1150; it stops at 600 - 200 = 400.
  InputSimulator::Get().DragAt({500, 450}, {0, 1000}, 4);
  world->StepUntil([] { return !InputSimulator::Get().Busy(); }, 20);
  Frame();
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 400);  // clamped at the bottom
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
  scroll->SetVerticalNormalizedPosition(0.5f);
  // Halfway from the top: (1 - 0.5) * 400 = 200.
  EXPECT_FLOAT_EQ(content->anchoredPosition.y, 200);
}

TEST_F(UiTest, ElasticScrollSpringsBackAfterOverDragging) {
  Ui(ScrollDoc("1"));
  Frame();
  auto* content = Get<RectTransform>("C/Scroll/Content");
  InputSimulator::Get().DragAt({500, 550}, {0, -100}, 2);
  world->StepUntil([] { return !InputSimulator::Get().Busy(); }, 20);
  // Checked right after the drag, before any further Frame call, because the frames that follow
  // bring the content back to 0. Inertia is off, so that return comes from the elastic movement
  // alone.
  EXPECT_LT(content->anchoredPosition.y, 0);   // pulled past the top
  EXPECT_GT(content->anchoredPosition.y, -100);  // at less than the finger's speed
  Frame(60);
  EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3);
}

}  // namespace

namespace {

// A stretched list (canvas-anchored, so the screen size reaches it) with a
// fitted, wrapped label and two rows; each change is one way a layout input
// moves, and the next frame must lay it out as a full pass would.
TEST_F(UiTest, EveryKindOfChangeIsLaidOutInTheFrameItHappens) {
  auto scene = [] {
    return CanvasNode("C", R"({"name":"List","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[0.5,1],
        "sizeDelta":[0,0]},{"type":"VerticalLayoutGroup","spacing":5,"childForceExpandHeight":false}],"children":[)" +
        Child("A", R"("preferredHeight":50)") + "," + Child("B", R"("preferredHeight":100)") + "," +
        R"({"name":"Label","components":[{"type":"RectTransform"},{"type":"Text","text":"short","fontSize":20},
            {"type":"ContentSizeFitter","verticalFit":2}]}]},)" +
        // Panels beside the list that hold no layout yet: one plain, one with
        // its group switched off, one hidden with its group.
        Panel("Plain", "") + "," + Panel("Off", R"(,{"type":"VerticalLayoutGroup","enabled":false})") + "," +
        Panel("Hidden", R"(,{"type":"VerticalLayoutGroup"})", false));
  };
  // The change runs once the scene has settled; the text just labels a failure.
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // Each change looks its objects up by path when it runs. The scene is spawned anew for every
  // case, so pointers taken here would not refer to the objects under test.
  const std::vector<Case> cases = {
      {"a rectangle's size", [this] { Get<RectTransform>("C/List")->sizeDelta.x = -300; }},
      {"a laid-out child moved by hand", [this] { Get<RectTransform>("C/List/B")->anchoredPosition = {7, 7}; }},
      {"a text", [this] { Get<Text>("C/List/Label")->text = std::string(300, 'w') + " end"; }},
      {"a font size", [this] { Get<Text>("C/List/Label")->fontSize = 60; }},
      {"a group setting", [this] { Get<VerticalLayoutGroup>("C/List")->spacing = 40; }},
      {"a layout element", [this] { Get<LayoutElement>("C/List/A")->preferredHeight = 10; }},
      {"an active flag", [this] { Find("C/List/A")->SetActive(false); }},
      {"a disabled group", [this] { Get<VerticalLayoutGroup>("C/List")->SetEnabled(false); }},
      {"a new child", [this] {
         // The new row has a RectTransform but no LayoutElement, and it joins at the end of the
         // list.
         GameObject* row = world->CreateGameObject("New", Find("C/List")->transform());
         row->AddComponent<RectTransform>();
       }},
      {"a child moved elsewhere", [this] { Find("C/List/B")->transform()->SetParent(Find("C")->transform()); }},
      {"a sibling order", [this] { Find("C/List/B")->transform()->SetAsFirstSibling(); }},
      {"a scale", [this] { Find("C/List/A")->transform()->localScale = {2, 2, 1}; }},
      {"a group added to a plain panel", [this] { Find("C/Plain")->AddComponent<VerticalLayoutGroup>(); }},
      {"a group switched on", [this] { Get<VerticalLayoutGroup>("C/Off")->SetEnabled(true); }},
      {"a panel with a group shown", [this] {
         // The panel is still inactive at this point, so it is picked out by name from the
         // canvas's children.
         for (Transform* t : Find("C")->transform()->children())
           if (t->gameObject()->name == "Hidden") t->gameObject()->SetActive(true);
       }},
      {"the screen size", [] { Input::SetScreenSize(1280, 1080); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size must be set before spawning, so that each case starts from the same screen whatever
    // ran earlier.
    Input::SetScreenSize(1920, 1080);
    auto roots = Spawn("[" + scene() + "]");
    // These frames finish the first layout, so that the change below is the one thing left to lay
    // out.
    Frame(2);
    c.change();
    // Exactly one frame: a second would hide a change that is laid out a frame late.
    Frame();
    // What a full pass from scratch gives for the state as it is now.
    std::vector<Rect> seen, expected;
    // The objects are gathered once, after the change, and kept by pointer. Both readings then
    // cover the same objects in the same order, including a new or moved row.
    std::vector<GameObject*> all;
    for (Transform* t : roots[0]->transform()->children()) {
      all.push_back(t->gameObject());
      for (Transform* u : t->children()) all.push_back(u->gameObject());
    }
    // These rectangles must be read before the forced rebuild, which writes its results into the
    // same RectTransforms.
    for (GameObject* o : all) {
      if (auto* r = o->GetComponent<RectTransform>()) seen.push_back(r->WorldRect());
    }
    LayoutRebuilder::ForceRebuildLayoutImmediate(roots[0]->GetComponent<RectTransform>());
    for (GameObject* o : all) {
      if (auto* r = o->GetComponent<RectTransform>()) expected.push_back(r->WorldRect());
    }
    EXPECT_EQ(seen, expected);
    // Every round reuses the same names, so the old scene has to be gone before the next one is
    // spawned, or the paths could lead to stale objects.
    world->Destroy(roots[0]);
    Frame();
  }
  // The screen size is static state that outlives this test, and the last case leaves it at 1280 x
  // 1080.
  Input::SetScreenSize(1920, 1080);
}

}  // namespace
