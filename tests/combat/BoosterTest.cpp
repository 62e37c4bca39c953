// The in-level boosters: the timed effects on the faction's level character,
// their indicators and fills in game time, second life, and the owned counts
// in the live save record.

#include <gtest/gtest.h>

#include <cctype>

#include "combat/BoosterGameplayView.h"
#include "combat/BoosterHooks.h"
#include "combat/BoosterRefreshHook.h"
#include "combat/MobileInputCanvas.h"
#include "core/SaveManager.h"
#include "engine/ui/InputSimulator.h"
#include "tests/combat/CombatWorld.h"

using namespace engine;

// Each test calls Level() to build a scene for one faction and then drives the booster view
// directly or by taps. Effects are checked on the character, on the indicators and in the save
// record. The base class builds the profile, so its SetUp has to run before this one touches the
// counts.
class BoosterTest : public CombatWorld {
 protected:
  // The stock of three per booster lets a test start one twice and tell a spent booster (2) from a
  // refused start (3).
  void SetUp() override {
    CombatWorld::SetUp();
    BoosterGameplayView::Hook();  // other tests swap the hooks for fakes
    profile->data.boosters = {3, 3, 3, 3};
  }
  // The hooks are cleared while the world still stands, so nothing can reach a view through them
  // during teardown. Hooking again at the end leaves the real hooks in place for whatever test
  // runs next in the process.
  void TearDown() override {
    BoosterHooks::Instance = nullptr;
    BoosterRefreshHook::UpdateUI = nullptr;
    CombatWorld::TearDown();
    BoosterGameplayView::Hook();
  }

  // The bars, the character named by the faction's bar (speed 5, damage 400)
  // and the booster view with its four indicators under HUD/Boosters.
  void Level(int faction) {
    // The faction is written first, so objects that read it while waking already see the one under
    // test.
    profile->data.currentFraction = faction;
    SpawnBars();
    health = SpawnCharacter();
    // This adds a second root called HUD next to the one from SpawnBars. The paths below still
    // lead to one object each, since only this root has a Boosters child. The tiles start
    // inactive, so a tile that shows later was switched on by a booster.
    Spawn(R"([{"name": "HUD", "components": [{"type": "Canvas"}], "children": [{"name": "Boosters",
      "components": [{"type": "RectTransform"}, {"type": "BoosterGameplayView",
        "shieldBoosterView": "HUD/Boosters/Shield", "shieldBoosterCount": "HUD/Boosters/Shield/Fill",
        "energyBoosterView": "HUD/Boosters/Energy", "energyBoosterCount": "HUD/Boosters/Energy/Fill",
        "speedBoosterView": "HUD/Boosters/Speed", "speedBoosterCount": "HUD/Boosters/Speed/Fill",
        "secondlifeBoosterView": "HUD/Boosters/Secondlife"}],
      "children": [
        {"name": "Shield", "active": false, "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
        {"name": "Energy", "active": false, "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
        {"name": "Speed", "active": false, "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
        {"name": "Secondlife", "active": false}]}]}])");
    view = BoosterGameplayView::Instance.get();
    // One frame lets the new components start before their values are replaced below.
    world->StepFrames(1);
    hero = health->playerController.get();
    // The boosters find their character through the played faction's bar, so only that bar is
    // given the hero. Clearing this pointer is how a test takes the level character away.
    if (faction == 0) AgentGameplayView::Instance->player = hero;
    if (faction == 1) VorlinGameplayView::Instance->player = hero;
    // Written after the first frame, so start-up code cannot overwrite the round figures the
    // expectations are computed from.
    hero->speed = 5;
    hero->damage = 400;
  }
  // Reads the tile's own switch and ignores its parents. The name is looked up among the view's
  // children, so a misspelt tile is not reported as hidden.
  bool Shown(const char* tile) const {
    return view->transform()->Find(tile)->gameObject()->activeSelf();
  }

  // These three point into the current world and dangle after TearDown; call Level() again before
  // using them in a rebuilt one.
  BoosterGameplayView* view = nullptr;
  PlayerHealthController* health = nullptr;
  PlayerController* hero = nullptr;
};

