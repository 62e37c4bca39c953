/*
 * Answers nearest-point and path queries on a Detour mesh and steps the agents that walk on it.
 * NavMeshData snaps positions to polygons, finds a corridor of polygons between them and reduces
 * it to corner points. NavMesh forwards queries to the mesh held by the current world's
 * NavMeshSystem, whose shared pointer keeps that mesh alive during the call even if it is
 * replaced. The system also remembers which owner set the mesh and tolerates agents coming and
 * going during its pass.
 */
#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {

namespace {
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 256;
const Vector3 kNearExtents(2.f, 4.f, 2.f);
}  // namespace

NavMeshData::NavMeshData(dtNavMesh* mesh, dtNavMeshQuery* query, const NavMeshBuildSettings& settings,
                         Vector3 boundsMin, Vector3 boundsMax, int polygonCount)
    : mesh_(mesh),
      query_(query),
      filter_(std::make_unique<dtQueryFilter>()),
      settings_(settings),
      boundsMin_(boundsMin),
      boundsMax_(boundsMax),
      polygonCount_(polygonCount) {
  // Polygons need bit 0 in their flags to be considered, and no flag excludes one.
  filter_->setIncludeFlags(1);
  filter_->setExcludeFlags(0);
}

// This object owns both pointers. The query refers to the mesh, so it is freed first.
NavMeshData::~NavMeshData() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

std::uint32_t NavMeshData::FindNearestPoly(const Vector3& p, const Vector3& halfExtents, Vector3* nearest) const {
  // Rejects NaN and infinite positions before they reach Detour. A reference of 0 means no
  // polygon, and nearest is then left untouched.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
  dtPolyRef ref = 0;
  float pt[3] = {p.x, p.y, p.z};
  if (dtStatusFailed(query_->findNearestPoly(&p.x, &halfExtents.x, filter_.get(), &ref, pt)) || !ref) return 0;
  if (nearest) *nearest = Vector3(pt[0], pt[1], pt[2]);
  return ref;
}

std::uint32_t NavMeshData::FindNearestPolyAnywhere(const Vector3& p, Vector3* nearest) const {
  if (std::uint32_t ref = FindNearestPoly(p, kNearExtents, nearest)) return ref;
  Vector3 centre = (boundsMin_ + boundsMax_) * 0.5f;
  // The box is centred on p, so it must reach past the far side of the mesh. With x bounds 0 to 10
  // and p.x at 25, half is 5 + 20 + 1 = 26, which covers -1 to 51.
  Vector3 half = (boundsMax_ - boundsMin_) * 0.5f + glm::abs(p - centre) + Vector3(1.f);
  return FindNearestPoly(p, half, nearest);
}

bool NavMeshData::SamplePosition(const Vector3& p, float maxDistance, Vector3* hit) const {
  // Written as a negation so that NaN fails along with negative distances.
  if (!(maxDistance >= 0)) return false;
  Vector3 nearest;
  if (!FindNearestPoly(p, Vector3(maxDistance), &nearest)) return false;
  // The search volume is a box, whose corners lie farther away than maxDistance: for 1 they are
  // about 1.73 from p.
  if (math::Distance(nearest, p) > maxDistance) return false;
  if (hit) *hit = nearest;
  return true;
}

bool NavMeshData::ClosestPoint(const Vector3& p, Vector3* hit) const {
  Vector3 nearest;
  if (!FindNearestPolyAnywhere(p, &nearest)) return false;
  if (hit) *hit = nearest;
  return true;
}

