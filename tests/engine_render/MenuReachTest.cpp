// Every page and popup of the menu is reachable with the mouse at every window
// shape: the X server's pointer goes to the middle of each button as it is
// drawn, and the press lands on that very button; the workshop's BACK leads
// back to the main page; and no pixel of a closed page is left in the window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <sstream>

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "tests/core/CoreFixture.h"
#include "tests/engine_render/RealPointer.h"
#include "tests/engine_render/WindowFixture.h"

namespace {

using engine::GameObject;
using engine::Rect;

struct WindowSize {
  int width, height;
};

const std::string kPages = "MenuCanvas/Pages/";
const std::string kMain = kPages + "MainPage/";
const std::string kWorkshop = kPages + "WorkshopPage/";

std::string PathOf(GameObject* o) {
  std::string path = o->name;
  for (GameObject* p = o->parentObject(); p; p = p->parentObject()) path = p->name + "/" + path;
  return path;
}

bool Within(GameObject* o, GameObject* root) { return o == root || o->transform()->IsChildOf(root->transform()); }

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

class MenuReach : public render_tests::InWindow<CoreFixture> {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseBuildScenes());
  }
  void Open(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(OpenWindow(width, height));
    std::string error;
    ASSERT_TRUE(pointer.Attach(window->window().sdl(), &error)) << error;
    // The pointer enters the window before its first press: a bounded number of round trips.
    pointer.MoveTo(width / 2, height / 2);
    for (int i = 0; i < 1000 && SDL_GetMouseFocus() != window->window().sdl(); ++i) SDL_PumpEvents();
    ASSERT_EQ(SDL_GetMouseFocus(), window->window().sdl());
  }
  void LoadMenu() {
    ASSERT_TRUE(world->LoadSceneImmediate("Main"));
    Frames(90);  // the first start builds the campaigns and reloads the menu once
    ASSERT_NE(Player::instance.get(), nullptr);
  }
  Rect WindowRect() const {
    return {0, 0, static_cast<float>(window->window().width()), static_cast<float>(window->window().height())};
  }

  // What is drawn of an object's own graphic (its rectangle where it has none),
  // cut to its clipping, in pixels with y up.
  Rect Drawn(GameObject* o) {
    for (const engine::UIDrawItem& item : engine::UISystem::Get().BuildDrawList())
      if (item.graphic->gameObject() == o) return item.clipped ? Intersect(item.screenRect, item.clipRect) : item.screenRect;
    auto* r = o->GetComponent<engine::RectTransform>();
    return r ? r->ScreenRect() : Rect{};
  }

  // The pointer to a drawn point (y up), a press there, and what took it.
  GameObject* PressAt(engine::Vector2 p) {
    pointer.MoveTo(static_cast<int>(p.x), window->window().height() - 1 - static_cast<int>(p.y));
    Frames(1);
    pointer.Button(true);
    Frames(1);
    auto data = engine::UISystem::Get().PointerData(-1);
    return data ? data->pointerPress.get() : nullptr;
  }
  void ReleaseAt(engine::Vector2 p) {
    pointer.MoveTo(static_cast<int>(p.x), window->window().height() - 1 - static_cast<int>(p.y));
    Frames(1);
    pointer.Button(false);
    Frames(1);
  }
  // A real click in the middle of what is drawn of the object at path; pages slide, popups fade.
  void Click(const std::string& path) {
    GameObject* o = world->Find(path);
    ASSERT_NE(o, nullptr) << path;
    engine::Vector2 c = Drawn(o).center();
    GameObject* took = PressAt(c);
    ReleaseAt(c);
    ASSERT_EQ(took, o) << path << " does not take a click in its middle; " << (took ? PathOf(took) : "nothing")
                       << " does";
    Frames(45);
  }

  // Each interactable button under the roots, pressed in its drawn middle:
  // the press must land on it. The pointer then leaves it before it is let go,
  // so nothing is clicked.
  std::vector<std::string> Unreachable(const std::string& screen, const std::vector<std::string>& roots) {
    std::vector<std::string> out;
    const Rect win = WindowRect();
    for (const std::string& root : roots) {
      GameObject* r = world->Find(root);
      if (!r) {
        out.push_back(screen + ": " + root + " is missing");
        continue;
      }
      for (engine::Button* b : world->FindObjectsOfType<engine::Button>()) {
        GameObject* o = b->gameObject();
        if (!b->isActiveAndEnabled() || !b->IsInteractable() || !Within(o, r)) continue;
        Rect drawn = Intersect(Drawn(o), win);
        if (drawn.width < 2 || drawn.height < 2) {
          out.push_back(screen + ": " + PathOf(o) + " is not in the window");
          continue;
        }
        GameObject* took = PressAt(drawn.center());
        Rect away = {drawn.center().x < win.width / 2 ? win.width - 3 : 2.f, 2, 1, 1};
        ReleaseAt({away.x, away.y});
        if (took != o)
          out.push_back(screen + ": a press in the middle of " + PathOf(o) + " lands on " +
                        (took ? PathOf(took) : "nothing"));
      }
    }
    return out;
  }

  // Drawn pixels of the closed pages that lie inside the window.
  std::vector<std::string> Leftovers(const std::string& screen, const std::vector<std::string>& closedPages) {
    std::vector<std::string> out;
    const Rect win = WindowRect();
    for (const std::string& page : closedPages) {
      GameObject* p = world->Find(kPages + page);
      if (!p) continue;
      for (const engine::UIDrawItem& item : engine::UISystem::Get().BuildDrawList()) {
        if (item.color.a <= 0 || !Within(item.graphic->gameObject(), p)) continue;
        Rect shown = Intersect(item.clipped ? Intersect(item.screenRect, item.clipRect) : item.screenRect, win);
        if (shown.width >= 1 && shown.height >= 1) {
          std::ostringstream s;
          s << screen << ": the closed " << page << " shows " << PathOf(item.graphic->gameObject()) << " ("
            << shown.width << "x" << shown.height << " px)";
          out.push_back(s.str());
          break;  // one line a page
        }
      }
    }
    return out;
  }

  void Shot(const std::string& name) {
    if (const char* dir = std::getenv("GAME_TEST_SHOTS")) {
      window->Render(*world);
      std::ostringstream file;
      file << dir << "/MenuReach." << name << "." << window->window().width() << "x" << window->window().height()
           << ".png";
      window->SaveScreenshot(file.str());
    }
  }

  // The whole walk over the menu at the window's present size.
  std::vector<std::string> WalkTheMenu() {
    std::vector<std::string> problems;
    auto add = [&](std::vector<std::string> found) { problems.insert(problems.end(), found.begin(), found.end()); };
    LoadMenu();
    Shot("Main");
    add(Leftovers("Main", {"WorkshopPage", "PassPage"}));
    add(Unreachable("Main", {kPages + "MainPage", "AgentLevelManager"}));

    struct Popup {
      const char* name;
      std::vector<std::string> openers;
      std::string root;
    };
    const std::vector<Popup> popups = {
        {"Settings", {kMain + "TopBar/SettingsButton"}, "MenuPopups/SettingsPopup"},
        {"Nickname", {kMain + "TopBar/Nickname"}, "MenuPopups/NicknamePopup"},
        {"Faction", {kMain + "TopBar/FactionButton"}, "MenuPopups/FactionPanel"},
        {"Rooms", {kMain + "Online/RoomsButton"}, "MenuPopups/RoomsPopup"},
        {"Map", {kMain + "Online/RoomsButton", "MenuPopups/RoomsPopup/Window/MapButton"}, "MenuPopups/MapPopup"},
        {"Boosters", {kMain + "Nav/BOOSTERSButton"}, "BoosterShop"},
        {"Rewards", {kMain + "Nav/REWARDSButton"}, "GiftsAndPromo"},
        {"Shop", {kMain + "Nav/WORKSHOPButton", kWorkshop + "Left/AgentSide/ShopButton"}, "AgentWorkshop/ShopPanel"},
        {"Roster", {kMain + "Nav/WORKSHOPButton", kWorkshop + "Left/AgentSide/RosterButton"},
         "AgentWorkshop/RosterPanel"},
    };
    for (const Popup& popup : popups) {
      LoadMenu();
      for (const std::string& opener : popup.openers) {
        Click(opener);
        if (::testing::Test::HasFatalFailure()) return problems;
      }
      add(Unreachable(popup.name, {popup.root}));
    }

    // The workshop, and BACK out of it.
    LoadMenu();
    Click(kMain + "Nav/WORKSHOPButton");
    if (::testing::Test::HasFatalFailure()) return problems;
    Shot("Workshop");
    add(Leftovers("Workshop", {"MainPage", "PassPage"}));
    add(Unreachable("Workshop", {kPages + "WorkshopPage"}));
    Click(kWorkshop + "Left/BackButton");
    if (::testing::Test::HasFatalFailure()) return problems;
    Shot("BackFromWorkshop");
    add(Leftovers("Back from the workshop", {"WorkshopPage", "PassPage"}));
    add(Unreachable("Back from the workshop", {kPages + "MainPage"}));

    // The season pass, and its BACK.
    Click(kMain + "Nav/SEASONPASSButton");
    if (::testing::Test::HasFatalFailure()) return problems;
    add(Leftovers("Season pass", {"MainPage", "WorkshopPage"}));
    add(Unreachable("Season pass", {kPages + "PassPage"}));
    Click(kPages + "PassPage/Content/BackButton");
    if (::testing::Test::HasFatalFailure()) return problems;
    add(Leftovers("Back from the season pass", {"WorkshopPage", "PassPage"}));
    return problems;
  }

  render_tests::RealPointer pointer;
};

