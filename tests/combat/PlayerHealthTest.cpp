// The character's health: set-up from the save and the choice of bar, damage,
// healing, death and the second-life revival, the health pick-up and the bars.

#include <gtest/gtest.h>

#include "combat/BoosterRefreshHook.h"
#include "combat/HealthBox.h"
#include "combat/OnlineHooks.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Selectable.h"
#include "tests/combat/CombatWorld.h"

using namespace engine;

// Drives the character's health through direct calls to damage and healing, then reads back the
// numbers, death flags, sounds, log and bar labels. Set-up happens in the first stepped frame, so
// the profile, the online hook and the bars must be in place before the character is spawned and
// stepped. The hooks are shared by the whole process and some tests store lambdas that capture
// locals, so the teardown clears them before the world goes. The health pick-up tests build on the
// same fixture.
class PlayerHealthTest : public CombatWorld {
 protected:
  void TearDown() override {
    OnlineRoomHooks::Reset();
    BoosterRefreshHook::UpdateUI = nullptr;
    CombatWorld::TearDown();
  }
  AudioSource* Source(PlayerHealthController* h) { return h->audioSource.get(); }
};

TEST_F(PlayerHealthTest, SetUpTakesTheSavedHealthAndPicksTheFactionsBar) {
  struct Case {
    int faction;
    bool farm;
    int currentAgent;
    const char* bar;  // the one bar that is initialised, or nullptr
    float max;
  };
  const Case cases[] = {
      {0, false, 0, "AgentBar", 1000},
      {0, true, 0, "AgentFarmBar", 1000},
      {1, false, 0, "VorlinBar", 1500},
      {1, true, 0, "VorlinFarmBar", 1500},
      {0, false, 7, "AgentBar", 1000},  // an index outside the roster: the first character
      {2, false, 0, nullptr, 100},      // another faction: template values, no bar
  };
  // Each row needs a fresh world, since the bars and the character of the previous row would
  // otherwise still be there.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "faction " << c.faction << " farm " << c.farm);
    TearDown();
    SetUp();
    profile->data.currentFraction = c.faction;
    profile->data.currentAgent = c.currentAgent;
    SpawnBars();
    PlayerHealthController* h = SpawnCharacter({0, 0, 0}, c.farm);
    world->StepFrames(1);
    EXPECT_EQ(h->maxHealth, c.max);
    for (const char* bar : {"AgentBar", "AgentFarmBar", "VorlinBar", "VorlinFarmBar"}) {
      // The null check comes first because a std::string must not be compared with a null pointer,
      // as the last row would do.
      bool chosen = c.bar && std::string(bar) == c.bar;
      // All four bars are read, so filling a second one by mistake fails as well. A bar that
      // nobody initialised keeps an empty label.
      EXPECT_EQ(BarText(bar), chosen ? Cat(c.max, "/", c.max) : "") << bar;
    }
  }
}

TEST_F(PlayerHealthTest, InAnOnlineRoomHealthKeepsItsTemplateValuesAndNoBarIsTouched) {
  // Set before the spawn, because the character consults it while setting up.
  OnlineRoomHooks::InOnlineRoom = [] { return true; };
  SpawnBars();
  PlayerHealthController* h = SpawnCharacter();
  world->StepFrames(1);
  EXPECT_EQ(h->maxHealth, 100);
  // Current health is filled from the maximum only in the offline set-up, so here it stays at 0
  // while the maximum is the template's 100.
  EXPECT_EQ(h->currentHealth, 0);
  EXPECT_EQ(BarText("AgentBar"), "");
}

