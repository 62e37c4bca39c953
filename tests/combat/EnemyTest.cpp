// Enemies: scaling with the faction level, the per-frame choice of idle, chase
// and attack, the melee strike and the ranged volley, bullets, the death step
// with its kill pay, and the chase over the navigation mesh.

#include <gtest/gtest.h>

#include "combat/BulletScript.h"
#include "core/SaveManager.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/Selectable.h"
#include "engine/physics/Physics.h"
#include "tests/combat/CombatWorld.h"

using namespace engine;

// Spawns enemies from templates into a small test world, steps it by frames or seconds, and checks
// what the enemy, the character, the profile and the log then show. Strength is set up from the
// profile in the enemy's early frames, so the profile must be filled before the spawn and the
// world stepped before reading it. From then on the distance to the character drives a cycle of
// wind-up, blow or volley, and cool-down. Damage goes straight into the health component, whose
// death step also marks the AI dead and pays the profile.
class EnemyTest : public CombatWorld {
 protected:
  // Writes passed + 1 records, of which the last is still open. SetLevel(11) therefore stores 12
  // records with 11 passed, and the enemy comes out at level 11.
  void SetLevel(int passed) {
    profile->data.agentMissionData->clear();
    for (int i = 0; i < passed + 1; ++i) profile->data.agentMissionData->push_back({"Map_Canyon", i, 3, 30, i < passed});
  }
  // The fragment starts with a comma because it is appended to the fields of the enemy's
  // component. The name must equal the spawned object's name, since the shoot points are looked up
  // by path.
  static std::string Shooter(const std::string& name) {
    return R"(, "bulletTemplate": "Bullets/EnemyBullet", "shootPoints": [")" + name + R"(/Muzzle0", ")" + name +
           R"(/Muzzle1"], "bulletSpeed": 10, "bulletLifetime": 1.5)";
  }
  std::vector<BulletScript*> Bullets() const { return world->FindObjectsOfType<BulletScript>(); }
};

TEST_F(EnemyTest, DamageAndHealthScaleWithTheLevelInSinglePrecision) {
  // Damage grows by a tenth of 200 per level and health by 15 % of 1000. Level 11 gives 420
  // exactly, but the float product falls just short and is cut to 419; double precision or
  // rounding would break these rows.
  struct Row {
    int level, damage, health;
  };
  // 11, 32: the damage lands one below the exact product; 102: the health does.
  const Row rows[] = {{0, 200, 1000},  {1, 220, 1150},   {10, 400, 2500},  {11, 419, 2650},
                      {32, 839, 5800}, {100, 2200, 16000}, {102, 2240, 16299}};
  // Neither object is spawned, so both formulas have to work from the default base values and the
  // level alone.
  EnemyAI ai;
  EnemyAIHealth health;
  for (const Row& r : rows) {
    EXPECT_EQ(ai.CalculateEnemyDamage(r.level), r.damage) << "level " << r.level;
    EXPECT_EQ(health.CalculateEnemyHealth(r.level), r.health) << "level " << r.level;
  }
}

TEST_F(EnemyTest, AnEnemyTakesItsStrengthFromTheFactionLevelBeforeItsFirstFrame) {
  SetLevel(11);
  SpawnCharacter();
  // At 30 units the character is beyond the chase range, so the enemy stays idle and only the
  // set-up is observed.
  GameObject* e = SpawnEnemy("E", {0, 0, 30});
  world->StepFrames(1);
  EXPECT_EQ(e->GetComponent<EnemyAI>()->damage, 419);
  EXPECT_EQ(e->GetComponent<EnemyAIHealth>()->maxHealth, 2650);
  EXPECT_EQ(e->GetComponent<EnemyAIHealth>()->currentHealth, 2650);
  // The slider's maximum has to follow the scaled health, or the bar would show a wrong share of
  // 2650.
  EXPECT_EQ(e->transform()->Find("Bar")->gameObject()->GetComponent<Slider>()->maxValue(), 2650);
}

