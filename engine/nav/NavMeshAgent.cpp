/*
 * Keeps an object on the active navigation mesh and walks it along a Detour path corridor. Step,
 * SetDestination and Warp rely on EnsureOnMesh, which follows mesh changes and outside moves and
 * snaps the object on through Attach when it has no place on the mesh. Plan fills the corridor,
 * RefreshCorners derives corners and remaining length from it on demand, and Step spends a frame's
 * travel along them. They share State, where corridor positions are at the feet and transform
 * positions lie baseOffset higher. Code that changes the corridor has to set cornersDirty.
 */
#include "engine/nav/NavMeshAgent.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

namespace {

constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 16;
constexpr float kRetargetEpsilon = 0.02f;  // destination moves below this are ignored
constexpr float kMovedEpsilon = 1e-3f;     // someone else moved the object
constexpr float kNudgeDistance = 0.5f;     // small outside moves keep the current path
const Vector3 kNearExtents(2.f, 4.f, 2.f);

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 V(const float* p) { return Vector3(p[0], p[1], p[2]); }
float HorizontalDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
std::string Text(const Vector3& v) { return Cat("(", ToText(v.x), ", ", ToText(v.y), ", ", ToText(v.z), ")"); }

}  // namespace

struct NavMeshAgent::State {
  State() { corridor.init(kMaxPathPolys); }

  std::shared_ptr<NavMeshData> mesh;  // the mesh the corridor lives on
  dtPathCorridor corridor;
  bool attached = false;
  bool warnedNoMesh = false;
  bool warnedOffMesh = false;
  Vector3 lastPosition{0};  // where the agent last put (or found) its object
  Vector3 lastTried{0};     // where a failed snap was last tried

  bool hasDestination = false;
  Vector3 requested{0};      // the destination last asked for
  Vector3 followed{0};       // the request the current path follows
  // Stays put while the path's end slides, so drift adds up: three moves of 0.4 m in one direction
  // slide at 0.4 and 0.8, then plan anew at 1.2, above replanDistance.
  Vector3 plannedTarget{0};  // the on-mesh destination of the last full plan
  bool pathValid = false;
  bool partial = false;

  bool cornersDirty = true;
  std::vector<Vector3> corners;
  float remaining = 0;

  float currentSpeed = 0;
  Vector3 velocity{0};
};

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<State>()) {}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::OnEnable() {
  if (World* w = World::Current()) w->System<NavMeshSystem>().Register(this);
}

void NavMeshAgent::OnDisable() {
  if (World* w = World::Current()) {
    if (auto* s = w->FindSystem<NavMeshSystem>()) s->Unregister(this);
  }
  state_->currentSpeed = 0;
  state_->velocity = Vector3(0);
}

// Leaves hasDestination and requested alone, so the next successful Attach can plan toward the
// same goal.
void NavMeshAgent::Detach() {
  State& s = *state_;
  s.attached = false;
  s.pathValid = false;
  s.cornersDirty = true;
}

bool NavMeshAgent::Attach(const Vector3& position, bool warnIfFar) {
  State& s = *state_;
  const Vector3 offset(0, baseOffset, 0);
  Vector3 nearest;
  const float up = snapDistance + std::max(height, 0.f);
  // Searches at the feet, further up and down than sideways: height 2 gives a vertical reach of 4
  // m against 2 m. The extents describe a box, so a point 1.9 m off on both x and z (2.69 m away)
  // has to be refused by the horizontal check.
  dtPolyRef ref = s.mesh->FindNearestPoly(position - offset, Vector3(snapDistance, up, snapDistance), &nearest);
  if (!ref || HorizontalDistance(nearest, position) > snapDistance) {
    s.lastTried = position;
    if (warnIfFar && !s.warnedOffMesh) {
      Log::Warning(Cat("NavMeshAgent on '", name(), "' is not on the navigation mesh (nothing within ",
                       ToText(snapDistance), " m of ", Text(position), "); it stays where it is"));
    }
    s.warnedOffMesh = true;
    return false;
  }
  s.corridor.reset(ref, &nearest.x);
  s.attached = true;
  s.warnedOffMesh = false;
  s.pathValid = false;
  s.cornersDirty = true;
  transform()->SetPosition(nearest + offset);
  // Read back from the transform, because EnsureOnMesh compares later readings with this value to
  // detect outside moves.
  s.lastPosition = transform()->position();
  if (s.hasDestination) Plan();
  return true;
}

