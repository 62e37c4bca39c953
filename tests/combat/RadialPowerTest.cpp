// The radial power: the sphere query on the enemy layer, the 45-degree cone in
// front of the marker, the damage per frame and per collider, and the window
// the characters' attack clips open and close.

#include <gtest/gtest.h>

#include <algorithm>

#include "combat/CameraController.h"
#include "combat/RadialSuperPower.h"
#include "engine/Resources.h"
#include "engine/physics/Physics.h"
#include "tests/combat/CombatWorld.h"

using namespace engine;

class RadialPowerTest : public CombatWorld {
 protected:
  // Compares the whole line instead of searching within it, so an enemy whose name begins with
  // another's is not counted for both.
  int Hits(const std::string& enemy) const {
    const std::string line = "Enemy in front of player: " + enemy;
    int n = 0;
    for (const LogEntry& e : log->Entries()) n += e.text == line;
    return n;
  }
  float Health(GameObject* enemy) const { return enemy->GetComponent<EnemyAIHealth>()->currentHealth; }
  // A melee enemy that stands still (its AI waits for isInit).
  GameObject* StillEnemy(const std::string& name, Vector3 at) { return SpawnEnemy(name, at, false, R"(, "isInit": false)"); }
  // Places a point on the ground at an angle from the +z axis, turning towards +x: 0 degrees at
  // distance 6 gives (0, 0, 6), and 40 degrees at distance 5 gives about (3.2, 0, 3.8).
  static Vector3 At(float degrees, float distance) {
    float r = degrees * 3.14159265f / 180;
    return {distance * std::sin(r), 0, distance * std::cos(r)};
  }
};

TEST_F(RadialPowerTest, TheConeInsideTheRadiusIsHitEveryFrame) {
  // The character stands 60 units away, far beyond the radius of 10; the power under test sits on
  // a separate object at the origin.
  SpawnCharacter({0, 0, -60});
  // enemyLayer is a bit mask: 256 is 1 << 8, so it selects layer 8. An enemy moved to layer 0 is
  // not found, even straight ahead.
  RadialSuperPower* power = Spawn(R"([{"name": "Model", "components": [
      {"type": "RadialSuperPower", "radialObject": "Model/Area", "enemyLayer": 256}],
      "children": [{"name": "Area", "active": false}]}])")[0]->GetComponent<RadialSuperPower>();
  EXPECT_EQ(power->damageRadius, 10);
  EXPECT_EQ(power->damage, 10);

  struct Case {
    const char* name;
    Vector3 at;
    int colliders;
    int layer;
    bool hit;
  };
  // 40 and 50 degrees lie on either side of the 45-degree limit. "Outside" has its nearest surface
  // at 10.6 - 0.45 = 10.15, just past the radius of 10.
  const Case cases[] = {
      {"At40", At(40, 5), 1, 8, true},
      {"At50", At(50, 5), 1, 8, false},
      {"Behind", At(180, 3), 1, 8, false},
      {"OnTheMarker", {0, 0, 0}, 1, 8, true},  // no direction: counts as straight ahead
      {"Twin", At(0, 6), 2, 8, true},          // each collider hits
      {"Outside", At(0, 10.6f), 1, 8, false},  // the capsule (radius 0.45) lies wholly outside
      {"OtherLayer", At(0, 4), 1, 0, false},
  };
  std::vector<GameObject*> enemies;
  for (const Case& c : cases) {
    GameObject* e = StillEnemy(c.name, c.at);
    e->layer = c.layer;
    if (c.colliders == 2) e->AddComponent<SphereCollider>()->radius = 0.3f;
    enemies.push_back(e);
  }
  world->StepFrames(1);
  // The sphere query works on the physics shapes, so the transforms are brought over to them
  // before the window opens.
  Physics::SyncTransforms();

  power->ToggleRadialPower(true);
  EXPECT_TRUE(power->isAbilityActive);
  EXPECT_TRUE(power->radialObject->activeSelf());
  EXPECT_TRUE(log->Contains("Super ability activated"));
  world->StepFrames(3);
  power->ToggleRadialPower(false);
  EXPECT_FALSE(power->radialObject->activeSelf());
  EXPECT_TRUE(log->Contains("Super ability deactivated"));
  world->StepFrames(3);  // closed: no more hits

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Three open frames at 10 damage cost a single-collider enemy 30 health (970) and Twin, with
    // two colliders, 60 (940). The log count must agree with the health, so a hit that is logged
    // but not applied fails too.
    int hits = c.hit ? 3 * c.colliders : 0;
    EXPECT_EQ(Health(enemies[i]), 1000 - 10.f * static_cast<float>(hits));
    EXPECT_EQ(Hits(c.name), hits);
  }
}

