// Agents walking the level: around obstacles, stopped and resumed, chasing a
// moving destination, held by the pause, and off the mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Time.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// A 30 x 30 m floor with a wall across the straight line from (-8, 0, 0) to (8, 0, 0).
constexpr const char* kLevel = R"([
  {"name": "Level", "components": [{"type": "NavMeshSurface", "size": [30, 10, 30]}], "children": [
    {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "NavMeshObstacle", "size": [2, 2, 12]}]}
  ]}
])";
// These repeat the Wall object's position and obstacle size from kLevel. InsideWall is only right
// while both places hold the same numbers.
const Vector3 kWallCentre(0, 1, 0), kWallSize(2, 2, 12);

// Tests the wall's footprint in the ground plane and ignores height. With the values above it
// covers x from -1 to 1 and z from -6 to 6. The comparisons are strict, so a point exactly on a
// face, such as (1, 0, 0), counts as outside.
bool InsideWall(const Vector3& p) {
  return std::fabs(p.x - kWallCentre.x) < kWallSize.x / 2 && std::fabs(p.z - kWallCentre.z) < kWallSize.z / 2;
}

}  // namespace

// Each test starts with kLevel already spawned but not yet stepped. The mesh comes with the first
// world step, which is why the tests step once before they give a destination.
class NavMeshAgentTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    Spawn(kLevel);
  }

  // Builds a one-object document and returns the agent of its only root. The fields text is pasted
  // straight after the type, so it must be empty or begin with a comma, as in `, "speed": 4`.
  NavMeshAgent* SpawnAgent(Vector3 at, const std::string& fields = "") {
    std::string json = "[{\"name\": \"Walker\", \"position\": [" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                       ", " + std::to_string(at.z) + "], \"components\": [{\"type\": \"NavMeshAgent\"" + fields + "}]}]";
    return Spawn(json)[0]->GetComponent<NavMeshAgent>();
  }

  Vector3 Position(NavMeshAgent* a) { return a->transform()->position(); }
};

TEST_F(NavMeshAgentTest, WalksAroundTheWallAndStopsWithinStoppingDistance) {
  auto* agent = SpawnAgent({-8, 0, 0}, R"(, "speed": 4, "stoppingDistance": 0.5, "angularSpeed": 720)");
  world->Step(1.f / 60);  // the level builds, the agent snaps on
  const Vector3 goal(8, 0, 0);
  ASSERT_TRUE(agent->SetDestination(goal));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  // The straight line from x = -8 to x = 8 is 16 m long. Passing a wall end at z = 6 or z = -6
  // takes over 20 m, so a length above 16 shows a real detour.
  EXPECT_GT(agent->remainingDistance(), 16.f) << "the path must bend round the wall";

  float widest = 0;
  bool faced = false;
  int frames = 0;
  // The limit of 600 frames is 10 s of game time. On a timeout frames ends at exactly 600, which
  // the check after the loop relies on to tell arrival from giving up.
  for (; frames < 600 && agent->remainingDistance() > agent->stoppingDistance; ++frames) {
    world->Step(1.f / 60);
    Vector3 p = Position(agent);
    ASSERT_FALSE(InsideWall(p)) << "frame " << frames << " at " << p.x << ", " << p.z;
    ASSERT_NEAR(p.y, 0.f, 0.06f) << "off the floor";
    widest = std::max(widest, std::fabs(p.z));
    Vector3 v = agent->velocity();
    // Samples speed and facing once, while the agent is well under way. The vertical part of the
    // velocity is dropped so that only the heading on the ground is compared.
    if (frames == 60) {
      ASSERT_GT(math::Magnitude(v), 3.5f) << "not at speed after a second";
      faced = math::Angle(agent->transform()->forward(), Vector3(v.x, 0, v.z)) < 5.f;
    }
  }
  EXPECT_LT(frames, 600) << "never arrived";
  EXPECT_TRUE(faced) << "the agent does not turn toward where it walks";
  // The wall ends at z = 6 and z = -6. The absolute value accepts a route round either end.
  EXPECT_GT(widest, 6.f) << "went through the wall's end";
  float d = math::Distance(Position(agent), goal);
  // Together with the next check this holds the final distance between 0.4 and 0.55 for a stopping
  // distance of 0.5.
  EXPECT_LE(d, 0.5f + 0.05f);
  EXPECT_GE(d, 0.5f - 0.1f) << "walked past its stopping distance";

  world->StepFrames(30);  // arrived: stands still
  EXPECT_NEAR(math::Distance(Position(agent), goal), d, 1e-4f);
  EXPECT_EQ(agent->velocity(), Vector3(0));
}