bool NavMeshAgent::EnsureOnMesh() {
  State& s = *state_;
  World* w = World::Current();
  NavMeshSystem* system = w ? w->FindSystem<NavMeshSystem>() : nullptr;
  std::shared_ptr<NavMeshData> active = system ? system->activeMesh() : nullptr;
  // Polygon references are only meaningful in the mesh they came from, so a changed pointer, null
  // included, drops the corridor before the new mesh is stored.
  if (active != s.mesh) {
    Detach();
    s.mesh = active;
    s.warnedOffMesh = false;
  }
  if (!s.mesh) {
    if (!s.warnedNoMesh) {
      Log::Warning(Cat("NavMeshAgent on '", name(),
                       "': the scene has no navigation mesh (no NavMeshSurface built one); it stays where it is"));
      s.warnedNoMesh = true;
    }
    return false;
  }
  s.warnedNoMesh = false;
  const Vector3 pos = transform()->position();
  if (!s.attached) {
    // A failed snap is tried again only once the object has been moved.
    if (s.warnedOffMesh && math::Distance(pos, s.lastTried) <= kMovedEpsilon) return false;
    return Attach(pos, true);
  }
  const float moved = math::Distance(pos, s.lastPosition);
  if (moved <= kMovedEpsilon) return true;
  // Moved by someone else: a nudge slides the agent over the mesh and keeps
  // its path; a jump snaps it anew and plans again.
  const Vector3 offset(0, baseOffset, 0);
  if (moved <= kNudgeDistance) {
    Vector3 feet = pos - offset;
    s.corridor.movePosition(&feet.x, s.mesh->query(), s.mesh->filter());
    Vector3 onMesh = V(s.corridor.getPos());
    if (HorizontalDistance(onMesh, feet) <= kNudgeDistance) {
      transform()->SetPosition(onMesh + offset);
      s.lastPosition = transform()->position();
      s.cornersDirty = true;
      return true;
    }
  }
  Detach();
  return Attach(pos, true);
}

// Searches a polygon path from the corridor's position to the mesh point nearest the request. On
// failure the destination stays but pathValid is false, and Step does not retry: the next attempt
// comes from SetDestination or a new Attach.
bool NavMeshAgent::Plan() {
  State& s = *state_;
  if (!s.attached || !s.mesh || !s.hasDestination) return false;
  dtNavMeshQuery* query = s.mesh->query();
  Vector3 target;
  dtPolyRef endRef = s.mesh->FindNearestPolyAnywhere(s.requested, &target);
  s.pathValid = false;
  s.cornersDirty = true;
  if (!endRef) return false;
  dtPolyRef path[kMaxPathPolys];
  int count = 0;
  const float* start = s.corridor.getPos();
  dtStatus status =
      query->findPath(s.corridor.getFirstPoly(), endRef, start, &target.x, s.mesh->filter(), path, &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) {
    Log::Warning(Cat("NavMeshAgent on '", name(), "': no path to ", Text(s.requested)));
    return false;
  }
  // A route longer than kMaxPathPolys is cut off, so its last polygon differs from endRef and it
  // counts as partial too. The target is then pulled onto that last polygon, where the corridor
  // ends.
  s.partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || path[count - 1] != endRef;
  if (s.partial) {
    float closest[3];
    if (dtStatusSucceed(query->closestPointOnPoly(path[count - 1], &target.x, closest, nullptr))) target = V(closest);
  }
  s.corridor.setCorridor(&target.x, path, count);
  s.plannedTarget = target;
  s.followed = s.requested;
  s.pathValid = true;
  return true;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  State& s = *state_;
  if (!Finite(target)) {
    Log::Warning(Cat("NavMeshAgent on '", name(), "': the destination is not a finite point; ignored"));
    return false;
  }
  // Stored before EnsureOnMesh, since Attach plans toward it, and so that a failed call still
  // leaves a destination to follow later.
  s.requested = target;
  s.hasDestination = true;
  const bool wasAttached = s.attached && s.mesh;
  if (!EnsureOnMesh()) {
    s.pathValid = false;
    return false;
  }
  if (!wasAttached) return s.pathValid;  // just snapped on, and planned there
  // Also catches an agent that EnsureOnMesh has just snapped anew: followed already equals the
  // request, so no second plan is made.
  if (s.pathValid && math::Distance(target, s.followed) <= kRetargetEpsilon) return true;
  if (s.pathValid && !s.partial) {
    // Small moves slide the end of the current path instead of planning anew.
    Vector3 onMesh;
    if (s.mesh->FindNearestPoly(target, kNearExtents, &onMesh) &&
        math::Distance(onMesh, s.plannedTarget) <= replanDistance) {
      s.corridor.moveTargetPosition(&onMesh.x, s.mesh->query(), s.mesh->filter());
      // The slide stops at mesh borders, so an end more than 5 cm off the wanted point falls
      // through to a full plan.
      if (HorizontalDistance(V(s.corridor.getTarget()), onMesh) <= 0.05f) {
        s.followed = target;
        s.cornersDirty = true;
        return true;
      }
    }
  }
  return Plan();
}

