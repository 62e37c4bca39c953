// Bodies, obstacles, triggers and overlap queries of the physics layer.

#include <gtest/gtest.h>

#include <random>

#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// One callback as its receiver saw it. The strings are copied out during the callback, so a record
// stays readable after either object has been destroyed.
struct Contact {
  std::string self, other, otherTag;
  int otherLayer;
  bool enter;
};
// Shared by all recorders in the order their callbacks run, so a test can check which side heard
// first. Tests clear it between phases to count only what comes next.
std::vector<Contact> gContacts;

class ContactRecorder : public Component {
 public:
  bool destroySelfOnEnter = false;
  void OnTriggerEnter(Collider& other) override {
    gContacts.push_back({name(), other.name(), other.tag(), other.layer(), true});
    // The record is made first, so the contact that ends the object is still in the list.
    if (destroySelfOnEnter) Destroy(gameObject());
  }
  void OnTriggerExit(Collider& other) override {
    gContacts.push_back({name(), other.name(), other.tag(), other.layer(), false});
  }
};

}  // namespace

// Registers the type under its name, which lets a document add it as "ContactRecorder" just as
// code does with AddComponent.
ENGINE_COMPONENT(ContactRecorder) { FIELD(destroySelfOnEnter); }

class PhysicsTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // The list is a global and outlives each test, so records of an earlier test would otherwise
    // count here.
    gContacts.clear();
  }

  // An obstacle without a Rigidbody. The position is the box's centre: at z = 5 with a depth of 1
  // it faces z = 4.5.
  GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false) {
    GameObject* o = world->CreateGameObject(name);
    o->transform()->localPosition = pos;
    auto* b = o->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return o;
  }
  // A character-like body: root on the ground, upright capsule of radius 0.5, height 2.
  GameObject* Body(const std::string& name, Vector3 pos, bool kinematic = false) {
    GameObject* o = world->CreateGameObject(name);
    o->transform()->localPosition = pos;
    auto* c = o->AddComponent<CapsuleCollider>();
    // Lifts the capsule by half its height, so its lowest point is at the root's own y. Radius and
    // height are not set here: the expected positions rest on the collider's defaults.
    c->center = {0, 1, 0};
    auto* rb = o->AddComponent<Rigidbody>();
    rb->isKinematic = kinematic;
    return o;
  }
  // Keeps the order of the query's result, so comparing names checks the order as well as the
  // members.
  static std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->name());
    return out;
  }
  // The tests count each 0.02 s frame as one physics step: a velocity of 10 moves a body 0.2 per
  // call of FixedSteps(1).
  void FixedSteps(int n) { world->StepFrames(n, 0.02f); }
};

TEST_F(PhysicsTest, MovesAndVelocityApplyInThePhysicsStep) {
  GameObject* o = Body("Hero", {0, 0, 0});
  auto* rb = o->GetComponent<Rigidbody>();
  rb->MovePosition({1, 0, 2});
  rb->MoveRotation(math::Euler(0, 90, 0));
  EXPECT_EQ(o->transform()->position(), Vector3(0, 0, 0)) << "a move waits for the physics step";
  FixedSteps(1);
  EXPECT_NEAR(glm::distance(o->transform()->position(), Vector3(1, 0, 2)), 0, 1e-5);
  EXPECT_NEAR(math::Angle(o->transform()->rotation(), math::Euler(0, 90, 0)), 0, 0.01);

  rb->velocity = {0, 0, 10};
  FixedSteps(5);  // 0.1 s, no gravity by default
  // The earlier move left z at 2, and 5 steps of 0.02 s at speed 10 add 1.
  EXPECT_NEAR(o->transform()->position().z, 3, 1e-4);
  EXPECT_FLOAT_EQ(o->transform()->position().y, 0);

  rb->useGravity = true;
  FixedSteps(1);
  EXPECT_LT(o->transform()->position().y, 0);

  // A paused world takes no physics steps.
  rb->useGravity = false;
  // The velocity is not zero, so standing still below can only come from the time scale.
  rb->velocity = {1, 0, 0};
  world->SetTimeScale(0);
  Vector3 before = o->transform()->position();
  world->StepFrames(10);
  EXPECT_EQ(o->transform()->position(), before);
}

