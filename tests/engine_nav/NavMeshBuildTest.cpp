// Building the level's navigation mesh: from plain geometry, from the level's
// objects, and from bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshSurface.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Distance from p to an axis-aligned box in the ground plane (0 inside).
float DistanceToBoxXZ(const Vector3& p, const Vector3& centre, const Vector3& size) {
  // On each axis this is how far p lies beyond the box's half size, with negative values cut to 0.
  // For a box of size (2, 2, 12) at the origin, p = (3, 0, 0) gives dx = 2 and dz = 0, so the
  // distance is 2.
  float dx = std::max(std::fabs(p.x - centre.x) - size.x * 0.5f, 0.f);
  float dz = std::max(std::fabs(p.z - centre.z) - size.z * 0.5f, 0.f);
  return std::hypot(dx, dz);
}

// Shortest distance from the polyline to the box, sampled along each leg.
float PathClearance(const std::vector<Vector3>& path, const Vector3& centre, const Vector3& size) {
  // Each leg is tested at 51 points including both ends, so a 10 m leg is sampled every 0.2 m. A
  // path with fewer than two points has no leg and returns the largest float, which would pass a
  // clearance check; callers must check the number of corners first.
  float best = std::numeric_limits<float>::max();
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    for (int k = 0; k <= 50; ++k) best = std::min(best, DistanceToBoxXZ(glm::mix(path[i], path[i + 1], k / 50.f), centre, size));
  }
  return best;
}

}  // namespace

// Adds nothing to TestWorld. Some tests call the builder directly and use only the log, others
// spawn a level and step the world.
class NavMeshBuildTest : public testing_support::TestWorld {};

TEST_F(NavMeshBuildTest, PathGoesAroundABoxAndKeepsTheAgentRadiusFromIt) {
  NavMeshBuildInput input;
  input.AddGroundRectangle({0, 0, 0}, {30, 30});
  const Vector3 wall(0, 1, 0), wallSize(2, 2, 12);
  input.AddBox(wall, wallSize);
  // A rotated box well away from the route must not disturb it.
  input.AddBox({10, 1, 10}, {2, 2, 2}, math::Euler(0, 45, 0));
  NavMeshBuildResult built = BuildNavMesh(input, NavMeshBuildSettings{});
  ASSERT_TRUE(built.mesh) << built.error;

  Vector3 hit;
  // The search distance of 0.4 is shorter than the 1 m from the box's centre to its nearest face.
  // A hit could therefore only come from mesh inside the box.
  EXPECT_FALSE(built.mesh->SamplePosition({0, 0, 0}, 0.4f, &hit)) << "the middle of the box is walkable";
  EXPECT_FALSE(built.mesh->SamplePosition({10, 0, 10}, 0.4f, &hit)) << "the rotated box is walkable";
  ASSERT_TRUE(built.mesh->SamplePosition({-8, 0, 0}, 0.4f, &hit));
  EXPECT_NEAR(hit.y, 0.f, 0.06f);

  std::vector<Vector3> corners;
  ASSERT_EQ(built.mesh->CalculatePath({-8, 0, 0}, {8, 0, 0}, &corners), NavMeshPathStatus::PathComplete);
  // A direct path would have just its two end points, so a third corner means a bend. It also
  // guarantees the legs that PathClearance needs.
  ASSERT_GE(corners.size(), 3u) << "the path went straight through the wall";
  EXPECT_NEAR(corners.back().x, 8.f, 0.05f);
  // The clearance may fall 0.2 m short of the 0.5 m agent radius, so 0.3 m is the least that
  // passes.
  EXPECT_GE(PathClearance(corners, wall, wallSize), 0.5f - 0.2f) << "closer to the wall than the agent radius";
}

