// The character's camera rig: detaching, the look turn cap, smoothing and pause.

#include <gtest/gtest.h>

#include "combat/CameraController.h"
#include "core/Services.h"
#include "engine/Transform.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// An input source whose look vector the test sets by hand. It keeps its value until changed, and
// everything else reports no input, so only looking can turn the rig.
class LookInput : public BaseInput {
 public:
  Vector2 look{0, 0};
  Vector2 MoveVector() const override { return {0, 0}; }
  Vector2 LookVector() const override { return look; }
  bool JetPackActivate() const override { return false; }
  bool Attack() const override { return false; }
  bool ShootActivate() const override { return false; }
};

class CameraRigTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // Registered before the rig is spawned, because the rig asks the services for its input when
    // it starts.
    input = std::make_shared<LookInput>();
    Services::Register<BaseInput>(input);
    auto objs = Spawn(R"([{"name": "Hero", "position": [5, 0, 0], "children": [
        {"name": "Head", "position": [0, 1.6, 0]},
        {"name": "Rig", "position": [0, 2, -3], "components": [
           {"type": "CameraController", "target": "Hero/Head", "Camera": "Hero/Rig/Camera", "offset": [0, 0.5, 0],
            "followDumping": 30, "rotationDumping": 30, "currentZoom": -6}],
         "children": [{"name": "Camera"}]}]}])");
    hero = objs[0];
    rig = world->FindObjectOfType<CameraController>();
  }
  // The registry outlives the world, so it is emptied here or the next test would find this test's
  // input in it.
  void TearDown() override {
    Services::ResetAll();
    TestWorld::TearDown();
  }
  void Frame(float dt = 1.f / 60) { world->Step(dt); }

  std::shared_ptr<LookInput> input;
  GameObject* hero = nullptr;
  CameraController* rig = nullptr;
};

TEST_F(CameraRigTest, InitDetachesTheRigWhereItStandsAndStartTakesTheRegisteredInput) {
  auto other = std::make_shared<LookInput>();
  // Called before any frame has run, so Start comes later and can be seen replacing this source.
  rig->Init(other, 0.5f);
  EXPECT_EQ(rig->transform()->parent(), nullptr);
  // The hero at (5, 0, 0) plus the rig's local (0, 2, -3): detaching keeps the world position.
  EXPECT_EQ(rig->transform()->position(), Vector3(5, 2, -3));
  EXPECT_EQ(rig->baseInput, other);
  EXPECT_EQ(rig->sensivityMulti, 0.5f);
  Frame();  // Start: the registered source wins, the multiplier stays
  EXPECT_EQ(rig->baseInput, input);
  EXPECT_EQ(rig->sensivityMulti, 0.5f);
  EXPECT_EQ(rig->Camera->localPosition, Vector3(0, 0, -6));
  rig->UpdateSensivity(2);
  EXPECT_EQ(rig->sensivityMulti, 2);
}

TEST_F(CameraRigTest, ALookStepIsCappedAtFiveDegreesOfTargetAngles) {
  // The first frame runs Start, so the cases below measure only look steps.
  Frame();
  struct Case {
    Vector2 look;
    Vector3 step;
  } cases[] = {{{0.01f, 0.02f}, {0.5f, 1, 0}},  // 50 x sensitivity, under the cap
               {{1, 0}, {5, 0, 0}},             // 50 degrees: capped
               {{-3, 4}, {-3, 4, 0}},           // 250 degrees: scaled to length 5
               {{0, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    Vector3 before = rig->targetRotation;
    input->look = c.look;
    Frame();
    Vector3 step = rig->targetRotation - before;
    EXPECT_NEAR(step.x, c.step.x, 1e-4) << c.look.x << "," << c.look.y;
    EXPECT_NEAR(step.y, c.step.y, 1e-4) << c.look.x << "," << c.look.y;
    EXPECT_EQ(step.z, 0);
  }
  // Pitch keeps accumulating: no clamp.
  input->look = {1, 0};
  // Thirty capped steps add 150 degrees, well beyond the 90 where a pitch limit would usually sit.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_GT(rig->targetRotation.x, 90);
}

TEST_F(CameraRigTest, ARateTimesFrameTimeOfOneOrMoreSnapsTheRig) {
  Frame();
  // The head at (5, 1.6, 0) plus the offset (0, 0.5, 0) gives (5, 2.1, 0). With a rate of 30 one
  // frame covers 30/60 = 0.5 of the way, to (2.5, 1.05). A rate of 120 gives 2, which must land on
  // the goal and not beyond it.
  Vector3 goal = hero->transform()->Find("Head")->position() + rig->offset;
  struct Case {
    float rate;  // x 1/60 s
    float followFraction;
  } cases[] = {{30, 0.5f}, {60, 1}, {120, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Each case starts again from the origin with no rotation, so the distance covered in one
    // frame is exactly the fraction of the goal.
    rig->transform()->SetPosition({0, 0, 0});
    rig->transform()->SetRotation(math::Identity());
    rig->followDumping = c.rate;
    rig->rotationDumping = c.rate;
    rig->targetRotation = {10, 90, 0};
    Frame();
    Vector3 p = rig->transform()->position();
    EXPECT_NEAR(p.x, goal.x * c.followFraction, 1e-4);
    EXPECT_NEAR(p.y, goal.y * c.followFraction, 1e-4);
    float angle = math::Angle(rig->transform()->rotation(), math::Euler(rig->targetRotation));
    // At full rate the rotation must have arrived; at half rate it must still be visibly short of
    // the target.
    if (c.followFraction == 1) EXPECT_NEAR(angle, 0, 0.05f);
    else EXPECT_GT(angle, 1);
  }
}

TEST_F(CameraRigTest, APausedOrTargetlessRigStandsStill) {
  Frame();
  Vector3 at = rig->transform()->position();
  Quaternion facing = rig->transform()->rotation();
  world->SetTimeScale(0);
  // Look input is held during the pause, so standing still is due to the time scale and not to a
  // lack of input.
  input->look = {0.1f, 0.1f};
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(rig->transform()->position(), at);
  EXPECT_EQ(rig->transform()->rotation(), facing);
  world->SetTimeScale(1);

  // The rig has already left the hero's hierarchy, so it survives this and is left without a
  // target. The look input is still held, which makes the unchanged target angles below
  // meaningful.
  Destroy(hero);
  Frame();
  Vector3 target = rig->targetRotation;
  // A position the zoom would never produce. If the rig still updated its camera, the next frame
  // would overwrite it.
  rig->Camera->localPosition = {1, 1, 1};
  Frame();
  EXPECT_EQ(rig->targetRotation, target);
  EXPECT_EQ(rig->Camera->localPosition, Vector3(1, 1, 1));
}

}  // namespace