void NavMeshAgent::ResetPath() {
  State& s = *state_;
  s.hasDestination = false;
  s.pathValid = false;
  s.partial = false;
  s.cornersDirty = true;
  if (s.attached) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
}

// The object is moved even when no mesh is near enough. Clearing warnedOffMesh lets EnsureOnMesh
// try the snap at once, even at the spot of the last failure. A destination is kept and planned to
// from the new place.
bool NavMeshAgent::Warp(const Vector3& position) {
  if (!Finite(position)) return false;
  transform()->SetPosition(position);
  State& s = *state_;
  Detach();
  s.warnedOffMesh = false;
  if (!EnsureOnMesh()) return false;
  return s.attached;
}

// Rebuilds the cache on first use after a change; it can be const because the cache sits behind
// state_. From (0,0,0) with corners (3,0,0) and (3,0,4) the remaining length is 3 + 4 = 7.
void NavMeshAgent::RefreshCorners() const {
  State& s = *state_;
  if (!s.cornersDirty) return;
  s.cornersDirty = false;
  s.corners.clear();
  s.remaining = 0;
  if (!s.pathValid || !s.mesh) return;
  float pts[kMaxCorners * 3];
  unsigned char flags[kMaxCorners];
  dtPolyRef refs[kMaxCorners];
  int n = s.corridor.findCorners(pts, flags, refs, kMaxCorners, s.mesh->query(), s.mesh->filter());
  Vector3 from = V(s.corridor.getPos());
  for (int i = 0; i < n; ++i) {
    Vector3 c = V(&pts[i * 3]);
    s.corners.push_back(c);
    s.remaining += math::Distance(from, c);
    from = c;
  }
  // findCorners returns at most kMaxCorners points; without the end flag the rest is counted as a
  // straight line, so the length is then an estimate.
  if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) s.remaining += math::Distance(from, V(s.corridor.getTarget()));
}

