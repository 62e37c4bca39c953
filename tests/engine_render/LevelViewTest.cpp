// The training level as a person sees it in the window: the map, the player's
// character seen by its camera rig, and the on-screen controls over them.
#include <gtest/gtest.h>

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputSimulator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/core/CoreFixture.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

using render_tests::AtCanvas;
using render_tests::Rgb;

class LevelView : public render_tests::InWindow<CoreFixture> {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    OpenWindow(1280, 720);
  }
  engine::render::Image Frame(int frames = 1) {
    Frames(frames);
    return Draw();
  }
  engine::Vector2 CentreOf(const char* path) {
    auto* r = world->Find(path) ? world->Find(path)->GetComponent<engine::RectTransform>() : nullptr;
    EXPECT_NE(r, nullptr) << path;
    return r ? r->ScreenCenter() : engine::Vector2(0);
  }
};

TEST_F(LevelView, TheCharacterAndTheControlsShowOverTheMap) {
  world->SetBuildScenes({"Main", "Map_Training"});
  ASSERT_TRUE(world->LoadSceneImmediate("Map_Training"));
  Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]},
            {"name": "Init", "components": [{"type": "InitScript", "canvas": "UI/MobileInputCanvas"}]},
            {"template": "Agents/Scout", "name": "Hero", "position": [0, 0, -12]}])");
  auto image = Frame(10);

  // The attack button in its red, away from its label in the middle.
  engine::Vector2 attack = CentreOf("MobileInputCanvas/AttackButton");
  Rgb a = AtCanvas(image, attack + engine::Vector2(0, -35));
  EXPECT_TRUE(a.r > 170 && a.g < 110 && a.b < 120) << a.r << "," << a.g << "," << a.b;

  // The joystick's handle: a light disc over the darker floor.
  engine::Vector2 stick = CentreOf("MobileInputCanvas/Joystick/Handle");
  Rgb handle = AtCanvas(image, stick);
  EXPECT_GT(handle.r + handle.g + handle.b, 450) << handle.r << "," << handle.g << "," << handle.b;

  // The character's blue body, where the main camera sees it.
  auto* hero = world->Find("Hero");
  ASSERT_NE(hero, nullptr);
  engine::Vector2 body;
  ASSERT_TRUE(engine::render::WorldToScreen(window->lastView(), hero->transform()->position() + engine::Vector3(0, 1.05f, 0), body));
  Rgb b = render_tests::At(image, body);
  EXPECT_TRUE(b.b > 120 && b.b > b.r + 60) << b.r << "," << b.g << "," << b.b;

  // Holding the joystick to the right moves the handle right.
  engine::InputSimulator::Get().HoldJoystick({1, 0});
  image = Frame(3);
  engine::Vector2 moved = CentreOf("MobileInputCanvas/Joystick/Handle");
  EXPECT_GT(moved.x, stick.x + 20);
  Rgb there = AtCanvas(image, moved);
  EXPECT_GT(there.r + there.g + there.b, 450);
  engine::InputSimulator::Get().ReleaseJoystick();
}

// While a booster runs the player sees one square of its kind: the running
// booster's timer lies over its button (which still stands while more of that
// booster are owned), never a second square of the same booster beside it.
TEST_F(LevelView, ARunningBoosterShowsAsOneSquare) {
  ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
  ASSERT_TRUE(world->LoadSceneImmediate("Main"));
  Frame(90);  // the first start builds the campaigns and reloads the menu
  ASSERT_NE(Player::instance.get(), nullptr);
  Boosters& owned = Player::instance->data.boosters;
  owned.shieldBooster = owned.energyBooster = owned.speedBooster = owned.secondlifeBooster = 2;
  ASSERT_TRUE(world->LoadSceneImmediate("Map_Canyon"));
  Frame(240);  // past the start banner
  auto& keys = engine::InputSimulator::Get();
  for (const char* key : {"1", "2", "3", "4"}) ASSERT_TRUE(keys.TapKey(key));
  Frame(30);

  struct Kind {
    const char* button;
    const char* timer;
  };
  for (Kind kind : {Kind{"MobileInputCanvas/Boosters/ShieldBooster", "HUD/Boosters/Shield"},
                    Kind{"MobileInputCanvas/Boosters/EnergyBooster", "HUD/Boosters/Energy"},
                    Kind{"MobileInputCanvas/Boosters/SpeedBooster", "HUD/Boosters/Speed"},
                    Kind{"MobileInputCanvas/Boosters/SecondlifeBooster", "HUD/Boosters/Secondlife"}}) {
    SCOPED_TRACE(kind.timer);
    engine::GameObject* button = world->Find(kind.button);
    engine::GameObject* timer = world->Find(kind.timer);
    ASSERT_TRUE(button) << "one more of the booster is owned: its button stands";
    ASSERT_TRUE(timer) << "the booster runs";
    int buttonAt = -1, timerAt = -1, i = 0;
    engine::Rect buttonRect, timerRect;
    for (const engine::UIDrawItem& item : engine::UISystem::Get().BuildDrawList()) {
      if (item.graphic->gameObject() == button) buttonAt = i, buttonRect = item.screenRect;
      if (item.graphic->gameObject() == timer) timerAt = i, timerRect = item.screenRect;
      ++i;
    }
    ASSERT_GE(buttonAt, 0);
    ASSERT_GE(timerAt, 0);
    EXPECT_GT(timerAt, buttonAt) << "the timer is drawn over its button";
    EXPECT_NEAR(timerRect.x, buttonRect.x, 1);
    EXPECT_NEAR(timerRect.y, buttonRect.y, 1);
    EXPECT_NEAR(timerRect.width, buttonRect.width, 1);
    EXPECT_NEAR(timerRect.height, buttonRect.height, 1);
  }
}

}  // namespace