TEST_F(EnemyTest, UnderAnotherFactionValueTheTemplateStandsAndZeroHealthDiesAtTheFirstHit) {
  profile->data.currentFraction = 2;
  SpawnCharacter();
  GameObject* e = SpawnEnemy("E", {0, 0, 30}, false, R"(, "damage": 77)");
  world->StepFrames(1);
  auto* health = e->GetComponent<EnemyAIHealth>();
  EXPECT_EQ(e->GetComponent<EnemyAI>()->damage, 77);
  EXPECT_EQ(health->GetCurrentHealth(), 0);  // the character's target search skips it
  // With no health filled in, one point takes it from 0 to -1, and the death check fires on
  // anything at or below 0.
  health->TakeDamage(1);
  EXPECT_TRUE(health->isDead);
}

TEST_F(EnemyTest, TheDistanceChoosesAttackChaseOrIdleEveryFrame) {
  struct Case {
    float distance;
    bool attacking, running;
  };
  // Exactly at attackRange it attacks; exactly at chaseRange it chases.
  const Case cases[] = {{2, true, false}, {2.01f, false, true}, {10, false, true}, {10.01f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance);
    // The test runner prepares the fixture once per test, not per row. Tearing down first closes
    // the world from that set-up or the previous row; the last one is left for the runner.
    TearDown();
    SetUp();
    SpawnCharacter({0, 0, c.distance});
    GameObject* e = SpawnEnemy("E", {0, 0, 0});
    world->StepFrames(2);
    auto* ai = e->GetComponent<EnemyAI>();
    EXPECT_EQ(ai->isAttacking, c.attacking);
    EXPECT_EQ(Flag(e, "attack0Bool"), c.attacking);
    EXPECT_EQ(Flag(e, "runBool"), c.running);
  }
}

TEST_F(EnemyTest, TheMeleeStrikeLandsAfterTheWindUpAndTheCoolDownHoldsTheEnemy) {
  PlayerHealthController* h = SpawnCharacter({0, 0, 1.5f});
  GameObject* e = SpawnEnemy("E", {3, 0, 0});  // to the side: it turns to face the character
  world->StepFrames(1);
  auto* ai = e->GetComponent<EnemyAI>();
  // In frame 1 the two were about 3.35 apart, which is chase distance. Both are now placed
  // exactly, 1.5 apart, so the attack starts in the next frame and the facing must be straight
  // along z.
  h->transform()->SetPosition({0, 0, 1.5f});
  e->transform()->SetPosition({0, 0, 0});
  world->StepFrames(1);
  ASSERT_TRUE(ai->isAttacking);
  EXPECT_NEAR(math::Angle(e->transform()->forward(), {0, 0, 1}), 0, 0.01f);
  // The two steps bracket the half-second wind-up: at 0.45 s nothing has landed, and at 0.55 s the
  // single blow has taken 1000 to 800.
  world->StepSeconds(0.45f);
  EXPECT_EQ(h->currentHealth, 1000);
  world->StepSeconds(0.1f);
  EXPECT_EQ(h->currentHealth, 800);
  EXPECT_FALSE(Flag(e, "attack0Bool"));
  EXPECT_TRUE(log->Contains("Enemy attacked player for 200 damage."));
  EXPECT_TRUE(ai->isAttacking);  // cooling down
}

TEST_F(EnemyTest, StepsOutOfReachDuringTheWindUpMissButTheCoolDownIsServed) {
  PlayerHealthController* h = SpawnCharacter({0, 0, 1.5f});
  GameObject* e = SpawnEnemy("E", {0, 0, 0});
  world->StepFrames(2);
  auto* ai = e->GetComponent<EnemyAI>();
  ASSERT_TRUE(ai->isAttacking);
  world->StepSeconds(0.25f);
  // At 5 units the character is out of the attack range of 2 but well inside the chase range of
  // 10, so only the cool-down can keep the enemy standing.
  h->GetComponent<Rigidbody>()->SetPosition({0, 0, 5});
  // This passes the 0.5 s mark. The reach is tested when the blow falls, not when the wind-up
  // begins, so the strike misses.
  world->StepSeconds(0.35f);
  EXPECT_EQ(h->currentHealth, 1000);
  EXPECT_FALSE(log->Contains("Enemy attacked player"));
  // Inside the chase range, but the cool-down (1.5 s after the wind-up) keeps it still.
  world->StepSeconds(1.3f);
  EXPECT_FALSE(Flag(e, "runBool"));
  // The clock goes from 1.9 s to 2.2 s and crosses the end of the cool-down at 0.5 + 1.5 = 2.0 s.
  world->StepSeconds(0.3f);
  EXPECT_FALSE(ai->isAttacking);
  EXPECT_TRUE(Flag(e, "runBool"));
}

