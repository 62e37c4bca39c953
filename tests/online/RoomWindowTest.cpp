// The room scene in a real window, as a player first sees it: the frames the
// window draws while the room comes in show the controls as their set-up
// leaves them, so a fresh profile, which owns no boosters, never sees a
// booster button.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "online/OnlineLauncer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "tests/engine_render/WindowFixture.h"
#include "tests/online/OnlineFixture.h"

namespace {

class RoomWindowTest : public render_tests::InWindow<OnlineTest> {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    OpenWindow(960, 540);
  }
  // A frame as the game's window makes it; true when it drew one.
  bool FrameInWindow() {
    window->PumpEvents();
    Pump();
    return window->DrawFrame(*world);
  }
  static bool Under(engine::GameObject* o, const std::string& ancestor) {
    for (; o; o = o->parentObject()) {
      if (o->name == ancestor) return true;
    }
    return false;
  }
};

TEST_F(RoomWindowTest, AFreshProfileSeesNoBoosterButtonWhileTheRoomComesIn) {
  Boot();
  launcher->JoinOpenWorld();
  int roomFramesDrawn = 0;
  std::vector<std::string> boosterButtons;
  for (int i = 0; i < 600 && roomFramesDrawn < 60; ++i) {
    if (!FrameInWindow() || ActiveScene() != "OnlineRoom") continue;
    ++roomFramesDrawn;
    for (const engine::UIDrawItem& item : engine::UISystem::Get().BuildDrawList()) {
      engine::GameObject* o = item.graphic->gameObject();
      if (Under(o, "Boosters") && Under(o, "MobileInputCanvas")) {
        boosterButtons.push_back("frame " + std::to_string(roomFramesDrawn) + ": " + o->name);
      }
    }
  }
  EXPECT_EQ(roomFramesDrawn, 60);
  EXPECT_EQ(boosterButtons, std::vector<std::string>{});
}

}  // namespace