TEST_F(BoosterTest, EnergyDoublesDamageAndRaisesSpeedForThirtySecondsInBothFactions) {
  for (int faction : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "faction " << faction);
    // The framework has already run SetUp once, so each pass first takes down the world that
    // stands and builds a fresh one. The framework's own TearDown then matches the last pass.
    TearDown();
    SetUp();
    Level(faction);
    ASSERT_EQ(BoosterGameplayView::Instance.get(), view);
    view->SetEnergyBooster();
    EXPECT_TRUE(view->isEnergyActive);
    EXPECT_TRUE(Shown("Energy"));
    // The raised values are 5 x 1.5 = 7.5 for speed and 400 x 2 = 800 for damage.
    EXPECT_FLOAT_EQ(hero->speed, 7.5f);
    EXPECT_FLOAT_EQ(hero->damage, 800);

    // The steps stop at 29.9 s and 30.1 s, on either side of the end, so the test does not depend
    // on which exact frame the effect expires in.
    world->StepSeconds(29.9f);
    EXPECT_FLOAT_EQ(hero->speed, 7.5f);
    EXPECT_FLOAT_EQ(hero->damage, 800);
    world->StepSeconds(0.2f);
    EXPECT_FALSE(view->isEnergyActive);
    EXPECT_FALSE(Shown("Energy"));
    EXPECT_FLOAT_EQ(hero->speed, 5);
    EXPECT_FLOAT_EQ(hero->damage, 400);
  }
}

TEST_F(BoosterTest, SpeedAndEnergyOverlappingShareTheSavedSpeed) {
  // Whichever starts first, the later start saves the raised speed, so the
  // character keeps 1.5 times its first speed once both have ended.
  for (bool speedFirst : {true, false}) {
    SCOPED_TRACE(speedFirst ? "speed first" : "energy first");
    TearDown();
    SetUp();
    Level(0);
    if (speedFirst) view->SetSpeedBooster(); else view->SetEnergyBooster();
    world->StepSeconds(10);
    if (speedFirst) view->SetEnergyBooster(); else view->SetSpeedBooster();
    // Both factors are on the speed now: 5 x 1.5 x 1.5 = 11.25. Damage is only doubled, since the
    // speed booster leaves it alone.
    EXPECT_FLOAT_EQ(hero->speed, 11.25f);
    EXPECT_FLOAT_EQ(hero->damage, 800);
    // The clock reads 35 s here: the first booster ran from 0 to 30, the second runs from 10 to
    // 40. The next step reaches 45 s.
    world->StepSeconds(25);  // the first has ended
    EXPECT_FLOAT_EQ(hero->speed, 7.5f);
    world->StepSeconds(10);  // both have ended
    EXPECT_FALSE(view->isSpeedActive || view->isEnergyActive);
    EXPECT_FLOAT_EQ(hero->speed, 7.5f);
    EXPECT_FLOAT_EQ(hero->damage, 400);
  }
}

TEST_F(BoosterTest, TheShieldBlocksDamageForThirtySecondsAndASecondStartSpendsNothing) {
  Level(0);
  float full = health->currentHealth;
  view->SetShieldBooster();
  EXPECT_EQ(profile->data.boosters.shieldBooster, 2);
  world->StepSeconds(15);
  view->SetShieldBooster();  // runs already
  EXPECT_EQ(profile->data.boosters.shieldBooster, 2);
  health->TakeDamage(100);
  EXPECT_EQ(health->currentHealth, full);
  // Now at 29.9 s from the first start, with the shield still up. That it is gone at 30.1 s shows
  // that the refused start at 15 s did not lengthen it either.
  world->StepSeconds(14.9f);
  health->TakeDamage(100);
  EXPECT_EQ(health->currentHealth, full);

  world->StepSeconds(0.2f);
  EXPECT_FALSE(health->shield);
  EXPECT_FALSE(Shown("Shield"));
  health->TakeDamage(100);
  // The full 100 arrives, so nothing of the two blocked hits was stored up or softened this one.
  EXPECT_EQ(health->currentHealth, full - 100);
  view->SetShieldBooster();  // over: a new start spends again
  EXPECT_EQ(profile->data.boosters.shieldBooster, 1);
  EXPECT_TRUE(health->shield);
}

