#pragma once
// The level's navigation mesh. Put one NavMeshSurface on the level's root
// object: when it starts (the level loads) it gathers the static geometry under
// that object and builds the mesh, which becomes the world's active mesh until
// the surface is disabled or destroyed.
//
// What the surface gathers, from the active objects of its own object's
// subtree (the surface's object included; the rest of the scene is ignored):
//  - an object carrying a NavMeshAgent or a Rigidbody is skipped with its
//    children: characters and moving things never shape the level;
//  - a NavMeshObstacle is an obstacle box (its center and size in the object's
//    space), whatever its height;
//  - otherwise the object's static box shapes: its enabled, non-trigger
//    BoxColliders, or, when it has none, its PrimitiveRenderers of shape "box".
//    A box whose top is no higher than the surface's own height plus
//    agentMaxClimb is floor (a slab or a step: agents walk on it); a taller one
//    is an obstacle (it blocks, and its top is never walkable);
//  - a PrimitiveRenderer of shape "plane" is walkable ground;
//  - other shapes (sphere, capsule, cylinder) and other colliders are ignored.
// With no ground found and a size set, the bounds' rectangle at the surface's
// height is the ground.
//
// A static level keeps its mesh baked with its assets (bakedMesh, a file under
// assets/ written by Bake()): the level then reads it instead of building it
// in its first frame. A baked mesh is taken only when the geometry gathered at
// start gives the fingerprint it was baked from; otherwise (the level was
// edited since, or the file is damaged) the log says so and the mesh is built.

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine {

class NavMeshSurface : public Component {
 public:
  float agentRadius = 0.5f;
  float agentHeight = 2.f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.f;
  float cellSize = 0.2f;
  float cellHeight = 0.1f;
  // Build volume, centred on the surface's position plus center (world axes);
  // a size of 0 along x or z means "as far as the ground goes".
  Vector3 center{0, 0, 0};
  Vector3 size{0, 0, 0};
  bool buildOnStart = true;
  // The baked mesh's asset path ("scenes/Map_Canyon.navmesh"); empty: build at start.
  std::string bakedMesh;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  int StartOrder() const override { return -1000; }  // before the agents and the AI look for the mesh

  // Gathers the level and builds the mesh now; on failure the old mesh stays
  // (none at first) and the log says why.
  void BuildNavMesh();
  bool Build();
  NavMeshBuildInput CollectSources() const;
  // The file's bytes of this level's mesh, built now (empty when it cannot be built).
  std::string Bake() const;
  NavMeshBuildSettings BuildSettings() const;

  const std::shared_ptr<NavMeshData>& navMeshData() const { return data_; }
  float lastBuildSeconds() const { return lastBuildSeconds_; }
  // The mesh in use was read from bakedMesh.
  bool meshFromBake() const { return fromBake_; }

 private:
  bool Build(const NavMeshBuildInput& input);
  bool UseBaked(const NavMeshBuildInput& input);
  std::shared_ptr<NavMeshData> data_;
  float lastBuildSeconds_ = 0;
  bool fromBake_ = false;
};

// A box that blocks the agents, whatever its height or renderer. Baked into
// the mesh when the level's surface builds; moving it later changes nothing.
class NavMeshObstacle : public Component {
 public:
  Vector3 center{0, 0, 0};
  Vector3 size{1, 1, 1};
};

}  // namespace engine
