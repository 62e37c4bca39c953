// The on-screen controls from their template: the touch input source over
// them, the attack pulse in real time, the look drag and the booster buttons.

#include <gtest/gtest.h>

#include "combat/BoosterHooks.h"
#include "combat/InitScript.h"
#include "combat/MobileInputCanvas.h"
#include "core/MobileInput.h"
#include "core/Player.h"
#include "engine/ui/InputSimulator.h"
#include "engine/ui/Joystick.h"
#include "tests/core/CoreFixture.h"

using namespace engine;

namespace {

// Stands in for the game's booster view. It notes each start by name and takes one off the
// player's count, because the button row decides from those counts what to show after a use.
class FakeBoosterView : public BoosterStarter {
 public:
  std::vector<std::string> started;
  void SetShieldBooster() override { Use("shield", Player::instance->data.boosters.shieldBooster); }
  void SetEnergyBooster() override { Use("energy", Player::instance->data.boosters.energyBooster); }
  void SetSpeedBooster() override { Use("speed", Player::instance->data.boosters.speedBooster); }
  void SetSecondlifeBooster() override { Use("secondlife", Player::instance->data.boosters.secondlifeBooster); }

 private:
  // The count comes by reference, so the player's own data changes. Nothing here guards against
  // going below zero: the canvas must check ownership before it calls.
  void Use(const char* name, int& count) {
    started.push_back(name);
    --count;
  }
};

// Sets up a player and a booster view, then lets each test start a scene with the boosters it
// needs. The player has to exist before StartScene, which writes the boosters into its data.
class MobileControlsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
    // The hook hands out a pointer into this fixture, so TearDown has to clear it before the
    // fixture goes away.
    BoosterHooks::Instance = [this]() -> BoosterStarter* { return &view; };
  }
  void TearDown() override {
    BoosterHooks::Instance = nullptr;
    CoreFixture::TearDown();
  }
  // A game scene's start object: spawns the controls and registers the touch source.
  MobileInputCanvas* StartScene(Boosters owned = {}) {
    // Set before the controls spawn, because the button row picks its visible buttons from these
    // counts when it starts.
    Player::instance->data.boosters = owned;
    Spawn(R"([{"name": "Init", "components": [{"type": "InitScript", "canvas": "UI/MobileInputCanvas"}]}])");
    world->Step(1.f / 60);
    return MobileInputCanvas::current.get();
  }
  void Frame(int n = 1, float dt = 1.f / 60) { world->StepFrames(n, dt); }
  // Relies on Find skipping inactive objects: a hidden control reads as missing.
  bool Shown(const char* path) { return world->Find(std::string("MobileInputCanvas/") + path) != nullptr; }

  FakeBoosterView view;
};

TEST_F(MobileControlsTest, TheGameSceneRegistersTheTouchSourceOverItsControls) {
  MobileInputCanvas* canvas = StartScene();
  ASSERT_NE(canvas, nullptr);
  auto* input = dynamic_cast<MobileInput*>(Services::Get<BaseInput>());
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->InputCanvas.get(), canvas);
  EXPECT_TRUE(Shown("Joystick"));
  auto& sim = InputSimulator::Get();

  // Each gesture on the simulator is followed by a frame before the input source is read, so that
  // the controls have handled it.
  ASSERT_TRUE(sim.HoldJoystick({0, 1}));
  Frame();
  EXPECT_NEAR(input->MoveVector().y, 1, 1e-4);
  sim.ReleaseJoystick();

  ASSERT_TRUE(sim.Press("MobileInputCanvas/JetPackButton"));
  Frame();
  EXPECT_TRUE(input->JetPackActivate());
  Frame(5);
  EXPECT_TRUE(input->JetPackActivate());  // held, not a one-frame press
  sim.Release("MobileInputCanvas/JetPackButton");
  Frame();
  EXPECT_FALSE(input->JetPackActivate());

  ASSERT_TRUE(sim.Press("MobileInputCanvas/ShootButton"));
  Frame();
  EXPECT_TRUE(input->ShootActivate());
  sim.Release("MobileInputCanvas/ShootButton");
  Frame();
  EXPECT_FALSE(input->ShootActivate());

  ASSERT_TRUE(sim.Tap("MobileInputCanvas/AttackButton"));
  Frame();
  EXPECT_TRUE(input->Attack());
  EXPECT_FALSE(log->Contains("lands on"));  // nothing in the template covers its buttons
}