TEST_F(EnemyTest, TheRangedVolleyLeavesEveryShootPointEvenWhenTheCharacterLeft) {
  SpawnCharacter({0, 0, 1.5f});
  GameObject* e = SpawnEnemy("S", {0, 0, 0}, true, Shooter("S"));
  world->StepFrames(2);
  auto* ai = e->GetComponent<EnemyShooterAI>();
  ASSERT_TRUE(ai->isAttacking);
  // Unlike the melee blow, the volley does not check the distance again. Being 40 away also keeps
  // a second volley from starting later in the test.
  PlayerController::Local->GetComponent<Rigidbody>()->SetPosition({0, 0, 40});  // far away
  world->StepSeconds(0.45f);
  EXPECT_TRUE(Bullets().empty());
  world->StepSeconds(0.1f);
  auto bullets = Bullets();
  ASSERT_EQ(bullets.size(), 2u);
  for (BulletScript* b : bullets) {
    EXPECT_EQ(b->damage, ai->damage);
    Vector3 v = b->GetComponent<Rigidbody>()->velocity;
    EXPECT_NEAR(v.z, 10, 1e-4f);
  }
  // The bullets come in the order of the shoot points. The tolerance of 0.3 is wide, yet the
  // accepted ranges, -0.7 to -0.1 and 0.1 to 0.7, cannot overlap.
  EXPECT_NEAR(bullets[0]->transform()->position().x, -0.4f, 0.3f);
  EXPECT_NEAR(bullets[1]->transform()->position().x, 0.4f, 0.3f);
  // Fired at about 0.5 s with a lifetime of 1.5 s, the bullets are gone by 2.0 s; this step ends
  // at about 2.15 s.
  world->StepSeconds(1.6f);
  EXPECT_TRUE(Bullets().empty());
}

TEST_F(EnemyTest, ADestroyedEnemyNeverStrikesOrFires) {
  // Destroyed a moment into the wind-up, or in the frame before the one in
  // which the wind-up ends (it begins in frame 1 and ends 30 frames later).
  for (long destroyAfterFrame : {15L, 30L}) {
    SCOPED_TRACE(testing::Message() << "destroyed after frame " << destroyAfterFrame);
    TearDown();
    SetUp();
    PlayerHealthController* h = SpawnCharacter({0, 0, 1.5f});
    // Ref turns false once its object is destroyed, so it can be tested afterwards where a raw
    // pointer would dangle.
    Ref<GameObject> melee = SpawnEnemy("M", {0, 0, 0});
    // One unit to the side puts the shooter about 1.8 from the character, still within attack
    // range.
    Ref<GameObject> shooter = SpawnEnemy("S", {1, 0, 0}, true, Shooter("S"));
    world->StepFrames(2);
    ASSERT_TRUE(melee->GetComponent<EnemyAI>()->isAttacking);
    ASSERT_TRUE(shooter->GetComponent<EnemyShooterAI>()->isAttacking);
    // The target is a frame number, so frames already run are subtracted: with 2 done, 13 or 28
    // remain.
    world->StepFrames(static_cast<int>(destroyAfterFrame - world->frameCount()));
    Destroy(melee.get());
    Destroy(shooter.get());
    // One second runs well past the end of the wind-up, so a strike or volley that outlived its
    // owner would show here.
    world->StepSeconds(1);
    EXPECT_FALSE(melee);
    EXPECT_EQ(h->currentHealth, 1000);
    EXPECT_TRUE(Bullets().empty());
  }
}

