// Every level of the build starts with the navigation mesh baked with its
// assets: none is built in a level's first frame. A level edited without a new
// bake fails here (it would still play, building its mesh as it starts).

#include <gtest/gtest.h>

#include <string>

#include "core/Player.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshSurface.h"
#include "tests/core/CoreFixture.h"

using namespace engine;

class LevelNavMeshTest : public CoreFixture {};

TEST_F(LevelNavMeshTest, EveryLevelReadsItsBakedMesh) {
  UseBuildScenes();
  Spawn(R"([{"name": "Player", "components": [{"type": "Player"}]}])");
  int levels = 0;
  for (const std::string& scene : world->buildScenes()) {
    if (scene.rfind("Map_", 0) != 0 && scene != "Chip_farming") continue;
    SCOPED_TRACE(scene);
    ASSERT_TRUE(world->LoadSceneImmediate(scene));
    world->Step(1.f / 60);
    auto* surface = world->FindObjectOfType<NavMeshSurface>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->bakedMesh, "scenes/" + scene + ".navmesh");
    EXPECT_TRUE(surface->meshFromBake())
        << surface->bakedMesh << " is not this level's mesh: run build/app/navmesh-bake after changing the level";
    EXPECT_EQ(NavMesh::Active(), surface->navMeshData());
    ++levels;
  }
  EXPECT_GE(levels, 6);
}
