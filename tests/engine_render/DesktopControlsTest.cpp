// A level played with the keyboard and the mouse in a real window: SDL events go
// through the window's input to the on-screen controls, and the character and
// its camera answer as they would to a finger on the joystick or the look zone.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "combat/CameraController.h"
#include "combat/MobileInputCanvas.h"
#include "combat/PlayerController.h"
#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/core/CoreFixture.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

class DesktopControlsTest : public render_tests::InWindow<CoreFixture> {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenMenu(1280, 720));
    Boosters& owned = Player::instance->data.boosters;
    owned.shieldBooster = 2;
    ASSERT_TRUE(world->LoadSceneImmediate("Map_Canyon"));
    Frames(150);  // past the start banner
    auto heroes = world->FindObjectsOfType<PlayerController>();
    ASSERT_EQ(heroes.size(), 1u);
    hero = heroes[0];
    rig = world->FindObjectsOfType<CameraController>().empty() ? nullptr
                                                                : world->FindObjectsOfType<CameraController>()[0];
    ASSERT_NE(rig, nullptr);
    controls = MobileInputCanvas::current.get();
    ASSERT_NE(controls, nullptr);
  }
  void TearDown() override {
    engine::Input::SetCursorLocked(false);
    InWindow::TearDown();
  }
  Uint32 WindowId() { return SDL_GetWindowID(window->window().sdl()); }
  void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.windowID = WindowId();
    SDL_PushEvent(&e);
  }
  // Window coordinates: y down from the top-left corner.
  void Button(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = WindowId();
    SDL_PushEvent(&e);
  }
  void Motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.windowID = WindowId();
    SDL_PushEvent(&e);
  }
  // Moves the mouse right by dx for n frames.
  void SweepRight(int n, int dx) {
    for (int i = 0; i < n; ++i) {
      Motion(960, 300, dx, 0);
      Frames(1);
    }
  }
  engine::Vector3 HeroPosition() { return hero->transform()->position(); }

  PlayerController* hero = nullptr;
  CameraController* rig = nullptr;
  MobileInputCanvas* controls = nullptr;
};

TEST_F(DesktopControlsTest, DirectionKeysMoveTheCharacterThroughTheJoystick) {
  engine::Vector3 start = HeroPosition();
  Key(SDLK_w, true);
  Frames(60);
  EXPECT_GT(controls->JoystickDirection().y, 0.9f) << "W holds the on-screen joystick forward";
  Key(SDLK_w, false);
  Frames(2);
  EXPECT_EQ(controls->JoystickDirection(), engine::Vector2(0, 0));
  engine::Vector3 afterW = HeroPosition();
  EXPECT_GT(glm::length(afterW - start), 1.f) << "the character walked";

  // The arrows as well, and two keys together make one diagonal of length 1.
  Key(SDLK_LEFT, true);
  Key(SDLK_DOWN, true);
  Frames(30);
  EXPECT_NEAR(glm::length(controls->JoystickDirection()), 1.f, 1e-4);
  EXPECT_LT(controls->JoystickDirection().x, 0);
  EXPECT_LT(controls->JoystickDirection().y, 0);
  Key(SDLK_LEFT, false);
  Key(SDLK_DOWN, false);
  Frames(2);
  EXPECT_GT(glm::length(HeroPosition() - afterW), 0.5f);
}

TEST_F(DesktopControlsTest, TheMouseLooksAroundWithTheRightButtonOrOnceCaptured) {
  float yaw = rig->targetRotation.y;
  // Moving the mouse without a button does not turn the camera.
  SweepRight(10, 30);
  EXPECT_FLOAT_EQ(rig->targetRotation.y, yaw);

  // With the right button held it does, to the right.
  Button(SDL_BUTTON_RIGHT, true, 960, 300);
  Frames(1);
  SweepRight(10, 30);
  EXPECT_GT(rig->targetRotation.y, yaw + 5);
  Button(SDL_BUTTON_RIGHT, false, 960, 300);
  Frames(2);
  yaw = rig->targetRotation.y;
  SweepRight(5, 30);
  EXPECT_FLOAT_EQ(rig->targetRotation.y, yaw) << "released, the mouse no longer looks";

  // A click on the look zone captures the mouse: it looks without a button.
  Button(SDL_BUTTON_LEFT, true, 960, 300);
  Button(SDL_BUTTON_LEFT, false, 960, 300);
  Frames(2);
  ASSERT_TRUE(engine::Input::cursorLocked());
  EXPECT_FALSE(controls->AttackPressed) << "the capturing click is no attack";
  SweepRight(10, 30);
  EXPECT_GT(rig->targetRotation.y, yaw + 5);
  // Captured, a left click attacks wherever the cursor was.
  Button(SDL_BUTTON_LEFT, true, 960, 300);
  Frames(1);
  EXPECT_TRUE(controls->AttackPressed);
  Button(SDL_BUTTON_LEFT, false, 960, 300);
  // Escape frees the mouse.
  Key(SDLK_ESCAPE, true);
  Frames(1);
  Key(SDLK_ESCAPE, false);
  Frames(1);
  EXPECT_FALSE(engine::Input::cursorLocked());
}

TEST_F(DesktopControlsTest, KeysPressTheControlsButtons) {
  // F attacks: the attack pulse, as a tap on the attack button gives it.
  Key(SDLK_f, true);
  Frames(1);
  EXPECT_TRUE(controls->AttackPressed);
  Key(SDLK_f, false);
  Frames(12);
  EXPECT_FALSE(controls->AttackPressed) << "the pulse ends on its own";

  // Space and E hold the jet-pack and the shot while they are held.
  Key(SDLK_SPACE, true);
  Key(SDLK_e, true);
  Frames(3);
  EXPECT_TRUE(controls->JetpackPressed);
  EXPECT_TRUE(controls->ShootPressed);
  Key(SDLK_SPACE, false);
  Key(SDLK_e, false);
  Frames(1);
  EXPECT_FALSE(controls->JetpackPressed);
  EXPECT_FALSE(controls->ShootPressed);

  // 1 starts the first booster (the shield), and only one per press.
  Key(SDLK_1, true);
  Frames(3);
  Key(SDLK_1, false);
  Frames(1);
  EXPECT_EQ(Player::instance->data.boosters.shieldBooster, 1);

  // A left click on empty ground (no widget under it) attacks too.
  Frames(12);
  ASSERT_FALSE(controls->AttackPressed);
  ASSERT_EQ(engine::UISystem::Get().Raycast({300, 450}), nullptr);
  Button(SDL_BUTTON_LEFT, true, 300, 720 - 450);
  Frames(1);
  EXPECT_TRUE(controls->AttackPressed);
  Button(SDL_BUTTON_LEFT, false, 300, 720 - 450);
  Frames(1);

  // Escape pauses.
  Key(SDLK_ESCAPE, true);
  Frames(1);
  Key(SDLK_ESCAPE, false);
  Frames(20);
  EXPECT_EQ(world->timeScale(), 0.f) << "the pause screen stops the game";
}

}  // namespace
