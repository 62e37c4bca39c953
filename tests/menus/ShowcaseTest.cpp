// The faction menus' showcase models and the drag that turns the shown one.
#include "engine/Transform.h"
#include "menus/AgentShop.h"
#include "menus/SpringBackRotation.h"
#include "tests/menus/MenuSceneWorld.h"

namespace {

using engine::math::EulerAngles;

// Sets up a roster of two owned agents and three showcase models, two of them for Scout, so that
// tests can change currentAgent, call ActivateAgent, and see which models show and which one the
// drag turns.
class ShowcaseTest : public MenuSceneWorld {
 protected:
  void SetUp() override {
    MenuSceneWorld::SetUp();
    profile->data.playerOnlineData.Nickname = "Neo";
    // The order matters: currentAgent is an index into this roster, so 0 selects Scout and 1
    // selects Striker.
    for (const char* name : {"Scout", "Striker"}) {
      AgentData a;
      a.name = name;
      a.isBuy = true;
      profile->data.AgentData->push_back(a);
    }
    // The two Scout models start at 30 and 45 degrees, so the drag's start angle tells which of
    // them became current.
    Spawn(R"([
      {"name": "Drag", "components": [{"type": "SpringBackRotation"}]},
      {"name": "ScoutA", "rotation": [0, 30, 0], "components": [{"type": "AgentShowCase", "playerName": "Scout"}]},
      {"name": "StrikerA", "components": [{"type": "AgentShowCase", "playerName": "Striker"}]},
      {"name": "ScoutB", "rotation": [0, 45, 0], "components": [{"type": "AgentShowCase", "playerName": "Scout"}]},
      {"name": "AgentMenu", "components": [{"type": "AgentMenuManager", "springBackRotation": "Drag",
          "Agents": ["ScoutA", "StrikerA", "ScoutB"]}]}
    ])");
    // The menu makes its first selection during this step, so the opening test needs no
    // ActivateAgent call of its own.
    world->Step(1.f / 60);
    menu = AgentMenuManager::instance.get();
    drag = Get<SpringBackRotation>("Drag");
  }
  std::vector<bool> Shown() { return {Active("ScoutA"), Active("StrikerA"), Active("ScoutB")}; }

  AgentMenuManager* menu = nullptr;
  SpringBackRotation* drag = nullptr;
};

TEST_F(ShowcaseTest, EveryShowcaseOfTheSelectionShowsAndTheLastIsCurrent) {
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(menu->currentAgent.get(), Get<AgentShowCase>("ScoutB"));
  EXPECT_EQ(drag->dragObject.get(), FindAny("ScoutB")->transform());
  // 45 is ScoutB's angle: both Scout models are shown, but the later one in the Agents list takes
  // the drag.
  EXPECT_NEAR(drag->startYRotation, 45, 1e-3);
  EXPECT_TRUE(Logged("SetActive 0"));

  profile->data.currentAgent = 1;
  menu->ActivateAgent();
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(drag->dragObject.get(), FindAny("StrikerA")->transform());
}

TEST_F(ShowcaseTest, NoMatchingShowcaseLeavesAllHiddenAndTheDragTargetAsItWas) {
  profile->data.AgentData->push_back(AgentData{});
  // This entry lands at index 2, a valid selection whose name no showcase carries.
  profile->data.AgentData->back().name = "Nobody";
  profile->data.currentAgent = 2;
  menu->ActivateAgent();
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
  // ScoutB is hidden by now but stays the drag's target from the first selection, since nothing
  // replaced it.
  EXPECT_EQ(drag->dragObject.get(), FindAny("ScoutB")->transform());
  // A selection outside the roster shows nothing either, and says so.
  profile->data.currentAgent = 7;
  menu->ActivateAgent();
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(Logged("The Agent selection 7 is not in the roster of 3"));
}

TEST_F(ShowcaseTest, TheModelSpringsBackTheShortWay) {
  struct Case {
    float y, start, t, expected;
  };
  // 190 degrees past the start goes on through 360 (-170), not back through 180.
  for (Case c : {Case{190, 0, 0.5f, 275}, Case{170, 0, 0.5f, 85}, Case{10, 350, 0.5f, 0}, Case{350, 10, 1, 370},
                 Case{90, 0, 2, 0}, Case{90, 0, -1, 90}})
    EXPECT_NEAR(SpringBackRotation::ReturnStep(c.y, c.start, c.t), c.expected, 1e-3) << c.y << " to " << c.start;
}

TEST_F(ShowcaseTest, ADragTurnsTheModelAndReleasingEasesItBack) {
  engine::Transform* model = FindAny("ScoutB")->transform();
  engine::PointerEventData data;
  data.position = {100, 300};
  drag->OnPointerDown(data);
  data.position = {400, 300};  // 300 pixels x 0.1 degrees
  drag->OnDrag(data);
  // The drag adds 30 degrees to the starting 45, giving 75.
  EXPECT_NEAR(EulerAngles(model->rotation()).y, 75, 1e-2);
  world->StepFrames(10);
  EXPECT_NEAR(EulerAngles(model->rotation()).y, 75, 1e-2) << "held while dragging";
  drag->OnPointerUp(data);
  world->Step(0.1f);  // half the remaining angle: 5 x 0.1
  // With 30 degrees left to return, half of that is 15, so 75 becomes 60.
  EXPECT_NEAR(EulerAngles(model->rotation()).y, 60, 1e-2);
  world->StepFrames(240);
  EXPECT_NEAR(EulerAngles(model->rotation()).y, 45, 1e-2);
}

}  // namespace
