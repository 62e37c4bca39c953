// The desktop's own keys in a real window: Escape closes the popup on top of
// the menu (also while its text field has the keys), Escape pauses a mission
// and Escape again resumes it, and F11 or Alt+Enter switch desktop fullscreen
// without reaching the game.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/InputSimulator.h"
#include "tests/core/CoreFixture.h"
#include "tests/engine_render/WindowFixture.h"
#include "ui_kit/BasePopupUI.h"

namespace {

class DesktopKeys : public render_tests::InWindow<CoreFixture> {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenMenu(1280, 720));
    ASSERT_NE(Player::instance.get(), nullptr);
  }
  // A key pressed and let go, as the keyboard sends it to the window.
  void Press(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = key;
      e.key.keysym.mod = mod;
      e.key.windowID = SDL_GetWindowID(window->window().sdl());
      SDL_PushEvent(&e);
      Frames(2);
    }
    Frames(30);  // popups fade, panels settle
  }
  bool Showing(const std::string& path) {
    engine::GameObject* o = world->Find(path);
    auto* popup = o ? o->GetComponent<UIPopups::BasePopupUI>() : nullptr;
    return popup ? popup->IsShowing : o && o->activeInHierarchy();
  }
  // The nickname popup's field, while the popup is there.
  engine::InputField* Field() {
    engine::GameObject* o = world->Find("MenuPopups/NicknamePopup/Window/Input");
    return o ? o->GetComponent<engine::InputField>() : nullptr;
  }
  void Open(const std::string& path) {
    ASSERT_TRUE(engine::InputSimulator::Get().Tap(path)) << path;
    Frames(30);
  }
};

TEST_F(DesktopKeys, EscapeClosesThePopupOnTopOfTheMenuOneAtATime) {
  ASSERT_NO_FATAL_FAILURE(Open("MenuCanvas/Pages/MainPage/Online/RoomsButton"));
  ASSERT_NO_FATAL_FAILURE(Open("MenuPopups/RoomsPopup/Window/MapButton"));
  ASSERT_TRUE(Showing("MenuPopups/RoomsPopup") && Showing("MenuPopups/MapPopup"));
  Press(SDLK_ESCAPE);
  EXPECT_FALSE(Showing("MenuPopups/MapPopup"));
  EXPECT_TRUE(Showing("MenuPopups/RoomsPopup")) << "only the popup on top closes";
  Press(SDLK_ESCAPE);
  EXPECT_FALSE(Showing("MenuPopups/RoomsPopup"));

  // The nickname popup opens with its field taking the keys; Escape still closes it.
  ASSERT_NO_FATAL_FAILURE(Open("MenuCanvas/Pages/MainPage/TopBar/Nickname"));
  ASSERT_NE(Field(), nullptr);
  ASSERT_TRUE(Field()->isFocused());
  Press(SDLK_ESCAPE);
  EXPECT_FALSE(Showing("MenuPopups/NicknamePopup"));
}

TEST_F(DesktopKeys, EscapePausesAMissionAndEscapeAgainResumesIt) {
  ASSERT_TRUE(world->LoadSceneImmediate("Map_Canyon"));
  Frames(150);  // past the start banner
  Press(SDLK_ESCAPE);
  EXPECT_TRUE(Showing("ResultScreen/PausePanel"));
  EXPECT_EQ(engine::Time::timeScale(), 0);
  Press(SDLK_ESCAPE);
  EXPECT_FALSE(Showing("ResultScreen/PausePanel"));
  EXPECT_EQ(engine::Time::timeScale(), 1);
  Press(SDLK_ESCAPE);
  EXPECT_TRUE(Showing("ResultScreen/PausePanel")) << "and pauses again";
}

TEST_F(DesktopKeys, F11AndAltEnterSwitchDesktopFullscreenAndTheGameNeverSeesThem) {
  engine::render::Window& w = window->window();
  ASSERT_FALSE(w.fullscreen());
  Press(SDLK_F11);
  EXPECT_TRUE(w.fullscreen());
  EXPECT_FALSE(engine::Input::GetKey(engine::KeyCode::F11));
  Press(SDLK_RETURN, KMOD_LALT);
  EXPECT_FALSE(w.fullscreen());
  Press(SDLK_KP_ENTER, KMOD_RALT);
  EXPECT_TRUE(w.fullscreen());
  Press(SDLK_F11);
  EXPECT_FALSE(w.fullscreen());

  // Alt+Enter in a text field neither submits nor types.
  ASSERT_NO_FATAL_FAILURE(Open("MenuCanvas/Pages/MainPage/TopBar/Nickname"));
  engine::InputField* field = Field();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isFocused());
  Press(SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(Showing("MenuPopups/NicknamePopup"));
  Press(SDLK_F11);
}

}  // namespace