TEST_F(PlayerHealthTest, DamageShieldAndTheKillingBlow) {
  // The save is lowered before the spawn so that the set-up picks up 100 instead of 1000.
  profile->data.AgentData->front().Health = 100;
  SpawnBars();
  PlayerHealthController* h = SpawnCharacter();
  world->StepFrames(1);
  EXPECT_EQ(h->playerController->playerHealthController.get(), h);  // the boosters reach it from the character

  // A shield swallows the whole hit: no health is lost and no hit sound is played.
  h->shield = true;
  h->TakeDamage(30);
  EXPECT_EQ(h->currentHealth, 100);
  EXPECT_EQ(Source(h)->oneShotCount(), 0u);
  h->shield = false;

  h->TakeDamage(30);
  EXPECT_EQ(h->currentHealth, 70);
  EXPECT_EQ(Source(h)->oneShotCount(), 1u);
  EXPECT_TRUE(log->Contains("Player took 30 damage. Current health: 70"));
  EXPECT_EQ(BarText("AgentBar"), "70/100");

  // A killing blow of 150 at 100 health: the bar and its label stop at 0.
  h->Heal(30);
  h->TakeDamage(150);
  EXPECT_EQ(BarText("AgentBar"), "0/100");
  EXPECT_EQ(world->Find("HUD/AgentBar")->GetComponent<engine::Slider>()->value(), 0);
  // 100 - 150 would be -50, but the character's health stops at 0, unlike an enemy's, which may go
  // below.
  EXPECT_EQ(h->currentHealth, 0);
  EXPECT_TRUE(h->isDead);
  // Health and controller each hold a death flag, and both have to change together.
  EXPECT_TRUE(h->playerController->isDead);
  EXPECT_TRUE(Flag(h->gameObject(), "death"));
  EXPECT_TRUE(log->Contains("Player is dead."));
  // No level driver in this scene: said, not dereferenced.
  EXPECT_TRUE(log->Contains(">>> The player died, but this scene has no AgentLevelSetter to settle it", LogLevel::Error));

  // Damage and healing while dead are ignored.
  h->TakeDamage(10);
  // Without the check for death this would leave a dead character with 50 health.
  h->Heal(50);
  EXPECT_EQ(h->currentHealth, 0);
  EXPECT_EQ(log->Count("Player is dead."), 1);
}

TEST_F(PlayerHealthTest, MissingSoundsWarnInstead) {
  PlayerHealthController* h = SpawnCharacter();
  world->StepFrames(1);
  // Either a missing clip or a missing source leads to the warning. This hit gives one, and the
  // later blow adds two, for the hit and the death, which makes three.
  h->kickSound.clear();
  h->TakeDamage(1);
  h->audioSource = nullptr;
  h->TakeDamage(1000);  // the hit and the death, both without a source
  EXPECT_EQ(log->Count("Не установлен AudioSource или звук шагов."), 3);
}

TEST_F(PlayerHealthTest, HealingStaysWithinZeroAndTheMaximum) {
  SpawnBars();
  PlayerHealthController* h = SpawnCharacter();
  world->StepFrames(1);
  h->TakeDamage(100);
  // 900 + 600 is capped at 1000. The log line still names the 600 asked for, not the 100 gained.
  h->Heal(600);
  EXPECT_EQ(h->currentHealth, 1000);
  EXPECT_TRUE(log->Contains("Player healed 600. Current health: 1000"));
  // A negative amount is not refused; the result is clamped at the lower end, so 1000 - 5000
  // becomes 0.
  h->Heal(-5000);
  EXPECT_EQ(h->currentHealth, 0);
  EXPECT_EQ(BarText("AgentBar"), "0/1000");
}

TEST_F(PlayerHealthTest, SecondLifeRevivesAfterTwoSecondsOnce) {
  SpawnBars();
  PlayerHealthController* h = SpawnCharacter();
  int refreshed = 0;
  BoosterRefreshHook::UpdateUI = [&] { ++refreshed; };
  world->StepFrames(1);
  h->secondlife = true;
  h->TakeDamage(1000);
  EXPECT_TRUE(h->isDead);
  // The second life is spent at the moment of death, not at the revival, so it cannot be used
  // twice.
  EXPECT_FALSE(h->secondlife);
  EXPECT_TRUE(Flag(h->gameObject(), "death"));
  EXPECT_EQ(Source(h)->oneShotCount(), 2u);  // the hit and the death
  // That message belongs to a final death and must not appear while a revival is pending.
  EXPECT_FALSE(log->Contains("Player is dead."));

  world->StepSeconds(1.0f);
  h->TakeDamage(50);  // ignored during the wait
  // 1.9 s have passed, just short of the two-second wait; the next 0.15 s crosses it.
  world->StepSeconds(0.9f);
  EXPECT_TRUE(h->isDead);
  world->StepSeconds(0.15f);
  EXPECT_FALSE(h->isDead);
  EXPECT_FALSE(h->playerController->isDead);
  EXPECT_EQ(h->currentHealth, 1000);
  EXPECT_FALSE(Flag(h->gameObject(), "death"));
  EXPECT_EQ(BarText("AgentBar"), "1000/1000");
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(log->Contains("Player respawned with full health."));

  // Not re-armed: the next death is final.
  h->TakeDamage(2000);
  // Three seconds exceed the revival wait, so a second revival would have happened by now.
  world->StepSeconds(3);
  EXPECT_TRUE(h->isDead);
  EXPECT_TRUE(log->Contains("Player is dead."));
}