TEST_F(PhysicsTest, BodiesStopAtObstaclesAndSlideAlongThem) {
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Box("Wall", {0, 1, 5}, {20, 2, 1});  // faces z = 4.5
  GameObject* hero = Body("Hero", {0, 0, 0});
  auto* rb = hero->GetComponent<Rigidbody>();
  for (int i = 0; i < 100; ++i) {
    // Each move starts from where the body was really left, so the part the wall held back does
    // not add up. Over 100 steps x gets its full 5, while z would reach 15 but is held at 4.5 -
    // 0.5 = 4.
    rb->MovePosition(rb->position() + Vector3(0.05f, 0, 0.15f));
    FixedSteps(1);
  }
  Vector3 p = hero->transform()->position();
  EXPECT_NEAR(p.z, 4.0f, 0.01f) << "held at the wall by the capsule's radius";
  EXPECT_NEAR(p.x, 5.0f, 0.01f) << "the move along the wall goes on";
  EXPECT_FLOAT_EQ(p.y, 0) << "the ground never pushes or lifts";

  // Into a corner: two walls at once hold both axes.
  Box("Side", {6, 1, 0}, {1, 2, 20});  // faces x = 5.5
  // The body already touches the new box at x = 5.5 - 0.5 = 5. Unhindered, 40 steps would add 6 on
  // both axes.
  for (int i = 0; i < 40; ++i) {
    rb->MovePosition(rb->position() + Vector3(0.15f, 0, 0.15f));
    FixedSteps(1);
  }
  p = hero->transform()->position();
  EXPECT_NEAR(p.x, 5.0f, 0.01f);
  EXPECT_NEAR(p.z, 4.0f, 0.01f);
}

