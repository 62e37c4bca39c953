// What the window shows of a scene is the scene as its set-up leaves it: a
// scene that comes in at the end of a frame is not drawn until it has run a
// frame of its own. On a fresh start the menu builds the campaigns and loads
// itself again; every frame the player sees shows one faction's card and the
// selected character on the stage.
#include <gtest/gtest.h>

#include <string>

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "menus/CharacterShopBase.h"
#include "tests/core/CoreFixture.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

class FirstFrames : public render_tests::InWindow<CoreFixture> {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(960, 540));
    ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
  }
  static engine::GameObject* Root(engine::GameObject* o) {
    while (o && o->parentObject()) o = o->parentObject();
    return o;
  }
  // What a drawn menu frame shows that the faction set-up should have hidden.
  std::vector<std::string> WrongOnScreen(long frame) {
    std::vector<std::string> out;
    for (const engine::UIDrawItem& item : engine::UISystem::Get().BuildDrawList()) {
      engine::GameObject* root = Root(item.graphic->gameObject());
      if (root && root->name == "VorlinLevelManager") {
        out.push_back("frame " + std::to_string(frame) + ": the Vorlin campaign card");
        break;
      }
    }
    if (engine::GameObject* vorlinStage = world->Find("ShowcaseStage/Vorlinsts"))
      out.push_back("frame " + std::to_string(frame) + ": the Vorlin stage " + vorlinStage->name);
    bool characterShown = false;
    for (AgentShowCase* s : world->FindObjectsOfType<AgentShowCase>()) characterShown |= s->gameObject()->activeInHierarchy();
    if (!characterShown) out.push_back("frame " + std::to_string(frame) + ": an empty stage");
    return out;
  }
};

TEST_F(FirstFrames, AFreshStartShowsOnlyTheSetUpMenu) {
  ASSERT_TRUE(world->LoadSceneImmediate("Main"));
  int drawn = 0;
  std::vector<std::string> wrong;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    if (!window->DrawFrame(*world)) continue;
    ++drawn;
    auto found = WrongOnScreen(world->frameCount());
    wrong.insert(wrong.end(), found.begin(), found.end());
  }
  ASSERT_NE(Player::instance.get(), nullptr);
  EXPECT_EQ(Player::instance->data.currentFraction, 0);
  EXPECT_GE(drawn, 88) << "only the frame after the menu's reload is held back";
  EXPECT_EQ(wrong, std::vector<std::string>{});
}

}  // namespace