NavMeshPathStatus NavMeshData::CalculatePath(const Vector3& from, const Vector3& to,
                                             std::vector<Vector3>* corners) const {
  if (corners) corners->clear();
  Vector3 start, end;
  dtPolyRef startRef = FindNearestPolyAnywhere(from, &start);
  dtPolyRef endRef = FindNearestPolyAnywhere(to, &end);
  if (!startRef || !endRef) return NavMeshPathStatus::PathInvalid;
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  dtStatus status = query_->findPath(startRef, endRef, &start.x, &end.x, filter_.get(), path, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return NavMeshPathStatus::PathInvalid;
  // Comparing the last polygon with endRef also marks a corridor cut off at kMaxPathPolys as
  // partial.
  bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || path[count - 1] != endRef;
  if (partial) {
    float closest[3];
    // The destination lies outside the corridor here, so the end moves to the closest point on the
    // last polygon reached.
    if (dtStatusSucceed(query_->closestPointOnPoly(path[count - 1], &end.x, closest, nullptr)))
      end = Vector3(closest[0], closest[1], closest[2]);
  }
  if (corners) {
    std::vector<float> pts(kMaxCorners * 3);
    int n = 0;
    query_->findStraightPath(&start.x, &end.x, path, count, pts.data(), nullptr, nullptr, &n, kMaxCorners);
    for (int i = 0; i < n; ++i) corners->emplace_back(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]);
  }
  return partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

// --- the world's active mesh ---

std::shared_ptr<NavMeshData> NavMesh::Active() {
  World* w = World::Current();
  if (!w) return nullptr;
  NavMeshSystem* s = w->FindSystem<NavMeshSystem>();
  return s ? s->activeMesh() : nullptr;
}

bool NavMesh::SamplePosition(const Vector3& p, float maxDistance, Vector3* hit) {
  auto mesh = Active();
  return mesh && mesh->SamplePosition(p, maxDistance, hit);
}

NavMeshPathStatus NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>* corners) {
  // Cleared here as well, so that without an active mesh the caller does not keep corners from an
  // earlier query.
  if (corners) corners->clear();
  auto mesh = Active();
  return mesh ? mesh->CalculatePath(from, to, corners) : NavMeshPathStatus::PathInvalid;
}

// --- agents ---

void NavMeshSystem::SetActiveMesh(std::shared_ptr<NavMeshData> mesh, const Object* owner) {
  mesh_ = std::move(mesh);
  ownerId_ = owner ? owner->GetInstanceID() : 0;
}

void NavMeshSystem::ClearActiveMesh(const Object* owner) {
  // If surface B has replaced the mesh of surface A, a late clear from A does nothing. A null
  // owner clears whatever is active.
  if (owner && owner->GetInstanceID() != ownerId_) return;
  mesh_.reset();
  ownerId_ = 0;
}

void NavMeshSystem::Register(NavMeshAgent* agent) {
  for (auto& a : agents_)
    if (a.get() == agent) return;
  agents_.emplace_back(agent);
}

void NavMeshSystem::Unregister(NavMeshAgent* agent) {
  // Cleared in place, compacted after the next pass: safe during a pass.
  for (auto& a : agents_)
    if (a.get() == agent) a.reset();
}

size_t NavMeshSystem::agentCount() const {
  // Unregistered agents leave empty entries until the next pass ends, so the vector's size could
  // be too high.
  return static_cast<size_t>(std::count_if(agents_.begin(), agents_.end(), [](auto& a) { return bool(a); }));
}

void NavMeshSystem::Update() {
  const float dt = Time::deltaTime();
  // Index loop over a list that only grows during the pass (an agent enabled
  // by another's move waits for the next frame).
  const size_t n = agents_.size();
  // Indexing stays valid when a Register during a step reallocates the vector, where an iterator
  // would not.
  for (size_t i = 0; i < n && i < agents_.size(); ++i) {
    NavMeshAgent* agent = agents_[i].get();
    if (!agent || agent->IsDestroyRequested() || !agent->isActiveAndEnabled()) continue;
    World::SafeCall(agent, "NavMeshAgent move", [agent, dt] { agent->Step(dt); });
  }
  // Compacting after the loop keeps the indices steady while agents are being stepped.
  std::erase_if(agents_, [](const Ref<NavMeshAgent>& a) { return !a; });
}

}  // namespace engine