TEST_F(NavMeshAgentTest, StoppedAgentHoldsItsPlaceAndResumes) {
  auto* agent = SpawnAgent({-8, 0, 0}, R"(, "acceleration": 0)");
  world->Step(1.f / 60);
  agent->SetDestination({8, 0, 0});
  world->StepFrames(30);
  // Place and remaining distance are taken just before the stop. The first must not change during
  // it, and the second must shrink on the first step after it.
  const Vector3 held = Position(agent);
  const float left = agent->remainingDistance();

  agent->isStopped = true;
  for (int i = 0; i < 30; ++i) {
    agent->SetDestination({8, 0, 0});  // what a chasing enemy does every frame
    world->Step(1.f / 60);
  }
  EXPECT_EQ(Position(agent), held);
  EXPECT_EQ(agent->velocity(), Vector3(0));
  EXPECT_TRUE(agent->hasPath()) << "stopping must keep the path";

  agent->isStopped = false;
  // A single step is enough here: with acceleration 0 the agent has its full speed in the first
  // frame after resuming.
  world->Step(1.f / 60);
  EXPECT_NEAR(math::Magnitude(agent->velocity()), agent->speed, 0.01f) << "no acceleration: full speed at once";
  EXPECT_LT(agent->remainingDistance(), left);
  EXPECT_TRUE(world->StepUntil([&] { return agent->remainingDistance() <= 0.01f; }, 600));
}

TEST_F(NavMeshAgentTest, ChasesADestinationThatMovesEveryFrame) {
  // The quarry walks to and fro behind the wall; the chaser sets its position
  // as the destination every frame, as the enemies do.
  auto* agent = SpawnAgent({-8, 0, 0}, R"(, "speed": 5, "stoppingDistance": 1)");
  world->Step(1.f / 60);
  float nearest = std::numeric_limits<float>::max();
  Vector3 quarry;
  for (int frame = 0; frame < 900; ++frame) {
    float t = frame / 60.f;
    // The quarry stays between x = 4 and x = 8 and between z = -4 and z = 4, clear of the wall,
    // whose face is at x = 1. At frame 0 it stands at (6, 0, 0).
    quarry = Vector3(6 + 2 * std::sin(t), 0, 4 * std::sin(t * 0.7f));
    ASSERT_TRUE(agent->SetDestination(quarry));
    world->Step(1.f / 60);
    ASSERT_FALSE(InsideWall(Position(agent))) << "frame " << frame;
    // The first five seconds are left out because the chaser is still on its way round the wall.
    // After that the smallest gap seen is kept.
    if (frame > 300) nearest = std::min(nearest, math::Distance(Position(agent), quarry));
  }
  // The agent stops 1 m short by its stoppingDistance, so 1.2 leaves 0.2 m for the quarry's own
  // movement.
  EXPECT_LT(nearest, 1.2f) << "never caught up";
  // The path follows the latest destination, not one from earlier frames.
  EXPECT_LT(math::Distance(agent->destination(), quarry), 0.1f);
}

TEST_F(NavMeshAgentTest, PauseHoldsTheAgent) {
  auto* agent = SpawnAgent({-8, 0, 0});
  world->Step(1.f / 60);
  agent->SetDestination({8, 0, 0});
  world->StepFrames(10);
  const Vector3 held = Position(agent);
  // Frames go on being stepped at time scale 0, so the checks below cover an agent that is updated
  // without any time passing.
  world->SetTimeScale(0);
  world->StepFrames(60);
  EXPECT_EQ(Position(agent), held);
  EXPECT_EQ(agent->velocity(), Vector3(0));
  world->SetTimeScale(1);
  world->Step(1.f / 60);
  // One frame after the time scale returns the agent has moved again, without a new
  // SetDestination.
  EXPECT_NE(Position(agent), held);
}