TEST_F(PhysicsTest, WhatDoesNotBlockABody) {
  struct Case {
    const char* what;
    Vector3 obstaclePos, obstacleSize;
    bool trigger, kinematic;
    bool blocks;
  };
  // The kerb's top is at y = 0.04. The beam's underside is at 2.5, above the capsule's top at 2.
  const Case cases[] = {
      {"a wall", {0, 1, 3}, {4, 2, 1}, false, false, true},
      {"a trigger", {0, 1, 3}, {4, 2, 1}, true, false, false},
      {"a kinematic body", {0, 1, 3}, {4, 2, 1}, false, true, false},
      {"a kerb no higher than the step tolerance", {0, 0.02f, 3}, {4, 0.04f, 1}, false, false, false},
      {"a beam above the head", {0, 3, 3}, {4, 1, 1}, false, false, false},
      {"a turned crate", {0, 1, 3}, {1, 2, 1}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* wall = Box("Obstacle", c.obstaclePos, c.obstacleSize, c.trigger);
    // The turn is chosen by the case's text, so this string and the one in the table must stay the
    // same.
    if (std::string(c.what) == "a turned crate") wall->transform()->localRotation = math::Euler(0, 45, 0);
    // The kinematic flag belongs to the moving body, not to the obstacle: the same wall that stops
    // an ordinary body lets a kinematic one through.
    GameObject* hero = Body("Hero", {0, 0, 0}, c.kinematic);
    auto* rb = hero->GetComponent<Rigidbody>();
    for (int i = 0; i < 40; ++i) {
      rb->MovePosition(rb->position() + Vector3(0, 0, 0.15f));
      FixedSteps(1);
    }
    float z = hero->transform()->position().z;
    if (c.blocks) {
      // One loose range serves both blocking cases: the wall holds the body near z = 2, and the
      // turned crate, whose edge points at the body from z = 3 - 0.71 = 2.29, holds it a little
      // earlier. An unblocked body covers 40 x 0.15 = 6.
      EXPECT_LT(z, 2.6f);
      EXPECT_GT(z, 1.0f);
    } else {
      EXPECT_NEAR(z, 6.0f, 1e-3f);
    }
    Destroy(wall);
    Destroy(hero);
    // A frame of no length lets the destroyed pair leave before the next case builds its own,
    // without any time passing.
    world->Step(0);
  }
}

TEST_F(PhysicsTest, TriggerEnterAndExitReachBothSidesOncePerPair) {
  GameObject* enemy = Box("Enemy", {0, 1, 5}, {1, 2, 1});
  enemy->tag = "Enemy";
  enemy->layer = 8;
  enemy->AddComponent<ContactRecorder>();

  GameObject* bullet = world->CreateGameObject("Bullet");
  bullet->transform()->localPosition = {0, 1, 0};
  bullet->AddComponent<SphereCollider>()->radius = 0.1f;
  bullet->GetComponent<SphereCollider>()->isTrigger = true;
  auto* rb = bullet->AddComponent<Rigidbody>();
  rb->velocity = {0, 0, 10};
  bullet->AddComponent<ContactRecorder>();

  // The wait ends at the first record, so finding two of them also shows that both sides hear of
  // the contact in the same step.
  world->StepUntil([] { return !gContacts.empty(); }, 60, 0.02f);
  ASSERT_EQ(gContacts.size(), 2u);
  EXPECT_EQ(gContacts[0].self, "Bullet");
  EXPECT_EQ(gContacts[0].otherTag, "Enemy");
  EXPECT_EQ(gContacts[0].otherLayer, 8);
  EXPECT_TRUE(gContacts[0].enter);
  EXPECT_EQ(gContacts[1].self, "Enemy");
  EXPECT_EQ(gContacts[1].other, "Bullet");
  // The bullet reaches z = 4.4 (just touching the face at 4.5 with its radius) on the step it enters.
  EXPECT_GE(bullet->transform()->position().z, 4.4f - 1e-4f);

  gContacts.clear();
  // From z = 4.4, five steps of 0.2 bring the bullet to 5.4, short of the box's far face at 5.5.
  FixedSteps(5);  // still inside: nothing new
  EXPECT_TRUE(gContacts.empty());
  // The exit comes once the bullet's rear has left the box too, that is with its centre past 5.5 +
  // 0.1 = 5.6.
  world->StepUntil([] { return !gContacts.empty(); }, 60, 0.02f);
  ASSERT_EQ(gContacts.size(), 2u);
  EXPECT_FALSE(gContacts[0].enter);
  EXPECT_FALSE(gContacts[1].enter);
  EXPECT_GT(bullet->transform()->position().z, 5.5f);
}

TEST_F(PhysicsTest, TriggerPairsNeedABodyAndEndSilentlyWhenAColliderGoes) {
  // Two static triggers never meet.
  Box("A", {0, 0, 0}, {1, 1, 1}, true)->AddComponent<ContactRecorder>();
  // B covers x from 0 to 1 and A from -0.5 to 0.5, so they do overlap; only the lack of a
  // Rigidbody keeps them from being a pair.
  Box("B", {0.5f, 0, 0}, {1, 1, 1}, true)->AddComponent<ContactRecorder>();
  FixedSteps(3);
  EXPECT_TRUE(gContacts.empty());

  // A body's collider meets both; destroying it ends the pairs without exits.
  GameObject* hero = Body("Hero", {0.2f, -1, 0});
  hero->AddComponent<ContactRecorder>();
  FixedSteps(1);
  // Two pairs, hero with A and hero with B, each heard on both sides because all three objects
  // carry a recorder.
  EXPECT_EQ(gContacts.size(), 4u);
  gContacts.clear();
  Destroy(hero);
  FixedSteps(3);
  EXPECT_TRUE(gContacts.empty());
  // A and B still overlap here, so zero also shows that two static triggers are not kept as a
  // pair.
  EXPECT_EQ(world->FindSystem<PhysicsSystem>()->contactCount(), 0u);

  // Disabling and enabling again starts a fresh contact.
  GameObject* other = Body("Other", {0.2f, -1, 0});
  FixedSteps(1);
  gContacts.clear();
  other->GetComponent<CapsuleCollider>()->SetEnabled(false);
  FixedSteps(1);
  EXPECT_TRUE(gContacts.empty());
  other->GetComponent<CapsuleCollider>()->SetEnabled(true);
  FixedSteps(1);
  // This body has no recorder, so the two records come from the triggers alone.
  EXPECT_EQ(gContacts.size(), 2u) << "A and B hear the new contact";
}

TEST_F(PhysicsTest, AnObjectBeingDestroyedHitsNothingMore) {
  Box("First", {0, 1, 1}, {2, 2, 1})->tag = "Enemy";
  Box("Second", {0, 1, 1.4f}, {2, 2, 1})->tag = "Enemy";
  GameObject* bullet = world->CreateGameObject("Bullet");
  bullet->transform()->localPosition = {0, 1, 0.4f};
  auto* sphere = bullet->AddComponent<SphereCollider>();
  sphere->radius = 0.2f;
  sphere->isTrigger = true;
  bullet->AddComponent<Rigidbody>();
  bullet->AddComponent<ContactRecorder>()->destroySelfOnEnter = true;
  // The first step moves the bullet 0.4 to z = 0.8, where its radius reaches z = 1.0. That is
  // inside First, from 0.5, and Second, from 0.9, so both could be hit in one step; destroying
  // itself on the first must hold back the second.
  bullet->GetComponent<Rigidbody>()->velocity = {0, 0, 20};
  // Taken before the steps, since the plain pointer cannot be asked afterwards whether the object
  // still exists.
  Ref<GameObject> handle(bullet);
  FixedSteps(3);
  ASSERT_EQ(gContacts.size(), 1u);
  EXPECT_EQ(gContacts[0].other, "First");
  EXPECT_FALSE(handle);
}

TEST_F(PhysicsTest, OverlapSphereListsCollidersInEnableOrderWithMaskAndTriggers) {
  GameObject* far = Box("Far", {1.2f, 0, 0}, {1, 1, 1});  // nearest face at 0.7
  GameObject* nearBox = Box("Near", {0, 0, 0.9f}, {1, 1, 1});
  nearBox->layer = 8;
  GameObject* capsule = world->CreateGameObject("Capsule");
  capsule->transform()->localPosition = {0, 1.9f, 0};  // segment from 1.4 up, lowest point at 0.9
  capsule->AddComponent<CapsuleCollider>();
  Box("Trigger", {-1, 0, 0}, {1, 1, 1}, true);
  Box("Outside", {0, 0, -1.6f}, {1, 1, 1});  // face at -1.1
  // It sits at the origin, inside the spheres queried there, so only being disabled keeps it out
  // of the results.
  SphereCollider* off = world->CreateGameObject("Off")->AddComponent<SphereCollider>();
  off->SetEnabled(false);

  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f)),
            (std::vector<std::string>{"Far", "Near", "Capsule", "Trigger"}));
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Layer(8))), std::vector<std::string>{"Near"});
  // The mask drops Near and the trigger mode drops Trigger, so the two filters are seen working
  // together.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f, ~LayerMask::Layer(8).value, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"Far", "Capsule"}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask::kNothing).empty());
  // The nearest collider is Near, whose face is at 0.4.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.3f).empty());

  // The box's corner: the sphere must reach the corner itself, not its bounds.
  EXPECT_TRUE(Physics::OverlapSphere({1.2f + 0.5f + 0.3f, 0, 0.5f + 0.3f}, 0.4f).empty());
  // The centre is 0.3 from the corner on both x and z, a distance of about 0.424: radius 0.4
  // misses and 0.45 touches, though 0.4 would already reach the box's bounds on each axis.
  EXPECT_FALSE(Physics::OverlapSphere({1.2f + 0.5f + 0.3f, 0, 0.5f + 0.3f}, 0.45f).empty());

  // A small move is seen at once; a teleport from the next frame on, or after a sync.
  far->transform()->localPosition = {1.6f, 0, 0};
  // Far's near face is now at 1.6 - 0.5 = 1.1, just beyond the radius.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f, LayerMask::Everything(), QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"Near", "Capsule"}));
  EXPECT_EQ(Names(Physics::OverlapSphere({2.05f, 0, 0}, 0.1f)), std::vector<std::string>{"Far"});
  far->transform()->localPosition = {30, 0, 0};
  Physics::SyncTransforms();
  EXPECT_EQ(Names(Physics::OverlapSphere({30, 0, 0}, 0.1f)), std::vector<std::string>{"Far"});
  far->transform()->localPosition = {-30, 0, 0};
  world->Step(1.f / 60);
  EXPECT_EQ(Names(Physics::OverlapSphere({-30, 0, 0}, 0.1f)), std::vector<std::string>{"Far"});
  // Re-enabled colliders go to the end of the order.
  nearBox->SetActive(false);
  nearBox->SetActive(true);
  capsule->transform()->localPosition = {0, 1.5f, 0};
  // Far is still at x = -30 and so is missing. Near was enabled again last and now follows
  // Trigger.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.0f)), (std::vector<std::string>{"Capsule", "Trigger", "Near"}));
}