TEST_F(PlayerHealthTest, TheRevivalWaitsWhileThePauseHolds) {
  PlayerHealthController* h = SpawnCharacter();
  world->StepFrames(1);
  h->secondlife = true;
  h->TakeDamage(5000);
  world->SetTimeScale(0);
  // With the time scale at 0 these five seconds add no game time, and the wait is measured in game
  // time.
  world->StepSeconds(5);
  EXPECT_TRUE(h->isDead);
  world->SetTimeScale(1);
  // The whole wait is still ahead after the pause, so it takes the full two seconds plus a small
  // margin.
  world->StepSeconds(2.05f);
  EXPECT_FALSE(h->isDead);
}

class HealthBoxTest : public PlayerHealthTest {
 protected:
  // The trigger is a cube of 1.2 resting on the ground. A character that starts at z = -5 is clear
  // of it, so nothing is picked up until the test moves it.
  GameObject* SpawnBox() {
    return Spawn(R"([{"name": "Box", "position": [0, 0, 0], "components": [
        {"type": "BoxCollider", "size": [1.2, 1.2, 1.2], "center": [0, 0.6, 0], "isTrigger": true},
        {"type": "HealthBox", "healthBox": "Box/Closed", "healthBoxOpened": "Box/Opened"}],
      "children": [{"name": "Closed"}, {"name": "Opened", "active": false}]}])")[0];
  }
  // Walks the character into the box and steps one frame.
  void Touch(PlayerHealthController* h) {
    // Moving the body alone reports nothing; the trigger is noticed in the physics step of the
    // frame that follows.
    h->GetComponent<Rigidbody>()->SetPosition({0, 0, 0});
    world->StepFrames(1);
  }
};

TEST_F(HealthBoxTest, HealsBySixHundredOpensAndGoesAfterOneAndAHalfSeconds) {
  PlayerHealthController* h = SpawnCharacter({0, 0, -5});
  Ref<GameObject> box = SpawnBox();
  world->StepFrames(1);
  h->TakeDamage(900);
  Touch(h);
  // 1000 - 900 leaves 100, and the box adds 600.
  EXPECT_EQ(h->currentHealth, 700);
  EXPECT_FALSE(box->transform()->Find("Closed")->gameObject()->activeSelf());
  EXPECT_TRUE(box->transform()->Find("Opened")->gameObject()->activeSelf());
  // With the frame spent on the touch this is about 1.42 s, and the next step brings it to 1.57 s,
  // so the removal at 1.5 s lies between.
  world->StepSeconds(1.4f);
  EXPECT_TRUE(box);
  world->StepSeconds(0.15f);
  EXPECT_FALSE(box);
}

TEST_F(HealthBoxTest, AtFullHealthOrDeadThePickUpIsConsumedWithoutHealing) {
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "dead" : "full health");
    TearDown();
    SetUp();
    PlayerHealthController* h = SpawnCharacter({0, 0, -5});
    Ref<GameObject> box = SpawnBox();
    world->StepFrames(1);
    // 5000 is more than the full 1000, so the character is dead with 0 health before it reaches
    // the box.
    if (dead) h->TakeDamage(5000);
    float before = h->currentHealth;
    Touch(h);
    // Health stays at 1000 or at 0, yet the box is used up in both cases.
    EXPECT_EQ(h->currentHealth, before);
    world->StepSeconds(1.6f);
    EXPECT_FALSE(box);
  }
}

TEST_F(PlayerHealthTest, TheFirstBarToWakeStaysTheOneAddressed) {
  SpawnBars();
  AgentGameplayView* first = AgentGameplayView::Instance.get();
  Spawn(R"([{"name": "SecondBar", "components": [{"type": "AgentGameplayView"}]}])");
  // A later bar must not take over the shared instance, or the health would be shown on the wrong
  // one.
  EXPECT_EQ(AgentGameplayView::Instance.get(), first);
  SpawnCharacter();
  world->StepFrames(1);
  EXPECT_EQ(BarText("AgentBar"), "1000/1000");
}