TEST_F(NavMeshBuildTest, LowBoxesAreFloorAndTallBoxTopsAreNeverWalkable) {
  NavMeshBuildInput input;
  input.AddGroundRectangle({0, 0, 0}, {20, 20});
  // The last argument marks the top as walkable. The box is 0.3 high and centred at 0.15, so its
  // top lies at y = 0.3, the height sampled below.
  input.AddBox(NavMeshBox::Oriented({-5, 0.15f, 0}, {4, 0.3f, 4}, math::Identity(), true));  // a step
  input.AddBox({5, 1, 0}, {4, 2, 4});                                                     // an obstacle
  NavMeshBuildResult built = BuildNavMesh(input, NavMeshBuildSettings{});
  ASSERT_TRUE(built.mesh) << built.error;
  Vector3 hit;
  ASSERT_TRUE(built.mesh->SamplePosition({-5, 0.3f, 0}, 0.3f, &hit)) << "the step's top is not walkable";
  EXPECT_NEAR(hit.y, 0.3f, 0.06f);
  // The obstacle covers z from -2 to 2, so this point is open floor beside it.
  ASSERT_TRUE(built.mesh->SamplePosition({5, 0, 6}, 0.3f, &hit));
  EXPECT_NEAR(hit.y, 0.f, 0.06f);
  // The top is at y = 2 and the floor 2 m below it. A search distance of 1 cannot reach the floor,
  // so a hit would have to be on the top itself.
  EXPECT_FALSE(built.mesh->SamplePosition({5, 2, 0}, 1.0f, &hit)) << "the obstacle's top is walkable";
}

TEST_F(NavMeshBuildTest, BadInputFailsOrIsSkippedWithAWarning) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The builds flag also decides where the text is looked for: in the log as a warning when a mesh
  // comes out, in the result's error when none does.
  struct Case {
    const char* what;
    std::function<void(NavMeshBuildInput&, NavMeshBuildSettings&)> setup;
    bool builds;
    const char* logged;  // a part of the error or warning
  } cases[] = {
      {"nothing at all", [](auto&, auto&) {}, false, "no walkable ground"},
      {"ground of zero area", [](auto& in, auto&) { in.AddGroundRectangle({0, 0, 0}, {0, 0}); }, false,
       "no walkable ground"},
      {"ground covered by a box",
       [](auto& in, auto&) {
         // The 12 x 12 box overhangs the 10 x 10 ground on each side, so there is ground to start
         // from but none remains once the box is taken out.
         in.AddGroundRectangle({0, 0, 0}, {10, 10});
         in.AddBox({0, 1, 0}, {12, 2, 12});
       },
       false, "no walkable area is left"},
      {"ground narrower than the agent",
       [](auto& in, auto&) { in.AddGroundRectangle({0, 0, 0}, {0.6f, 10}); }, false, "no walkable area is left"},
      {"non-finite vertices and bad indices",
       [nan](auto& in, auto&) {
         in.AddGroundRectangle({0, 0, 0}, {10, 10});
         in.groundVertices.push_back({nan, 0, 0});
         // The non-finite vertex was added last, so this is its index.
         int bad = static_cast<int>(in.groundVertices.size()) - 1;
         // Three broken triangles and a leftover: one uses the NaN vertex, one the index 99 past
         // the end, one a negative index, and the final 0 begins a triple that is never completed.
         // The good rectangle must still give a mesh.
         in.groundTriangles.insert(in.groundTriangles.end(), {0, 1, bad, 0, 1, 99, 0, -1, 2, 0});
         in.AddBox({nan, 0, 0}, {1, 1, 1});
       },
       true, "skipped"},
      {"settings out of range",
       [](auto& in, auto& s) {
         in.AddGroundRectangle({0, 0, 0}, {10, 10});
         // Each setting is invalid in its own way: negative, zero and infinite. The build is
         // expected to warn and still give a mesh.
         s.cellSize = -1;
         s.agentHeight = 0;
         s.agentRadius = std::numeric_limits<float>::infinity();
       },
       true, "must be above 0"},
      {"bounds away from the ground",
       [](auto& in, auto& s) {
         in.AddGroundRectangle({0, 0, 0}, {10, 10});
         // The ground ends 5 m from the origin, while these bounds begin at 50 on x and z, so the
         // two do not meet.
         s.boundsMin = {50, -5, 50};
         s.boundsMax = {60, 5, 60};
       },
       false, "no area inside the build bounds"},
      {"a level too large for the cell size",
       [](auto& in, auto& s) {
         in.AddGroundRectangle({0, 0, 0}, {50, 50});
         // 50 m at 0.01 m per cell would be 5000 cells along each side, 25 million in all. This is
         // expected to end in a warning and a mesh, not in a failure.
         s.cellSize = 0.01f;
       },
       true, "too large"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a warning left by an earlier case could satisfy the check of a later one.
    log->Clear();
    NavMeshBuildInput input;
    NavMeshBuildSettings settings;
    c.setup(input, settings);
    NavMeshBuildResult built = BuildNavMesh(input, settings);
    EXPECT_EQ(bool(built.mesh), c.builds) << built.error;
    if (c.builds) {
      EXPECT_TRUE(log->Contains(c.logged, LogLevel::Warning));
    } else {
      EXPECT_NE(built.error.find(c.logged), std::string::npos) << built.error;
    }
  }
}

