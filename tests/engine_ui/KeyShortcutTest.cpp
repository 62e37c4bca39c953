// Keys that press on-screen buttons (KeyShortcut) while the buttons they press
// change the screen: a press that shows more shortcut buttons, and shortcut
// buttons that come and go, leave every key pressing its own button once.
#include <gtest/gtest.h>

#include <string>

#include "engine/Settings.h"
#include "engine/ui/DesktopControls.h"
#include "tests/engine_ui/UiFixture.h"

namespace {

using engine::InputSimulator;

class KeyShortcutTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    for (int i = 0; i < 10; ++i) engine::Settings::Set("keys.b" + std::to_string(i), std::to_string(i));
    engine::Settings::Set("keys.more", "M");
  }
  void TearDown() override {
    engine::Settings::Reset();
    UiTest::TearDown();
  }
  static std::string KeyButton(const std::string& name, const std::string& action, float x,
                               const std::string& onClick = "[]") {
    return Widget(name, x, 540, 100, 100,
                  R"({"type":"Image"},{"type":"Button","onClick":)" + onClick +
                      R"(},{"type":"KeyShortcut","action":")" + action + R"("})");
  }
  void Key(const char* name) {
    ASSERT_TRUE(InputSimulator::Get().TapKey(name));
    Frame(4);
  }
};

// The press that shows them runs while the keys are being handled; the
// buttons it shows take their keys from then on, and its own key still works.
TEST_F(KeyShortcutTest, AKeyWhoseButtonShowsMoreShortcutButtonsKeepsWorking) {
  std::string more;
  for (int i = 0; i < 9; ++i) more += (i ? "," : "") + KeyButton("B" + std::to_string(i), "b" + std::to_string(i), 200.f + i * 120);
  Ui(R"({"name":"Canvas","components":[{"type":"Canvas"}],"children":[)" +
     KeyButton("Open", "more", 100, R"([{"target":"Canvas/More","method":"SetActive","arg":true}])") + "," +
     Widget("More", 960, 540, 1920, 1080, "", more, R"(,"active":false)") + "]}");
  Frame();
  CountClicks("Canvas/Open");
  Key("M");
  ASSERT_TRUE(Find("Canvas/More"));
  CountClicks("Canvas/More/B3");
  Key("3");
  Key("M");
  EXPECT_EQ(clicks["Canvas/More/B3"], 1);
  EXPECT_EQ(clicks["Canvas/Open"], 2) << "the key that showed them presses its button again";
}

// Every shortcut keeps a press of its own, also one that comes after another
// one went: two keys held together press two buttons, each clicked once.
TEST_F(KeyShortcutTest, ShortcutsThatComeAfterOthersWentKeepPressesOfTheirOwn) {
  Ui(R"({"name":"Canvas","components":[{"type":"Canvas"}],"children":[)" + KeyButton("A", "b1", 100) + "," +
     KeyButton("B", "b2", 300) + "]}");
  Frame();
  world->Destroy(Find("Canvas/A"));
  Frame(2);  // gone at the end of the first, let go of in the second
  Ui(R"({"name":"Later","components":[{"type":"Canvas"}],"children":[)" + KeyButton("C", "b3", 500) + "]}");
  Frame();
  CountClicks("Canvas/B");
  CountClicks("Later/C");
  auto& keys = InputSimulator::Get();
  keys.PressKey(engine::KeyCode::Alpha2);
  Frame();
  keys.PressKey(engine::KeyCode::Alpha3);
  Frame();
  EXPECT_EQ(clicks["Canvas/B"], 0) << "B is still held";
  keys.ReleaseKey(engine::KeyCode::Alpha3);
  Frame();
  keys.ReleaseKey(engine::KeyCode::Alpha2);
  Frame(2);
  EXPECT_EQ(clicks["Canvas/B"], 1);
  EXPECT_EQ(clicks["Later/C"], 1);
}

}  // namespace