void NavMeshAgent::Step(float dt) {
  State& s = *state_;
  s.velocity = Vector3(0);
  if (!EnsureOnMesh()) {
    s.currentSpeed = 0;
    return;
  }
  // A zero dt keeps currentSpeed, so a pause does not cost the agent its speed, whereas the stops
  // below reset it.
  if (!(dt > 0)) return;
  if (isStopped || !s.pathValid) {
    s.currentSpeed = 0;
    return;
  }
  RefreshCorners();
  const float stop = std::max(stoppingDistance, 0.f);
  if (s.remaining <= stop + 1e-4f) {
    s.currentSpeed = 0;
    return;
  }
  const float top = std::max(speed, 0.f);
  // From rest with speed 3.5, acceleration 8 and dt 0.1 this gives 0.8, 1.6, 2.4, 3.2, then 3.5.
  // There is no braking phase: the remaining length caps the travel instead.
  s.currentSpeed = acceleration > 0 ? std::min(top, s.currentSpeed + acceleration * dt) : top;
  // Aim a millimetre inside the stopping distance, so that on arrival
  // remainingDistance() <= stoppingDistance holds for the callers too.
  float travel = std::min(s.currentSpeed * dt, s.remaining - stop + 1e-3f);
  if (!(travel > 0)) return;

  const Vector3 offset(0, baseOffset, 0);
  const Vector3 before = transform()->position();
  Vector3 heading(0);
  std::vector<Vector3> points = s.corners;
  if (points.empty() || math::Distance(points.back(), V(s.corridor.getTarget())) > 1e-3f)
    points.push_back(V(s.corridor.getTarget()));
  // Walk the path corner by corner, each leg a straight move over the mesh.
  for (const Vector3& corner : points) {
    // Read again for each leg, because movePosition may end short of the corner. With 0.35 m to
    // travel and a first leg of 0.2 m, the second leg gets the other 0.15 m.
    Vector3 from = V(s.corridor.getPos());
    Vector3 leg = corner - from;
    float len = math::Magnitude(leg);
    if (len <= 1e-5f) continue;
    if (heading == Vector3(0)) heading = leg;
    Vector3 to = len > travel ? from + leg * (travel / len) : corner;
    s.corridor.movePosition(&to.x, s.mesh->query(), s.mesh->filter());
    travel -= std::min(len, travel);
    if (travel <= 1e-6f) break;
  }
  const Vector3 after = V(s.corridor.getPos()) + offset;
  transform()->SetPosition(after);
  s.lastPosition = transform()->position();
  s.velocity = (after - before) / dt;
  s.cornersDirty = true;

  if (updateRotation && angularSpeed > 0) {
    // Height is dropped so the agent stays upright on slopes. At 120 degrees per second and dt 0.1
    // it turns at most 12 degrees.
    Vector3 flat(heading.x, 0, heading.z);
    if (math::Magnitude(flat) > 1e-4f) {
      Quaternion want = math::LookRotation(flat);
      transform()->SetRotation(math::RotateTowards(transform()->rotation(), want, angularSpeed * dt));
    }
  }
}

Vector3 NavMeshAgent::destination() const {
  return state_->pathValid ? V(state_->corridor.getTarget()) : state_->requested;
}

bool NavMeshAgent::hasPath() const { return state_->hasDestination && state_->pathValid; }

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  if (!state_->pathValid) return NavMeshPathStatus::PathInvalid;
  return state_->partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

float NavMeshAgent::remainingDistance() const {
  if (!state_->hasDestination) return 0;
  if (!state_->pathValid) return std::numeric_limits<float>::infinity();
  RefreshCorners();
  return state_->remaining;
}

Vector3 NavMeshAgent::velocity() const { return state_->velocity; }

Vector3 NavMeshAgent::steeringTarget() const {
  if (!state_->pathValid) return transform()->position();
  RefreshCorners();
  return state_->corners.empty() ? V(state_->corridor.getTarget()) : state_->corners.front();
}

// Comparing with the active mesh makes this false as soon as the mesh is replaced, even before
// EnsureOnMesh has noticed.
bool NavMeshAgent::isOnNavMesh() const {
  return state_->attached && state_->mesh && state_->mesh == NavMesh::Active();
}

}  // namespace engine

ENGINE_COMPONENT(engine::NavMeshAgent) {
  FIELD(speed);
  FIELD(angularSpeed);
  FIELD(acceleration);
  FIELD(stoppingDistance);
  FIELD(radius);
  FIELD(height);
  FIELD(baseOffset);
  FIELD(updateRotation);
  FIELD(isStopped);
}