TEST_F(NavMeshBuildTest, SurfaceGathersTheStaticLevelUnderItsObject) {
  // The props differ in what they carry. Barrier and Pillar have a renderer much larger than their
  // obstacle or collider, so using the wrong shape would block points sampled below. Outside
  // stands at the origin but is not under Level, so the origin must stay walkable.
  auto objects = Spawn(R"([
    {"name": "Level", "position": [0, 0, 0], "components": [{"type": "NavMeshSurface"}], "children": [
      {"name": "Ground", "components": [{"type": "PrimitiveRenderer", "shape": "plane", "size": [30, 1, 30]}]},
      {"name": "Props", "children": [
        {"name": "Crate", "position": [5, 1, 5], "components": [{"type": "PrimitiveRenderer", "shape": "box", "size": [2, 2, 2]}]},
        {"name": "Step", "position": [-5, 0.1, -5], "components": [{"type": "PrimitiveRenderer", "shape": "box", "size": [3, 0.2, 3]}]},
        {"name": "Barrier", "position": [-5, 0, 5], "components": [{"type": "NavMeshObstacle", "size": [2, 0.2, 2]},
                                                             {"type": "PrimitiveRenderer", "shape": "box", "size": [9, 9, 9]}]},
        {"name": "Pillar", "position": [-8, 1, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 1]},
                                                            {"type": "PrimitiveRenderer", "shape": "box", "size": [6, 6, 6]}]},
        {"name": "Zone", "position": [8, 1, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3]}]},
        {"name": "Cart", "position": [0, 1, 4], "components": [{"type": "Rigidbody"}, {"type": "PrimitiveRenderer", "shape": "box", "size": [2, 2, 2]}]},
        {"name": "Hidden", "active": false, "position": [5, 1, -5], "components": [{"type": "PrimitiveRenderer", "shape": "box", "size": [2, 2, 2]}]},
        {"name": "Ball", "position": [0, 1, 8], "components": [{"type": "PrimitiveRenderer", "shape": "sphere", "size": [2, 2, 2]}]},
        {"name": "Walker", "position": [0, 1, -8], "components": [{"type": "NavMeshAgent"}, {"type": "PrimitiveRenderer", "shape": "box"}],
         "children": [{"name": "Shield", "components": [{"type": "PrimitiveRenderer", "shape": "box", "size": [3, 3, 3]}]}]}
      ]}
    ]},
    {"name": "Outside", "position": [0, 1, 0], "components": [{"type": "PrimitiveRenderer", "shape": "box", "size": [2, 2, 2]}]}
  ])");
  auto* surface = objects[0]->GetComponent<NavMeshSurface>();
  // Gathering is called directly, before any step, so the sources can be checked apart from the
  // mesh built from them.
  NavMeshBuildInput input = surface->CollectSources();
  // Six indices are two triangles: the Ground plane and nothing else.
  EXPECT_EQ(input.groundTriangles.size(), 6u);
  // The boxes come in the order of the objects in the document, which the indices below depend on.
  // The assertion stops the test before they could run past the end.
  ASSERT_EQ(input.boxes.size(), 4u) << "crate, step, barrier and pillar only";
  EXPECT_FALSE(input.boxes[0].walkableTop);
  EXPECT_TRUE(input.boxes[1].walkableTop);
  // The barrier is only 0.2 high, like the step, so its low height must not be enough to make it
  // walkable.
  EXPECT_FALSE(input.boxes[2].walkableTop) << "an obstacle component always blocks";
  EXPECT_FALSE(input.boxes[3].walkableTop);

  world->Step(1.f / 60);  // the surface builds when it starts
  auto mesh = NavMesh::Active();
  ASSERT_TRUE(mesh);
  // The mesh that the static queries use is the very one this surface holds, not merely an equal
  // one.
  EXPECT_EQ(mesh, surface->navMeshData());
  EXPECT_TRUE(log->Contains("navigation mesh of", LogLevel::Info));
  Vector3 hit;
  EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 5}, 0.4f, &hit));
  EXPECT_FALSE(NavMesh::SamplePosition({-5, 0, 5}, 0.4f, &hit));
  EXPECT_FALSE(NavMesh::SamplePosition({-8, 0, 0}, 0.4f, &hit)) << "the static collider does not block";
  // The pillar's collider, not its larger renderer, is its shape; triggers,
  // bodies, hidden objects, spheres and agents shape nothing.
  for (Vector3 open : {Vector3(-8, 0, 2.5f), Vector3(8, 0, 0), Vector3(0, 0, 4), Vector3(-5, 0.2f, -5), Vector3(5, 0, -5),
                       Vector3(0, 0, 8), Vector3(0, 0, -8), Vector3(0, 0, 0)})
    EXPECT_TRUE(NavMesh::SamplePosition(open, 0.4f, &hit)) << open.x << ", " << open.z;

  // The level going away takes its mesh with it.
  world->Destroy(objects[0]);
  // The active mesh is checked only after a step has carried out the destruction.
  world->Step(1.f / 60);
  EXPECT_FALSE(NavMesh::Active());
}

