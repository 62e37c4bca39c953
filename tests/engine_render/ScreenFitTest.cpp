// Every screen of the game fits the window, whatever its shape: the menu, each
// of its popups and panels, and a level's controls and pause screen are drawn
// in real windows of four sizes (4:3, 16:9 at two sizes, 20:9), and every
// control a player can reach lies wholly inside the window and overlaps no
// other one.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/ui/InputSimulator.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "tests/core/CoreFixture.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

struct WindowSize {
  int width, height;
};

class ScreenFit : public render_tests::InWindow<CoreFixture>, public ::testing::WithParamInterface<WindowSize> {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWindow(GetParam().width, GetParam().height));
    ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
  }
  void LoadMenu() {
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    Frames(90);  // the first start builds the campaigns and reloads the menu once
  }
  bool Tap(const std::string& path) {
    bool ok = engine::InputSimulator::Get().Tap(path);
    Frames(45);  // popups fade in, pages slide in
    return ok;
  }

  // A control the player can reach: some point of it takes the pointer.
  static bool Reachable(engine::Selectable* s, const engine::Rect& r) {
    auto& ui = engine::UISystem::Get();
    for (float fx : {0.2f, 0.5f, 0.8f}) {
      for (float fy : {0.2f, 0.5f, 0.8f}) {
        engine::GameObject* hit = ui.Raycast({r.x + r.width * fx, r.y + r.height * fy});
        for (engine::GameObject* o = hit; o; o = o->parentObject())
          if (o == s->gameObject()) return true;
      }
    }
    return false;
  }
  static std::string PathOf(engine::GameObject* o) {
    std::string path = o->name;
    for (engine::GameObject* p = o->parentObject(); p; p = p->parentObject()) path = p->name + "/" + path;
    return path;
  }

  // The reachable controls of the screen as it stands: partly outside the window, or
  // overlapping one another (a control inside another one's children aside).
  std::vector<std::string> Problems(const std::string& screen) {
    window->Render(*world);
    if (const char* dir = std::getenv("GAME_TEST_SHOTS")) {
      std::ostringstream name;
      name << dir << "/ScreenFit." << screen << "." << GetParam().width << "x" << GetParam().height << ".png";
      window->SaveScreenshot(name.str());
    }
    float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    struct Control {
      engine::Selectable* selectable;
      engine::Rect rect;
    };
    std::vector<Control> controls;
    for (engine::Selectable* s : world->FindObjectsOfType<engine::Selectable>()) {
      if (!s->isActiveAndEnabled()) continue;
      auto* r = s->gameObject()->GetComponent<engine::RectTransform>();
      if (!r) continue;
      engine::Rect rect = r->ScreenRect();
      if (rect.width <= 0 || rect.height <= 0) continue;
      // Pages and panels that slid away leave their controls wholly outside.
      bool showing = rect.x < w && rect.y < h && rect.x + rect.width > 0 && rect.y + rect.height > 0;
      if (showing && Reachable(s, rect)) controls.push_back({s, rect});
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < controls.size(); ++i) {
      const engine::Rect& a = controls[i].rect;
      if (a.x < -1 || a.y < -1 || a.x + a.width > w + 1 || a.y + a.height > h + 1)
        out.push_back(screen + ": " + PathOf(controls[i].selectable->gameObject()) + " lies outside the window");
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const engine::Rect& b = controls[j].rect;
        engine::GameObject* oa = controls[i].selectable->gameObject();
        engine::GameObject* ob = controls[j].selectable->gameObject();
        if (oa->transform()->IsChildOf(ob->transform()) || ob->transform()->IsChildOf(oa->transform())) continue;
        float ox = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
        float oy = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
        if (ox > 1 && oy > 1) out.push_back(screen + ": " + PathOf(oa) + " overlaps " + PathOf(ob));
      }
    }
    return out;
  }
};

const std::string kMain = "MenuCanvas/Pages/MainPage/";

TEST_P(ScreenFit, TheMenuAndEachOfItsPopupsFitTheWindow) {
  LoadMenu();
  ASSERT_NE(Player::instance.get(), nullptr);
  std::vector<std::string> problems = Problems("Menu");

  // Each popup or panel, opened by its own button on a fresh menu.
  struct Screen {
    const char* name;
    std::vector<std::string> taps;
  };
  const std::vector<Screen> screens = {
      {"Settings", {kMain + "TopBar/SettingsButton"}},
      {"Nickname", {kMain + "TopBar/Nickname"}},
      {"Faction", {kMain + "TopBar/FactionButton"}},
      {"Rooms", {kMain + "Online/RoomsButton"}},
      {"Map", {kMain + "Online/RoomsButton", "MenuPopups/RoomsPopup/Window/MapButton"}},
      {"Workshop", {kMain + "Nav/WORKSHOPButton"}},
      {"Shop", {kMain + "Nav/WORKSHOPButton", "MenuCanvas/Pages/WorkshopPage/Left/AgentSide/ShopButton"}},
      {"Roster", {kMain + "Nav/WORKSHOPButton", "MenuCanvas/Pages/WorkshopPage/Left/AgentSide/RosterButton"}},
      {"SeasonPass", {kMain + "Nav/SEASONPASSButton"}},
      {"Boosters", {kMain + "Nav/BOOSTERSButton"}},
      {"Rewards", {kMain + "Nav/REWARDSButton"}},
  };
  for (const Screen& screen : screens) {
    LoadMenu();
    bool opened = true;
    for (const std::string& path : screen.taps) opened = Tap(path) && opened;
    EXPECT_TRUE(opened) << screen.name;
    auto found = Problems(screen.name);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
}

TEST_P(ScreenFit, ALevelsControlsAndItsPauseScreenFitTheWindow) {
  LoadMenu();
  ASSERT_NE(Player::instance.get(), nullptr);
  Boosters& owned = Player::instance->data.boosters;
  owned.shieldBooster = owned.energyBooster = owned.speedBooster = owned.secondlifeBooster = 1;
  ASSERT_TRUE(world->LoadSceneImmediate("Map_Canyon"));
  Frames(240);  // past the start banner
  std::vector<std::string> problems = Problems("Level");
  auto* pause = world->Find("ResultScreen/PauseButton");
  if (pause && pause->activeInHierarchy()) {
    EXPECT_TRUE(Tap("ResultScreen/PauseButton"));
    auto found = Problems("Pause");
    problems.insert(problems.end(), found.begin(), found.end());
  } else {
    ADD_FAILURE() << "no pause button in the level";
  }
  EXPECT_EQ(problems, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(FourWindows, ScreenFit,
                         ::testing::Values(WindowSize{1280, 720}, WindowSize{1920, 1080}, WindowSize{2400, 1080},
                                           WindowSize{800, 600}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
