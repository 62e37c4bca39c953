// The interface templates under UI/: each loads without a broken reference and
// works as its menus will use it.

#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "tests/support/TestWorld.h"
#include "ui_kit/FadePopupUI.h"
#include "ui_kit/GlareView.h"
#include "ui_kit/LoadingIndicatorButton.h"
#include "ui_kit/NotificationView.h"
#include "ui_kit/SelectablesGroup.h"

using namespace engine;

namespace {

// Instantiates the real templates under a canvas and operates them through their own components
// and buttons, checking what a player would see. SetUp switches to the game's assets and creates
// the canvas before Make can place a template on it. Child reaches parts by path, and Frame
// advances the animations. The log is shared by the whole test: TearDown turns each entry in it
// into a failure, so a template that warns fails even if its behaviour is right.
class TemplatesTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    UseGameAssets();
    canvas = world->CreateGameObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    // Nothing in a template should warn: every path and field resolves.
    for (const LogEntry& e : log->Entries()) ADD_FAILURE() << e.text;
    TestWorld::TearDown();
  }
  // Without a parent the template goes under the canvas; the tab test passes its own container
  // instead.
  GameObject* Make(const std::string& path, Transform* parent = nullptr) {
    Prefab prefab = Resources::Load(path);
    GameObject* o = world->Instantiate(prefab, parent ? parent : canvas->transform());
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  static GameObject* Child(GameObject* o, const std::string& path) {
    // Gives null for a path that does not exist, which lets a test compare before using the
    // result.
    Transform* t = o->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  void Frame(int n = 1) { world->StepFrames(n, 1.f / 60); }
  GameObject* canvas = nullptr;
};

TEST_F(TemplatesTest, ToastBannerSlidesInOnScreenAndOutAgain) {
  GameObject* banner = Make("UI/ToastBanner");
  auto* view = banner->GetComponent<NotificationView>();
  auto* rect = banner->GetComponent<RectTransform>();
  ASSERT_TRUE(view && view->notifyText);
  // The banner takes its hidden place once a frame has run, so the position is read after this.
  Frame();
  const Rect screen = canvas->GetComponent<RectTransform>()->WorldRect();
  // The y axis points up: a lower edge at or over the screen's top edge means that no part of the
  // banner is visible.
  EXPECT_GE(rect->WorldRect().yMin(), screen.yMax());  // hidden above the top edge
  view->Notify("Not enough coins for this.");
  EXPECT_EQ(Child(banner, "Message")->GetComponent<Text>()->text, "Not enough coins for this.");
  world->StepSeconds(1);
  // Both edges matter: the upper one shows that the banner is fully inside at the top, the lower
  // one that it stays in the upper half.
  EXPECT_LE(rect->WorldRect().yMax(), screen.yMax());
  EXPECT_GT(rect->WorldRect().yMin(), screen.center().y);
  ASSERT_TRUE(world->StepUntil([&] { return !view->IsShowing; }, 300));
  EXPECT_GE(rect->WorldRect().yMin(), screen.yMax());
}

TEST_F(TemplatesTest, PopupFrameOpensAndItsCloseButtonHidesIt) {
  GameObject* frame = Make("UI/PopupFrame");
  auto* popup = frame->GetComponent<UIPopups::FadePopupUI>();
  ASSERT_TRUE(popup);
  EXPECT_FALSE(frame->activeSelf());
  popup->Show(true);
  ASSERT_TRUE(world->StepUntil([&] { return popup->IsShowing; }, 30));
  EXPECT_EQ(frame->GetComponent<CanvasGroup>()->alpha, 1);
  // The click goes through the template's own wiring, so this fails if the button does not reach
  // the popup's hide.
  Child(frame, "Window/CloseButton")->GetComponent<Button>()->Click();
  ASSERT_TRUE(world->StepUntil([&] { return !popup->IsShowing; }, 30));
  EXPECT_FALSE(frame->activeSelf());
}

TEST_F(TemplatesTest, LoadingButtonShowsItsBlinkingLoadingFace) {
  GameObject* button = Make("UI/LoadingButton");
  auto* loading = button->GetComponent<LoadingIndicatorButton>();
  ASSERT_TRUE(loading);
  GameObject* face = Child(button, "Loading");
  loading->SetLoading(true);
  EXPECT_FALSE(button->GetComponent<Button>()->IsInteractable());
  EXPECT_FALSE(Child(button, "Label")->activeSelf());
  EXPECT_TRUE(face->activeSelf());
  // Opposite extremes, so the first sample replaces both. A face with a steady alpha could not
  // pass both limits below, as one value cannot be under 0.4 and over 0.95.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 90; ++i) {
    Frame();
    float a = face->GetComponent<CanvasGroup>()->alpha;
    lowest = std::min(lowest, a);
    highest = std::max(highest, a);
  }
  EXPECT_LT(lowest, 0.4f);
  EXPECT_GT(highest, 0.95f);
  loading->SetLoading(false);
  EXPECT_TRUE(button->GetComponent<Button>()->IsInteractable());
  EXPECT_FALSE(face->activeSelf());
}

TEST_F(TemplatesTest, TabButtonsMakeAOneOfManyGroup) {
  GameObject* tabs = world->CreateGameObject("Tabs", canvas->transform());
  tabs->AddComponent<RectTransform>();
  auto* group = tabs->AddComponent<SelectablesGroup>();
  GameObject* first = Make("UI/TabButton", tabs->transform());
  GameObject* second = Make("UI/TabButton", tabs->transform());
  // The group gathers its children by the time this frame has run and selects the first; before it
  // the list cannot be relied on.
  Frame();
  ASSERT_EQ(group->selectableButtons.size(), 2u);
  EXPECT_TRUE(Child(first, "Highlight")->activeSelf());
  second->GetComponent<Button>()->Click();
  // Indices count from 0, so the second tab is 1.
  EXPECT_EQ(group->currentSelected, 1);
  EXPECT_FALSE(Child(first, "Highlight")->activeSelf());
  EXPECT_TRUE(Child(second, "Highlight")->activeSelf());
}

}  // namespace
