// A level's baked navigation mesh: read at start when it was baked from the
// level's geometry as it stands; otherwise refused, logged, and the mesh built.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A 20 x 20 m floor with a wall at x = wallX, its surface reading the baked file.
std::string LevelDoc(float wallX, bool buildOnStart) {
  return R"([{"name": "Level", "components": [{"type": "NavMeshSurface", "bakedMesh": "scenes/Test.navmesh",
               "buildOnStart": )" +
         std::string(buildOnStart ? "true" : "false") + R"(}],
    "children": [
      {"name": "Ground", "components": [{"type": "PrimitiveRenderer", "shape": "plane", "size": [20, 1, 20]}]},
      {"name": "Wall", "position": [)" +
         std::to_string(wallX) + R"(, 1, 0], "components": [{"type": "BoxCollider", "size": [2, 2, 10]}]}
    ]}])";
}

class BakedMesh : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    UseTestAssets();
    GameObject* level = Spawn(LevelDoc(0, false))[0];
    baked = level->GetComponent<NavMeshSurface>()->Bake();
    ASSERT_FALSE(baked.empty());
    WriteAsset("scenes/Test.navmesh", baked);
    world->Destroy(level);
    world->Step(1.f / 60);
  }
  // The level as it starts, its wall at wallX.
  NavMeshSurface* Start(float wallX) {
    auto* surface = Spawn(LevelDoc(wallX, true))[0]->GetComponent<NavMeshSurface>();
    world->Step(1.f / 60);
    return surface;
  }
  std::string baked;
};

TEST_F(BakedMesh, AMatchingFileIsReadAndAnythingElseIsRefusedLoggedAndBuilt) {
  struct Case {
    std::string what;
    std::function<void()> before;
    float wallX;
    std::string refusal;  // empty: the file is taken
  };
  std::string damaged = baked;
  damaged[damaged.size() / 2] ^= 0x5a;
  const Case cases[] = {
      {"the level as baked", [] {}, 0, ""},
      {"the wall moved after the bake", [] {}, 4, "does not match the level's geometry"},
      {"a damaged file", [&] { WriteAsset("scenes/Test.navmesh", damaged); }, 0, "is cut short or damaged"},
      {"a cut file", [&] { WriteAsset("scenes/Test.navmesh", baked.substr(0, 40)); }, 0, "is cut short or damaged"},
      {"no file", [&] { std::filesystem::remove(assetsDir / "scenes/Test.navmesh"); }, 0, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAsset("scenes/Test.navmesh", baked);
    c.before();
    log->Clear();
    NavMeshSurface* surface = Start(c.wallX);
    EXPECT_EQ(surface->meshFromBake(), c.refusal.empty());
    if (!c.refusal.empty()) {
      EXPECT_TRUE(log->Contains("the baked navigation mesh 'scenes/Test.navmesh' " + c.refusal +
                                    "; building the mesh now",
                                LogLevel::Warning));
    }
    // Either way the level has its own mesh: the wall blocks where it stands.
    ASSERT_EQ(NavMesh::Active(), surface->navMeshData());
    Vector3 hit;
    EXPECT_FALSE(NavMesh::SamplePosition({c.wallX, 0, 0}, 0.4f, &hit)) << "the wall is walkable";
    EXPECT_TRUE(NavMesh::SamplePosition({c.wallX - 4, 0, 0}, 0.4f, &hit));
    std::vector<Vector3> corners;
    EXPECT_EQ(NavMesh::CalculatePath({c.wallX - 4, 0, 0}, {c.wallX + 4, 0, 0}, &corners),
              NavMeshPathStatus::PathComplete);
    EXPECT_GE(corners.size(), 3u) << "the path goes around the wall";
    world->Destroy(surface->gameObject());
    world->Step(1.f / 60);
  }
}

}  // namespace
