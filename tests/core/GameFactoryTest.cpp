// Spawning from templates and copies, and the random element helper.

#include <gtest/gtest.h>

#include <set>

#include "core/GameFactory.h"
#include "core/Utilities.h"
#include "engine/Transform.h"
#include "engine/Reflection.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {
class CrateBox : public Component {};
class Lid : public Component {};
}  // namespace
ENGINE_COMPONENT(CrateBox) {}
ENGINE_COMPONENT(Lid) {}

namespace {

class GameFactoryTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // The template has a position and rotation of its own, so a spawn that failed to replace them
    // would show up at (4, 5, 6) or turned by 90 degrees.
    WriteAsset("resources/Props/Crate.json", R"({"name": "Crate", "position": [4, 5, 6], "rotation": [0, 90, 0],
      "components": [{"type": "CrateBox"}]})");
    UseTestAssets();
  }
  GameFactory factory;
};

TEST_F(GameFactoryTest, EveryFormPlacesWithTheIdentityRotation) {
  GameObject* a = factory.SpawnLocalObject("Props/Crate");
  GameObject* b = factory.SpawnLocalObject("Props/Crate", Vector3(0));
  GameObject* c = factory.SpawnLocalObject(Resources::Load("Props/Crate"), Vector3(1, 2, 3));
  // The source c stands at (1, 2, 3), yet its copy is expected at the origin: a copy takes its
  // place from the call, not from the object copied.
  GameObject* d = factory.SpawnLocalObject(c);
  for (GameObject* o : {a, b, c, d}) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->transform()->rotation(), math::Identity());
  }
  EXPECT_EQ(a->transform()->position(), b->transform()->position());
  EXPECT_EQ(a->transform()->position(), Vector3(0));
  EXPECT_EQ(c->transform()->position(), Vector3(1, 2, 3));
  EXPECT_EQ(d->transform()->position(), Vector3(0));
}

TEST_F(GameFactoryTest, TypedFormsGiveTheComponentOrNothing) {
  auto* box = factory.SpawnLocalObject<CrateBox>("Props/Crate");
  ASSERT_NE(box, nullptr);
  auto* copy = factory.SpawnLocalObject(box);  // a copy of the object carrying it
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, box);
  size_t before = world->objects().size();
  // The crate has no Lid, so the typed form returns null, but the crate stays in the world and the
  // caller gets no pointer to it.
  EXPECT_EQ(factory.SpawnLocalObject<Lid>("Props/Crate"), nullptr);
  EXPECT_EQ(world->objects().size(), before + 1);  // spawned all the same
  EXPECT_EQ(factory.SpawnOnlineObject("Props/Crate"), nullptr);
  EXPECT_TRUE(log->Contains("without a multiplayer connection"));
}

TEST_F(GameFactoryTest, GetRandomDrawsEveryIndexAndOneElementIsThatElement) {
  std::vector<int> one{7};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ArrayExtensions::GetRandom(one), 7);
  std::vector<int> three{1, 2, 3};
  std::set<int> seen;
  // With even draws, the chance that 200 of them miss one of the three values is about 2 in 10^35,
  // so the test does not fail by bad luck.
  for (int i = 0; i < 200; ++i) seen.insert(ArrayExtensions::GetRandom(three));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  // An empty list has no element to give, so it throws.
  EXPECT_THROW(ArrayExtensions::GetRandom(std::vector<int>{}), std::out_of_range);
}

}  // namespace