TEST_F(BoosterTest, TheFillEmptiesFromJustUnderOneToZeroInGameTime) {
  Level(0);
  Image* fill = view->speedBoosterCount.get();
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->type, ImageType::Filled);
  view->SetSpeedBooster();
  // Read before any frame is stepped. Above 0.999 means that less than 0.03 s of the 30 s has been
  // counted off.
  float first = fill->fillAmount();
  EXPECT_LT(first, 1);
  EXPECT_GT(first, 0.999f);

  world->StepSeconds(15);
  // Half of the 30 s is gone. The tolerance of 0.002 stands for 0.06 s, a few frames of rounding.
  EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.002f);
  // The pause is longer than the 15 s left, so a booster that ran on real time would have ended in
  // it.
  world->SetTimeScale(0);
  world->StepSeconds(40);  // paused: neither the fill nor the booster move on
  EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.002f);
  EXPECT_TRUE(view->isSpeedActive);
  EXPECT_FLOAT_EQ(hero->speed, 7.5f);
  world->SetTimeScale(1);

  float last = fill->fillAmount();
  bool fell = true;
  // About 15 s remain, some 900 frames at 60 per second. The limit of 1000 leaves room for the end
  // and still stops the loop if the booster never finishes.
  for (int frame = 0; frame < 1000 && view->isSpeedActive; ++frame) {
    world->Step(1.f / 60);
    // The frame in which the booster ends is left out of the comparison; its fill is checked by
    // itself after the loop.
    if (view->isSpeedActive) fell = fell && fill->fillAmount() < last;
    last = fill->fillAmount();
  }
  EXPECT_TRUE(fell) << "the fill falls every frame";
  EXPECT_FALSE(view->isSpeedActive);
  EXPECT_EQ(fill->fillAmount(), 0);
  EXPECT_FLOAT_EQ(hero->speed, 5);
}

TEST_F(BoosterTest, SecondLifeArmsOnceAndTheRevivalClearsTheIndicator) {
  Level(1);
  view->SetSecondlifeBooster();
  view->SetSecondlifeBooster();  // armed already: nothing changes, nothing is spent
  // Two calls cost one booster, 3 down to 2.
  EXPECT_EQ(profile->data.boosters.secondlifeBooster, 2);
  EXPECT_TRUE(health->secondlife);
  EXPECT_TRUE(Shown("Secondlife"));
  EXPECT_TRUE(view->isSecondLifeActive());

  // The hit is far above the 1500 health of the profile's record, so it kills in one blow whatever
  // the exact maximum.
  health->TakeDamage(1e6f);  // the death uses the revival up
  EXPECT_FALSE(health->secondlife);
  EXPECT_TRUE(Shown("Secondlife"));  // until the revival refreshes it
  // The character comes back within 2.1 s, and the same revival hides the tile. Between the death
  // and that moment the flag is already off while the tile still shows.
  world->StepSeconds(2.1f);
  EXPECT_FALSE(health->isDead);
  EXPECT_FALSE(Shown("Secondlife"));

  view->SetSecondlifeBooster();  // a new life may arm again
  EXPECT_EQ(profile->data.boosters.secondlifeBooster, 1);
  EXPECT_TRUE(health->secondlife);
}

TEST_F(BoosterTest, UnderAnotherFactionCountsAndIndicatorsRunButNoCharacterChanges) {
  Level(0);
  // Switched only after the level stands, so the agent's bar still holds the hero. That the hero
  // stays unchanged therefore comes from the faction value and not from a missing character.
  profile->data.currentFraction = 2;
  view->SetEnergyBooster();
  view->SetSecondlifeBooster();
  EXPECT_EQ(profile->data.boosters.energyBooster, 2);
  EXPECT_EQ(profile->data.boosters.secondlifeBooster, 2);
  EXPECT_TRUE(Shown("Energy"));
  EXPECT_TRUE(Shown("Secondlife"));
  // The query can also refresh the tile, which is why the tile is checked again right after it.
  EXPECT_FALSE(view->isSecondLifeActive());
  EXPECT_TRUE(Shown("Secondlife")) << "another faction leaves the indicator untouched";
  EXPECT_FLOAT_EQ(hero->speed, 5);
  EXPECT_FALSE(health->secondlife);
}

TEST_F(BoosterTest, WithoutTheLevelCharacterNothingIsSpent) {
  Level(0);
  // The hero itself lives on; only the bar's link to it is cut, and that alone makes the start
  // refuse before it spends or shows anything.
  AgentGameplayView::Instance->player = nullptr;
  view->SetSpeedBooster();
  view->SetSecondlifeBooster();
  EXPECT_EQ(profile->data.boosters.speedBooster, 3);
  EXPECT_EQ(profile->data.boosters.secondlifeBooster, 3);
  EXPECT_FALSE(view->isSpeedActive);
  EXPECT_FALSE(Shown("Speed"));
  EXPECT_TRUE(log->Contains(">>> No level character for the speed booster; it stays unspent"));
}

TEST_F(BoosterTest, TheCountFallsInTheLiveRecordAndReachesTheFileWithTheNextSave) {
  Level(0);
  // Puts the full counts of 3 in the file, so the later reads have a known record to compare with.
  // Wait() holds the test until the write has finished.
  ASSERT_TRUE(profile->SaveAll().Wait());
  view->SetEnergyBooster();
  EXPECT_EQ(profile->data.boosters.energyBooster, 2);
  // Flushing completes writes that are already queued but does not queue the changed record, so
  // the file still says 3 while memory says 2.
  SaveManager::Flush();
  EXPECT_EQ(SaveManager::LoadData().boosters.energyBooster, 3) << "quitting now keeps the booster";
  ASSERT_TRUE(profile->SaveAll().Wait());
  EXPECT_EQ(SaveManager::LoadData().boosters.energyBooster, 2);
}