TEST_F(EnemyTest, BulletsHurtOnlyWhatIsTaggedPlayer) {
  PlayerHealthController* h = SpawnCharacter({0, 0, 4});
  Spawn(R"([{"name": "Crate", "position": [3, 0, 4], "components": [{"type": "CapsuleCollider", "radius": 0.5}]}])");
  // Damage and velocity are set on the fresh instance before any frame runs, so the first physics
  // step already uses them.
  auto fire = [&](Vector3 from, Vector3 velocity) {
    GameObject* b = world->Instantiate(Resources::Load("Bullets/EnemyBullet"), from, math::Identity());
    b->GetComponent<BulletScript>()->damage = 120;
    b->GetComponent<Rigidbody>()->velocity = velocity;
    return Ref<GameObject>(b);
  };
  Ref<GameObject> atCrate = fire({3, 1, 0}, {0, 0, 10});
  Ref<GameObject> atPlayer = fire({0, 1, 0}, {0, 0, 10});
  // At speed 10 a bullet covers 6 units, enough to reach the character at z = 4 and to clear the
  // far side of the crate at z = 4.5.
  world->StepSeconds(0.6f);
  EXPECT_EQ(h->currentHealth, 880);
  EXPECT_FALSE(atPlayer);
  EXPECT_TRUE(atCrate);  // flew through the crate
}

TEST_F(EnemyTest, DeathRunsOnceInOrderAndPaysTheKill) {
  profile->data.playerData.cash = 5;
  profile->data.playerData.experienceCurrent = 7;
  SpawnCharacter({0, 0, 30});
  Ref<GameObject> e = SpawnEnemy("E", {0, 0, 0});
  world->StepFrames(1);
  auto* health = e->GetComponent<EnemyAIHealth>();
  // The children are looked up while they still exist; after the death step the references can
  // only be asked whether their objects are gone.
  Ref<GameObject> bar = e->transform()->Find("Bar")->gameObject();
  Ref<GameObject> music = e->transform()->Find("Music")->gameObject();
  // Two hits in one frame that both bring the health to 0 or below.
  health->TakeDamage(600);
  health->TakeDamage(600);
  health->TakeDamage(600);
  EXPECT_TRUE(health->isDead);
  EXPECT_TRUE(e->GetComponent<EnemyAI>()->isDead);
  // 1000 - 600 - 600 = -200. The third hit is ignored, as it would have made this -800, and the
  // health is not clamped at 0.
  EXPECT_EQ(health->currentHealth, -200);
  EXPECT_TRUE(e->transform()->Find("Die")->gameObject()->GetComponent<ParticleSystem>()->isPlaying());
  EXPECT_TRUE(Flag(e.get(), "death"));
  // A kill pays 20 cash and 1 experience. Paying once per hit after death would give more than 25
  // and 8.
  EXPECT_EQ(profile->data.playerData.cash, 25);
  EXPECT_EQ(profile->data.playerData.experienceCurrent, 8);
  EXPECT_EQ(log->Count("Player is dead."), 1);
  EXPECT_TRUE(log->Contains("Player took 600 damage. Current health: 400"));
  // No level driver here: said, not dereferenced.
  EXPECT_TRUE(log->Contains(">>> An enemy died, but this scene has no level driver of the faction", LogLevel::Error));
  // The bar and music go by the next frame, while the body stays until somewhere between 0.17 s
  // and 0.27 s after death.
  world->StepFrames(1);
  EXPECT_FALSE(bar);
  EXPECT_FALSE(music);
  EXPECT_TRUE(e);
  world->StepSeconds(0.15f);
  EXPECT_TRUE(e);
  world->StepSeconds(0.1f);
  EXPECT_FALSE(e);
  // Flushing before loading makes this a check of the saved data, not just of the profile in
  // memory.
  SaveManager::Flush();
  EXPECT_EQ(SaveManager::LoadData().playerData.cash, 25);
}