TEST_F(NavMeshAgentTest, DestinationOffTheMeshLeadsToItsNearestPoint) {
  // The reached points lie 0.5 m in from the blocked edge: the wall's face at x = 1 gives 1.5, and
  // the floor's edge at 15 gives 14.5. From x = 0.2 the nearer face is the one at x = 1, so the
  // first case ends on the far side of the wall.
  struct Case {
    const char* what;
    Vector3 destination;
    Vector3 reached;  // about where the agent ends up
  } cases[] = {
      {"inside the wall", {0.2f, 0, 1}, {1.5f, 0, 1}},
      {"beyond the level's edge", {40, 0, 0}, {14.5f, 0, 0}},
      {"far below the floor", {8, -30, 0}, {8, 0, 0}},
  };
  auto* agent = SpawnAgent({-8, 0, 0}, R"(, "speed": 6)");
  world->Step(1.f / 60);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One agent serves all the cases, so it is put back to the same start before each. Otherwise a
    // case would begin where the previous one ended.
    agent->Warp({-8, 0, 0});
    // A destination off the mesh is still accepted; it is the place finally reached that differs
    // from the one asked for.
    ASSERT_TRUE(agent->SetDestination(c.destination));
    ASSERT_TRUE(world->StepUntil([&] { return agent->remainingDistance() <= 0.01f; }, 900));
    EXPECT_LT(math::Distance(Position(agent), c.reached), 0.4f)
        << "at " << Position(agent).x << ", " << Position(agent).y << ", " << Position(agent).z;
  }
}

TEST_F(NavMeshAgentTest, AgentOffTheMeshWarnsOnceAndStaysUntilPutBack) {
  auto* near = SpawnAgent({-8, 1.2f, 1});     // above the floor, close enough: snaps down
  auto* far = SpawnAgent({-8, 0, 40});        // nowhere near the level
  world->StepFrames(30);
  EXPECT_NEAR(Position(near).y, 0.f, 0.06f);
  EXPECT_TRUE(near->isOnNavMesh());

  EXPECT_FALSE(far->isOnNavMesh());
  // The call reports failure, yet the destination is remembered: hasPath further down is true
  // without a second call.
  EXPECT_FALSE(far->SetDestination({8, 0, 0}));
  world->StepFrames(30);
  EXPECT_EQ(Position(far), Vector3(-8, 0, 40));
  // The count covers 60 frames and a refused destination, so a warning repeated per frame or per
  // call would fail here.
  EXPECT_EQ(log->Count("is not on the navigation mesh"), 1);

  // Put on the level, it takes up the destination it was given.
  far->transform()->SetPosition({-8, 0, 4});
  // This one step both puts the agent on the mesh and plans the path to the remembered
  // destination.
  world->Step(1.f / 60);
  EXPECT_TRUE(far->isOnNavMesh());
  EXPECT_TRUE(far->hasPath());
  EXPECT_TRUE(world->StepUntil([&] { return far->remainingDistance() <= 0.01f; }, 900));
}

TEST_F(NavMeshAgentTest, LevelWithoutMeshWarnsAndTheAgentStays) {
  // The level goes away under a walking agent; a new level brings it back.
  auto* agent = SpawnAgent({-8, 0, 0});
  world->Step(1.f / 60);
  agent->SetDestination({8, 0, 0});
  world->StepFrames(10);
  world->Destroy(world->Find("Level"));
  world->Step(1.f / 60);
  // Read only after the step that follows the level's destruction, so any movement during that
  // step is not held against the agent.
  const Vector3 held = Position(agent);
  world->StepFrames(30);
  EXPECT_EQ(Position(agent), held);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(log->Count("the scene has no navigation mesh"), 1);

  Spawn(kLevel);
  // The new level builds its mesh in this step, and the agent finds its path again with no new
  // SetDestination call.
  world->Step(1.f / 60);
  EXPECT_TRUE(agent->hasPath()) << "the destination is kept for the next mesh";
  EXPECT_TRUE(world->StepUntil([&] { return agent->remainingDistance() <= 0.01f; }, 900));
}