TEST_F(NavMeshBuildTest, SurfaceWithoutGroundUsesItsBoundsOrWarns) {
  auto objects = Spawn(R"([
    {"name": "Sized", "position": [0, 2, 0], "components": [{"type": "NavMeshSurface", "size": [20, 10, 20]}],
     "children": [{"name": "Crate", "position": [0, 3, 0], "components": [{"type": "PrimitiveRenderer", "shape": "box", "size": [2, 2, 2]}]}]}
  ])");
  world->Step(1.f / 60);
  Vector3 hit;
  // No object here supplies a ground plane, so the floor comes from the surface's own size. It
  // lies at the height of the surface's object, y = 2.
  ASSERT_TRUE(NavMesh::SamplePosition({6, 2, 6}, 0.3f, &hit));
  EXPECT_NEAR(hit.y, 2.f, 0.06f);
  EXPECT_FALSE(NavMesh::SamplePosition({0, 2, 0}, 0.4f, &hit));
  // The bounds end at x = 10. From x = 12 a search of 1 m gets no further than 11, so a hit would
  // mean ground outside them.
  EXPECT_FALSE(NavMesh::SamplePosition({12, 2, 0}, 1.0f, &hit)) << "the ground reaches past the bounds";

  // The first surface has to go before the empty one is tried, or its mesh would still be active
  // at the final check.
  world->Destroy(objects[0]);
  world->Step(1.f / 60);
  Spawn(R"([{"name": "Empty", "components": [{"type": "NavMeshSurface"}]}])");
  world->Step(1.f / 60);
  EXPECT_TRUE(log->Contains("NavMeshSurface on 'Empty': no navigation mesh: the level has no walkable ground",
                            LogLevel::Warning));
  EXPECT_FALSE(NavMesh::Active());
}