TEST_F(MobileControlsTest, DraggingTheLookZoneUpGivesANegativePitchStep) {
  StartScene();
  auto* input = Services::Get<BaseInput>();
  auto& sim = InputSimulator::Get();
  sim.DragAt({1500, 300}, {40, 120}, 4);  // 10 right and 30 up per frame
  Frame(2);
  // The axes swap: vertical drag becomes pitch in x with its sign turned, horizontal drag becomes
  // yaw in y. Both are scaled by the frame time, so 30 up gives -30/60 = -0.5 and 10 right gives
  // about 0.167.
  EXPECT_NEAR(input->LookVector().x, -30.f / 60, 1e-5);
  EXPECT_NEAR(input->LookVector().y, 10.f / 60, 1e-5);
  // While the game is paused the frame time is 0: no look.
  world->SetTimeScale(0);
  Frame();
  EXPECT_EQ(input->LookVector(), Vector2(0, 0));
  world->SetTimeScale(1);
  // Lets the rest of the four-frame drag run out, so that the release is handled before the
  // checks.
  world->StepUntil([] { return !InputSimulator::Get().Busy(); }, 20);
  Frame();
  // The pointer has to be dropped on release, otherwise the last movement would go on turning the
  // view.
  EXPECT_EQ(MobileInputCanvas::current->dragPointerData, nullptr);
  EXPECT_EQ(input->LookVector(), Vector2(0, 0));
}

TEST_F(MobileControlsTest, TheAttackPulseLastsATenthOfARealSecond) {
  struct Case {
    const char* what;
    float timeScale;
    float secondTapAfter;  // 0: a single tap
  } cases[] = {{"running", 1, 0}, {"paused", 0, 0}, {"two taps 0.05 s apart", 1, 0.05f}};
  MobileInputCanvas* canvas = StartScene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At scale 0 game time stands still, so the pulse can end there only if it is timed in real
    // time.
    world->SetTimeScale(c.timeScale);
    canvas->Attack();
    if (c.secondTapAfter > 0) {
      // The second tap comes at 0.05 s and the check below at 0.09 s. At 0.11 s the pulse is over
      // although the second tap is just 0.06 s old: a tap during a pulse does not lengthen it.
      Frame(5, 0.01f);
      canvas->Attack();
      Frame(4, 0.01f);  // 0.09 s after the first tap
    } else {
      Frame(9, 0.01f);
    }
    EXPECT_TRUE(canvas->AttackPressed);
    Frame(2, 0.01f);  // 0.11 s
    EXPECT_FALSE(canvas->AttackPressed);
    // Another 0.1 s, so that nothing left over from the second tap reaches into the next row.
    Frame(10, 0.01f);
  }
}

TEST_F(MobileControlsTest, AboutFortyOnePercentOfTapsDrawAttackNumberOne) {
  MobileInputCanvas* canvas = StartScene();
  // Enough taps that 40 % or 42 % lie far outside the tolerance (its sigma is 0.0011).
  const int taps = 200000;
  int ones = 0;
  for (int i = 0; i < taps; ++i) {
    canvas->Attack();
    ones += canvas->attackNum;
    ASSERT_TRUE(canvas->attackNum == 0 || canvas->attackNum == 1);
  }
  EXPECT_NEAR(static_cast<double>(ones) / taps, 0.41, 0.004);
  int kept = canvas->attackNum;
  for (int i = 0; i < 50; ++i) canvas->AttackAnim();
  EXPECT_EQ(canvas->attackNum, kept);  // a fresh draw, not stored
}