class MenuReachAtEveryShape : public MenuReach, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(MenuReachAtEveryShape, EveryButtonTakesAClickInItsMiddleAndClosedPagesLeaveTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Open(GetParam().width, GetParam().height));
  EXPECT_EQ(WalkTheMenu(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SixWindows, MenuReachAtEveryShape,
                         ::testing::Values(WindowSize{800, 600}, WindowSize{1024, 768}, WindowSize{1280, 1024},
                                           WindowSize{1280, 800}, WindowSize{1920, 1080}, WindowSize{2400, 1080}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A window made taller while the menu runs: the parked pages stay out of it.
TEST_F(MenuReach, AfterALiveResizeTheClosedPagesStayOutOfTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Open(1280, 720));
  LoadMenu();
  window->window().SetSize(1000, 800);
  // The X server answers the resize in its own time: a bounded number of round trips.
  for (int i = 0; i < 1000 && window->window().width() != 1000; ++i) SDL_PumpEvents();
  ASSERT_EQ(window->window().height(), 800);
  Frames(2);
  std::vector<std::string> problems = Leftovers("Resized", {"WorkshopPage", "PassPage"});
  auto found = Unreachable("Resized", {kPages + "MainPage"});
  problems.insert(problems.end(), found.begin(), found.end());
  EXPECT_EQ(problems, std::vector<std::string>{});
}

}  // namespace

namespace {

// The drawn colour's opacity of an object's own graphic (0 when it draws nothing).
float DrawnAlpha(GameObject* o) {
  for (const engine::UIDrawItem& item : engine::UISystem::Get().BuildDrawList())
    if (item.graphic->gameObject() == o) return item.color.a;
  return 0;
}

TEST_F(MenuReach, ShopCardsStandInTheMiddleAndRosterCardsAndTheUpgradePanelAreOpaque) {
  ASSERT_NO_FATAL_FAILURE(Open(1280, 720));
  LoadMenu();
  Click(kMain + "Nav/WORKSHOPButton");
  Click(kWorkshop + "Left/AgentSide/ShopButton");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The starter's card is hidden; the cards left stand together around the middle.
  float left = INFINITY, right = -INFINITY;
  int shown = 0;
  for (engine::Transform* t : world->Find("AgentWorkshop/ShopPanel/Cards")->transform()->children()) {
    GameObject* card = t->gameObject();
    if (!card->activeInHierarchy()) continue;
    ++shown;
    Rect r = Drawn(card);
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.width);
  }
  ASSERT_EQ(shown, 2);
  EXPECT_NEAR((left + right) / 2, 640, 2) << "the shop's cards sit off the middle";

  LoadMenu();
  Click(kMain + "Nav/WORKSHOPButton");
  Click(kWorkshop + "Left/AgentSide/RosterButton");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(DrawnAlpha(world->Find("AgentWorkshop/RosterPanel/Rows/Striker")), 1) << "a NOT OWNED card";
  Click("AgentWorkshop/RosterPanel/Rows/Scout");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  EXPECT_EQ(DrawnAlpha(world->Find("AgentWorkshop/UpgradePanel/Window")), 1) << "the upgrade panel";
}

}  // namespace