TEST_F(PhysicsTest, QueriesWithoutCollidersOrWithBadInputFindNothing) {
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 5).empty());
  Box("A", {0, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
  EXPECT_TRUE(Physics::OverlapSphere({NAN, 0, 0}, 1).empty());
  // A sphere far larger than the level still lists its one box, and lists it once.
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1e6f).size(), 1u);
}

TEST_F(PhysicsTest, BroadPhaseAgreesWithTestingEveryCollider) {
  // The fixed seed repeats the same level and queries on each run, so a failing query number can
  // be looked up again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-40, 40), size(0.1f, 4), angle(0, 360);
  std::vector<Collider*> all;
  for (int i = 0; i < 400; ++i) {
    GameObject* o = world->CreateGameObject(Cat("C", i));
    // Heights are squeezed to -2 to 2 while x and z spread over 80 units, which gives a flat level
    // with many neighbours side by side.
    o->transform()->localPosition = {pos(rng), pos(rng) / 20, pos(rng)};
    o->transform()->localRotation = math::Euler(0, angle(rng), i % 5 == 0 ? 30.f : 0.f);
    switch (i % 3) {
      case 0: o->AddComponent<SphereCollider>()->radius = size(rng) / 2; break;
      case 1: {
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = size(rng) / 4;
        // Height ranges from 0.2 to 8 and radius up to 1, so some capsules are shorter than their
        // own diameter and are covered as well.
        c->height = size(rng) * 2;
        c->direction = i % 2 ? 1 : 2;
        break;
      }
      default: o->AddComponent<BoxCollider>()->size = {size(rng), size(rng), size(rng)};
    }
    all.push_back(o->GetComponent<Collider>());
  }
  // One collider far wider than the area the others are spread over must still be found from
  // anywhere within it.
  Box("Huge", {0, -1, 0}, {500, 1, 500});
  all.push_back(world->Find("Huge")->GetComponent<Collider>());
  for (int q = 0; q < 200; ++q) {
    Vector3 c{pos(rng), pos(rng) / 20, pos(rng)};
    float r = size(rng);
    physics::WorldShape s;
    // A shape whose two end points coincide is a sphere, so the plain loop below tests the same
    // volume as the query.
    s.a = s.b = c;
    s.radius = r;
    std::vector<Collider*> expected;
    for (Collider* col : all) {
      if (physics::ShapesOverlap(s, col->WorldShape())) expected.push_back(col);
    }
    // OverlapSphere answers in enable order and the vectors are compared element by element, so
    // the expected list has to be put in that order too.
    std::sort(expected.begin(), expected.end(), [](Collider* a, Collider* b) { return a->sequence() < b->sequence(); });
    ASSERT_EQ(Physics::OverlapSphere(c, r), expected) << "query " << q;
  }
}

