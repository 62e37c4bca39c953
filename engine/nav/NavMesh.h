#pragma once
// A built navigation mesh and the queries on it, the world's active mesh, and
// the system that moves the navigation agents once per frame.
//
// One mesh is active per world: the NavMeshSurface that built it last. Queries
// through the static NavMesh functions use it; with no active mesh they fail.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "engine/nav/NavMeshBuilder.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavMeshAgent;

enum class NavMeshPathStatus {
  PathComplete = 0,  // the path ends at the destination
  PathPartial = 1,   // the destination cannot be reached; the path ends as near as it can
  PathInvalid = 2,   // no path
};

class NavMeshData {
 public:
  NavMeshData(dtNavMesh* mesh, dtNavMeshQuery* query, const NavMeshBuildSettings& settings, Vector3 boundsMin,
              Vector3 boundsMax, int polygonCount);
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  // The nearest point of the mesh within maxDistance (measured in 3D) of p.
  bool SamplePosition(const Vector3& p, float maxDistance, Vector3* hit) const;
  // The nearest mesh point to p anywhere on the mesh; false only for an empty mesh.
  bool ClosestPoint(const Vector3& p, Vector3* hit) const;
  // Corner points of the shortest path from 'from' to 'to', both taken to the
  // nearest mesh point first (within 2 m horizontally, then anywhere).
  NavMeshPathStatus CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>* corners) const;

  const NavMeshBuildSettings& settings() const { return settings_; }
  Vector3 boundsMin() const { return boundsMin_; }
  Vector3 boundsMax() const { return boundsMax_; }
  int polygonCount() const { return polygonCount_; }

  // Detour access for the agents.
  dtNavMesh* detourMesh() const { return mesh_; }
  dtNavMeshQuery* query() const { return query_; }
  const dtQueryFilter* filter() const { return filter_.get(); }
  // Nearest polygon to p inside the box p +- halfExtents; 0 when none.
  std::uint32_t FindNearestPoly(const Vector3& p, const Vector3& halfExtents, Vector3* nearest) const;
  // Nearest polygon searched near p first, then over the whole mesh.
  std::uint32_t FindNearestPolyAnywhere(const Vector3& p, Vector3* nearest) const;

 private:
  dtNavMesh* mesh_;
  dtNavMeshQuery* query_;
  std::unique_ptr<dtQueryFilter> filter_;
  NavMeshBuildSettings settings_;
  Vector3 boundsMin_, boundsMax_;
  int polygonCount_;
};

// Queries on the current world's active mesh.
class NavMesh {
 public:
  static std::shared_ptr<NavMeshData> Active();
  static bool SamplePosition(const Vector3& p, float maxDistance, Vector3* hit);
  static NavMeshPathStatus CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>* corners);
};

class NavMeshSystem final : public EngineSystem {
 public:
  // Agents move after every component's Update and the routines, so the
  // destinations set this frame are followed this frame.
  void Update() override;

  // The surface that built a mesh makes it active; clearing only removes the
  // mesh that the same owner set.
  void SetActiveMesh(std::shared_ptr<NavMeshData> mesh, const Object* owner);
  void ClearActiveMesh(const Object* owner);
  const std::shared_ptr<NavMeshData>& activeMesh() const { return mesh_; }

  void Register(NavMeshAgent* agent);
  void Unregister(NavMeshAgent* agent);
  size_t agentCount() const;

 private:
  std::shared_ptr<NavMeshData> mesh_;
  int ownerId_ = 0;
  std::vector<Ref<NavMeshAgent>> agents_;  // in the order they were enabled
};

}  // namespace engine