TEST_F(EnemyTest, TheKillNeverBringsThePassTrackToItsTotal) {
  profile->data.playerData.experienceCurrent = 1998;
  SpawnCharacter({0, 0, 30});
  for (const char* name : {"A", "B"}) {
    GameObject* e = SpawnEnemy(name, {0, 0, 0});
    world->StepFrames(1);
    e->GetComponent<EnemyAIHealth>()->TakeDamage(5000);
  }
  // The first kill takes 1998 to 1999. The second would reach 2000, so its experience is withheld
  // while its 20 cash is still paid.
  EXPECT_EQ(profile->data.playerData.experienceCurrent, 1999);
  EXPECT_EQ(profile->data.playerData.cash, 40);
}

TEST_F(EnemyTest, WithoutTheOwnCharacterAnEnemyWaitsAndSaysSo) {
  GameObject* e = SpawnEnemy("E", {0, 0, 0});
  world->StepFrames(3);
  EXPECT_TRUE(log->Contains(">>> Enemy 'E': no own character to chase yet", LogLevel::Warning));
  // Three frames passed without a character but the warning came once, so it must not be repeated
  // per frame.
  EXPECT_EQ(log->Count(">>> Enemy 'E': no own character"), 1);
  // The enemy keeps looking, so a character that appears later is chased without a respawn.
  SpawnCharacter({0, 0, 5});
  world->StepFrames(2);
  EXPECT_TRUE(Flag(e, "runBool"));
}

TEST_F(EnemyTest, TheBossNeitherMovesNorAttacksBeforeItsIntroEndsButCanBeHurt) {
  SpawnCharacter({0, 0, 1});
  GameObject* boss = SpawnEnemy("Boss", {0, 0, 0}, false, R"(, "isInit": false)");
  // One second at distance 1 is twice the wind-up, so an enemy past its intro would already have
  // struck.
  world->StepSeconds(1);
  EXPECT_FALSE(boss->GetComponent<EnemyAI>()->isAttacking);
  boss->GetComponent<EnemyAIHealth>()->TakeDamage(100);
  EXPECT_EQ(boss->GetComponent<EnemyAIHealth>()->currentHealth, 900);
  boss->GetComponent<EnemyAI>()->isInit = true;
  world->StepFrames(1);
  EXPECT_TRUE(boss->GetComponent<EnemyAI>()->isAttacking);
}

TEST_F(EnemyTest, AnAgentReachesTheCharacterAroundAWall) {
  Spawn(R"([{"name": "Level", "components": [{"type": "NavMeshSurface"}], "children": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
      {"name": "Wall", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "size": [16, 3, 1]}]}]}])");
  // The two start 12 apart on opposite sides of the wall, beyond the usual chase range of 10,
  // which is why the enemy gets a chaseRange of 40.
  PlayerHealthController* h = SpawnCharacter({0, 0, 6});
  GameObject* e = SpawnEnemy("E", {0, 0, -6}, false, R"(, "chaseRange": 40)", true);
  float widest = 0;
  // Gives up after 1200 frames, 20 s at 60 frames a second. The predicate also records the largest
  // sideways offset, since the final position alone would not reveal the route.
  bool reached = world->StepUntil(
      [&] {
        widest = std::max(widest, std::abs(e->transform()->position().x));
        return e->GetComponent<EnemyAI>()->isAttacking;
      },
      60 * 20);
  ASSERT_TRUE(reached);
  // The wall reaches from x = -8 to 8, so a straight path through it would keep this near 0.
  EXPECT_GT(widest, 7.5f);  // it went round the end of the wall
  EXPECT_LE(math::Distance(e->transform()->position(), h->transform()->position()), 2.05f);
  // In attack range it stands and strikes; it does not walk on into the character.
  Vector3 stand = e->transform()->position();
  world->StepFrames(60);
  EXPECT_TRUE(e->GetComponent<NavMeshAgent>()->isStopped);
  EXPECT_LT(math::Distance(e->transform()->position(), stand), 0.01f);
}