TEST_F(PhysicsTest, LayerMasksReadFromDocuments) {
  struct Probe : Component {};
  LoadContext ctx("doc");
  LayerMask m;
  // A number is read as the bits themselves: 256 is 1 << 8, so layer 8 alone.
  FieldIO<LayerMask>::Read(Json(256), m, ctx);
  EXPECT_TRUE(m.Contains(8));
  EXPECT_FALSE(m.Contains(0));
  // A list is read as layer numbers. The bad entry is logged and skipped, and the good ones still
  // count.
  FieldIO<LayerMask>::Read(Json::parse("[8, 9, 40]"), m, ctx);
  EXPECT_EQ(m.value, (1 << 8) | (1 << 9));
  EXPECT_TRUE(log->Contains("Layer 40 in a layer mask is not a layer from 0 to 31"));
  FieldIO<LayerMask>::Read(Json(-1), m, ctx);
  // With all 32 bits set, 31 checks the sign bit, while 32 and -1 must be turned down by their
  // range, not by the mask's value.
  EXPECT_TRUE(m.Contains(31));
  EXPECT_FALSE(m.Contains(32));
  EXPECT_FALSE(m.Contains(-1));
}

TEST_F(PhysicsTest, CollidersAndBodiesComeFromDocuments) {
  Spawn(R"([
    {"name": "Hero", "tag": "Player", "position": [0, 0, 0], "components": [
      {"type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.4, "height": 1.8},
      {"type": "Rigidbody", "velocity": [0, 0, 5]}]},
    {"name": "Pickup", "position": [0, 1, 2], "components": [
      {"type": "SphereCollider", "radius": 0.5, "isTrigger": true}, {"type": "ContactRecorder"}]}
  ])");
  // The gap is 2 - 0.5 - 0.4 = 1.1 and the hero covers 0.1 per step, so contact comes well within
  // the 60 frames.
  world->StepUntil([] { return !gContacts.empty(); }, 60, 0.02f);
  ASSERT_FALSE(gContacts.empty());
  // Only the pickup has a recorder, so the other side of its record is the hero, with the tag from
  // the document.
  EXPECT_EQ(gContacts[0].otherTag, "Player");
  EXPECT_EQ(log->Count("Unknown field"), 0);
}