TEST_F(MobileControlsTest, BoosterButtonsShowOwnedBoostersAndHideTheLastOneUsed) {
  Boosters owned;
  owned.shieldBooster = 1;
  owned.speedBooster = 2;
  MobileInputCanvas* canvas = StartScene(owned);
  EXPECT_TRUE(Shown("Boosters/ShieldBooster"));
  EXPECT_FALSE(Shown("Boosters/EnergyBooster"));
  EXPECT_TRUE(Shown("Boosters/SpeedBooster"));
  EXPECT_FALSE(Shown("Boosters/SecondlifeBooster"));

  InputSimulator::Get().Tap("MobileInputCanvas/Boosters/ShieldBooster");
  Frame();
  EXPECT_FALSE(Shown("Boosters/ShieldBooster"));
  InputSimulator::Get().Tap("MobileInputCanvas/Boosters/SpeedBooster");
  Frame();
  EXPECT_TRUE(Shown("Boosters/SpeedBooster"));  // one left
  // Called directly, because the button is hidden and cannot be tapped.
  canvas->GetEnergyBooster();                   // none owned: no start, the row refreshes
  EXPECT_EQ(view.started, (std::vector<std::string>{"shield", "speed"}));

  // Without a booster view the tap is reported and the row still refreshes.
  BoosterHooks::Instance = nullptr;
  Player::instance->data.boosters.secondlifeBooster = 1;
  // The count was changed behind the canvas's back, so the button shows up only through the
  // refresh this call makes. With no view to use the booster up, the count stays at 1 and the
  // button stays visible.
  canvas->GetSecondlifeBooster();
  EXPECT_TRUE(Shown("Boosters/SecondlifeBooster"));
  EXPECT_TRUE(log->Contains("No booster view"));
}

TEST_F(MobileControlsTest, ShowingAndHidingTheCanvasAndItsJoystick) {
  // No canvas yet: both calls do nothing.
  MobileInputCanvas::current = nullptr;
  // Both static calls go through the current canvas, so they have to cope with there being none,
  // as before a scene has started.
  MobileInputCanvas::SetActive(false);
  MobileInputCanvas::SetMovementAvailable(false);
  MobileInputCanvas* canvas = StartScene();
  MobileInputCanvas::SetMovementAvailable(false);
  EXPECT_FALSE(Shown("Joystick"));
  MobileInputCanvas::SetMovementAvailable(true);
  // Hiding the canvas in the middle of a pulse or a held button leaves nothing held.
  canvas->Attack();
  canvas->JetPackActivate();
  MobileInputCanvas::SetActive(false);
  EXPECT_EQ(world->Find("MobileInputCanvas"), nullptr);
  MobileInputCanvas::SetActive(true);
  // About 0.33 s, longer than the 0.1 s pulse. No release ever arrives for the jetpack, so its
  // flag has to be cleared by the hiding or showing itself.
  Frame(20);
  EXPECT_FALSE(canvas->AttackPressed);
  EXPECT_FALSE(canvas->JetpackPressed);
  // The last canvas that wakes takes the slot.
  Spawn(R"([{"name": "Init2", "components": [{"type": "InitScript", "canvas": "UI/MobileInputCanvas"}]}])");
  EXPECT_NE(MobileInputCanvas::current.get(), canvas);
}

TEST_F(MobileControlsTest, AMissingOrWrongTemplateIsReported) {
  // Kept to prove that a failed start leaves the registered input source as it was, both with no
  // template and with one that lacks the canvas component.
  auto before = Services::GetShared<BaseInput>();
  Spawn(R"([{"name": "Init", "components": [{"type": "InitScript"}]}])");
  EXPECT_TRUE(log->Contains("no controls template"));
  WriteAsset("resources/UI/Plain.json", R"({"name": "Plain"})");
  // Makes the template written above loadable, so it has to come before the spawn that names it.
  UseTestAssets();
  Spawn(R"([{"name": "Init", "components": [{"type": "InitScript", "canvas": "UI/Plain"}]}])");
  EXPECT_TRUE(log->Contains("has no MobileInputCanvas"));
  EXPECT_EQ(Services::GetShared<BaseInput>(), before);
}

}  // namespace