TEST_F(RadialPowerTest, TheMarkersForwardAxisAimsTheCone) {
  SpawnCharacter({0, 0, -60});
  // A turn of 90 degrees about y points the marker's forward from +z to +x. "Ahead" is then at 0
  // degrees and takes 2 frames x 25 = 50, while "North" is at 90 degrees, outside the cone.
  RadialSuperPower* power = Spawn(R"([{"name": "Model", "rotation": [0, 90, 0], "components": [
      {"type": "RadialSuperPower", "radialObject": "Model/Area", "enemyLayer": 256, "damage": 25}],
      "children": [{"name": "Area", "active": false}]}])")[0]->GetComponent<RadialSuperPower>();
  GameObject* ahead = StillEnemy("Ahead", {4, 0, 0});
  GameObject* north = StillEnemy("North", {0, 0, 4});
  world->StepFrames(1);
  power->ToggleRadialPower(true);
  world->StepFrames(2);
  EXPECT_EQ(Health(ahead), 950);
  EXPECT_EQ(Health(north), 1000);
}

TEST_F(RadialPowerTest, TheCharactersAttackClipsOpenAndCloseTheWindow) {
  for (const char* path : {"Agents/Striker", "Vorlinsts/Brute"}) {
    SCOPED_TRACE(path);
    TearDown();
    SetUp();
    GameObject* hero = Instantiate(Resources::Load(path), {0, 0, 0}, math::Identity());
    auto* pc = hero->GetComponent<PlayerController>();
    GameObject* enemy = StillEnemy("E", {0, 0, 3});
    world->StepFrames(1);
    // The power is looked up on the animator's object, not on the character's root.
    auto* power = pc->animator->GetComponent<RadialSuperPower>();
    ASSERT_NE(power, nullptr);
    ASSERT_TRUE(power->radialObject);
    EXPECT_FALSE(power->radialObject->activeSelf());

    ASSERT_TRUE(pc->animator->Play("attack1"));
    // The limit of 60 makes a window that never opens fail the assertion instead of looping
    // forever.
    ASSERT_TRUE(world->StepUntil([&] { return power->isAbilityActive; }, 60));
    EXPECT_TRUE(power->radialObject->activeSelf());
    ASSERT_TRUE(world->StepUntil([&] { return !power->isAbilityActive; }, 60));
    EXPECT_FALSE(power->radialObject->activeSelf());
    // The number of frames the window stays open depends on the clip, so the test asks for at
    // least 10 hits and derives the expected health from the count: 12 hits, for instance, would
    // mean 880.
    int hits = Hits("E");
    EXPECT_GE(hits, 10);
    EXPECT_EQ(Health(enemy), 1000 - 10.f * static_cast<float>(hits));
    world->StepFrames(30);
    EXPECT_EQ(Hits("E"), hits) << "closed";

    // A swing asked for in the middle of the clip waits for its end, so the
    // window still closes.
    ASSERT_TRUE(pc->animator->Play("attack1"));
    ASSERT_TRUE(world->StepUntil([&] { return power->isAbilityActive; }, 60));
    // If this request cut the clip short, the closing at its end would be lost and the wait below
    // would run out.
    pc->animator->SetBool("attack0Bool", true);
    EXPECT_TRUE(world->StepUntil([&] { return !power->isAbilityActive; }, 60));
    pc->animator->SetBool("attack0Bool", false);

    // A death in the middle of the clip closes the window.
    ASSERT_TRUE(pc->animator->Play("attack1"));
    ASSERT_TRUE(world->StepUntil([&] { return power->isAbilityActive; }, 60));
    // Unlike a queued swing, death does not wait for the clip: two frames must be enough to close
    // the window and hide the area.
    pc->animator->SetBool("death", true);
    world->StepFrames(2);
    EXPECT_FALSE(power->isAbilityActive);
    EXPECT_FALSE(power->radialObject->activeSelf());

    Destroy(pc->HeadCamera->gameObject());
  }
}