namespace {

// The static level's grid is kept from step to step: every way a static
// collider can change reaches the next step and the next query.
TEST_F(PhysicsTest, AKeptStaticGridStillSeesEveryChangeOfTheLevel) {
  GameObject* wall = Box("Wall", {0, 1, 5}, {20, 2, 1});
  GameObject* hero = Body("Hero", {0, 0, 0});
  auto* rb = hero->GetComponent<Rigidbody>();
  auto walkInto = [&](Vector3 start) {
    // Takes the hero back to the start in a single step. The New case below relies on this jump
    // passing the box that lies between z = 9 and the start.
    rb->MovePosition(start);
    FixedSteps(1);
    for (int i = 0; i < 30; ++i) {
      rb->MovePosition(rb->position() + Vector3(0, 0, 0.3f));
      FixedSteps(1);
    }
    return hero->transform()->position().z;
  };
  EXPECT_NEAR(walkInto({0, 0, 0}), 4.0f, 0.01f);

  wall->transform()->localPosition = {0, 1, 15};  // moved by hand, no notice to physics
  EXPECT_NEAR(walkInto({0, 0, 0}), 9.0f, 0.01f) << "30 steps of 0.3, the wall out of reach";
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 1, 15}, 1)), (std::vector<std::string>{"Wall"}));

  wall->GetComponent<BoxCollider>()->size = {20, 2, 13};  // grown to reach z = 8.5
  // The wall's centre stays at z = 15, so half of 13 puts its face at 8.5 and the body stops a
  // radius before it.
  EXPECT_NEAR(walkInto({0, 0, 0}), 8.0f, 0.01f);

  // The wall stays inactive from here on, so the last two walks depend on the New box alone.
  wall->SetActive(false);
  EXPECT_NEAR(walkInto({0, 0, 0}), 9.0f, 0.01f);
  EXPECT_TRUE(Physics::OverlapSphere({0, 1, 15}, 1).empty());

  Box("New", {0, 1, 3}, {20, 2, 1});
  EXPECT_NEAR(walkInto({0, 0, 0}), 2.0f, 0.01f);
  world->Destroy(world->Find("New"));
  EXPECT_NEAR(walkInto({0, 0, 0}), 9.0f, 0.01f);
}

}  // namespace