TEST_F(BoosterTest, TheControlsButtonsStartTheScenesBoosters) {
  Level(0);
  // A single booster makes this tap the last one, which is what hides the button.
  profile->data.boosters.speedBooster = 1;
  Spawn(R"([{"name": "Init", "components": [{"type": "InitScript", "canvas": "UI/MobileInputCanvas"}]}])");
  // The canvas is created by the init object, so it needs a frame before its buttons can be tapped
  // by path.
  world->StepFrames(1);
  ASSERT_TRUE(InputSimulator::Get().Tap("MobileInputCanvas/Boosters/SpeedBooster"));
  world->StepFrames(3);
  EXPECT_TRUE(view->isSpeedActive);
  EXPECT_FLOAT_EQ(hero->speed, 7.5f);
  EXPECT_EQ(profile->data.boosters.speedBooster, 0);
  EXPECT_FALSE(MobileInputCanvas::current->speedbtn->activeSelf()) << "the last one was used";
}

TEST_F(BoosterTest, EveryLevelMapStartsTheBoostersOnThePlayedFactionsCharacter) {
  struct Case {
    const char* map;
    int faction;
  };
  const Case cases[] = {{"Map_Canyon", 0}, {"Map_Canyon", 1}, {"Map_Harbor", 0}, {"Map_Harbor", 1},
                        {"Map_Foundry", 0}, {"Map_Foundry", 1}, {"Map_BossArena", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map << " faction " << c.faction);
    TearDown();
    SetUp();
    // Faction, character names and mission entries all go in before the scene loads, because the
    // map picks and spawns its character while it starts up.
    profile->data.currentFraction = c.faction;
    profile->data.AgentData->front().name = "Striker";
    profile->data.VorlinData->front().name = "Brute";
    // Both factions get an entry for the map, so the same set-up serves every case whichever side
    // is played.
    profile->data.agentMissionData->push_back({c.map, 0, 3, 30, false});
    profile->data.vorlinMissionData->push_back({c.map, 0, 3, 30, false});
    world->SetBuildScenes({"Main", c.map});
    ASSERT_TRUE(world->LoadSceneImmediate(c.map));
    // The map spawns the character itself, within ten frames at most. The extra frame after it
    // lets the newcomer start.
    ASSERT_TRUE(world->StepUntil([] { return PlayerController::Local.get() != nullptr; }, 10));
    world->StepFrames(1);
    // Only warnings and errors that mention a booster or the radial fill count here; other trouble
    // on a map is not this test's concern. Lower-casing first catches any spelling of the two
    // words.
    for (const LogEntry& e : log->Entries()) {
      std::string text = e.text;
      // Passing a negative char to tolower is undefined, so the byte goes through unsigned char.
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      bool ours = text.find("booster") != std::string::npos || text.find("radial") != std::string::npos;
      EXPECT_FALSE(e.level != LogLevel::Info && ours) << e.text;
    }

    BoosterGameplayView* v = BoosterGameplayView::Instance.get();
    ASSERT_NE(v, nullptr);
    for (GameObject* tile : {v->shieldBoosterView.get(), v->energyBoosterView.get(), v->speedBoosterView.get(),
                             v->secondlifeBoosterView.get()}) {
      ASSERT_NE(tile, nullptr);
      EXPECT_FALSE(tile->activeSelf());
    }
    for (Image* fill : {v->shieldBoosterCount.get(), v->energyBoosterCount.get(), v->speedBoosterCount.get()}) {
      ASSERT_NE(fill, nullptr);
      EXPECT_EQ(fill->type, ImageType::Filled);
    }

    PlayerController* character = PlayerController::Local.get();
    // Read from the spawned character and not fixed, as its speed comes from the game's own data
    // here. The booster is then judged by the ratio of 1.5.
    float speed = character->speed;
    ASSERT_TRUE(InputSimulator::Get().Tap("MobileInputCanvas/Boosters/SpeedBooster"));
    world->StepFrames(3);
    EXPECT_TRUE(v->speedBoosterView->activeSelf());
    EXPECT_FLOAT_EQ(character->speed, 1.5f * speed);
    EXPECT_EQ(profile->data.boosters.speedBooster, 2);
  }
}
