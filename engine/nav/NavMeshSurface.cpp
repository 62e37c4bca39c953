/*
 * Gathers level geometry in a depth-first walk and gets a mesh from it, either by building or by
 * decoding a baked file whose fingerprint matches. Start collects the input once and uses it both
 * for the fingerprint and for the build that follows when the baked file is refused. Either way
 * the mesh lands in data_ and goes to NavMeshSystem if the surface is active; OnEnable hands it
 * over again and OnDisable withdraws it. Bake builds a separate mesh and leaves data_ alone.
 */
#include "engine/nav/NavMeshSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshFile.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderers.h"

namespace engine {

namespace {

Vector3 ToWorld(const glm::mat4& m, const Vector3& local) { return Vector3(m * glm::vec4(local, 1.f)); }

// The corners go through the whole matrix, so rotation and uneven scale carry over. With center 0
// and size (2, 4, 6), i = 5 has bits 1 and 4 set and gives local (1, -2, 3).
NavMeshBox BoxFrom(const Transform& t, const Vector3& center, const Vector3& size) {
  const glm::mat4 m = t.localToWorld();
  NavMeshBox box;
  const Vector3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vector3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    box.corners[i] = ToWorld(m, center + local);
  }
  return box;
}

// For a tilted box this is its highest corner. The search starts at lowest() because min() is a
// tiny positive float, which would win over boxes below zero.
float TopOf(const NavMeshBox& box) {
  float top = std::numeric_limits<float>::lowest();
  for (const Vector3& c : box.corners) top = std::max(top, c.y);
  return top;
}

struct Collector {
  // With the surface at y = 10 and agentMaxClimb 0.4 this is 10.4: a box with its top at 10.3 is
  // floor, one at 10.5 an obstacle.
  float floorTop;  // boxes whose top is at most this are floor
  NavMeshBuildInput input;
  // Set by a floor box or a plane; while it stays false, CollectSources may add its fallback
  // rectangle.
  bool ground = false;

  void AddLevelBox(NavMeshBox box) {
    box.walkableTop = TopOf(box) <= floorTop;
    ground = ground || box.walkableTop;
    input.AddBox(box);
  }

  void Visit(GameObject* o) {
    // Both early returns come before the loop over the children, so they drop the whole subtree.
    if (!o->activeInHierarchy()) return;
    if (o->GetComponent<NavMeshAgent>() || o->GetComponent<Rigidbody>()) return;
    Transform& t = *o->transform();
    bool solid = false;  // the object's shape came from an obstacle or its colliders
    if (auto* obstacle = o->GetComponent<NavMeshObstacle>(); obstacle && obstacle->enabled()) {
      // Added directly, not through AddLevelBox, so even a low obstacle keeps walkableTop false
      // and does not count as ground.
      input.AddBox(BoxFrom(t, obstacle->center, obstacle->size));
      solid = true;
    } else {
      for (BoxCollider* c : o->GetComponents<BoxCollider>()) {
        // A body inside the walked subtree has already ended the walk there; attachedRigidbody
        // also finds one above the surface's object.
        if (!c->enabled() || c->isTrigger || c->attachedRigidbody()) continue;
        AddLevelBox(BoxFrom(t, c->center, c->size));
        solid = true;
      }
    }
    for (PrimitiveRenderer* r : o->GetComponents<PrimitiveRenderer>()) {
      if (!r->enabled()) continue;
      // solid keeps an object with a collider or obstacle from adding its drawn box as a second
      // shape. Planes are taken regardless.
      if (r->shape == "box" && !solid) {
        AddLevelBox(BoxFrom(t, r->offset, r->size));
      } else if (r->shape == "plane") {
        const glm::mat4 m = t.localToWorld();
        const Vector3 h(r->size.x * 0.5f, 0, r->size.z * 0.5f);
        input.AddGroundQuad(ToWorld(m, r->offset + Vector3(-h.x, 0, -h.z)), ToWorld(m, r->offset + Vector3(-h.x, 0, h.z)),
                            ToWorld(m, r->offset + Vector3(h.x, 0, h.z)), ToWorld(m, r->offset + Vector3(h.x, 0, -h.z)));
        ground = true;
      }
    }
    for (Transform* child : t.children()) Visit(child->gameObject());
  }
};

}  // namespace

NavMeshBuildSettings NavMeshSurface::BuildSettings() const {
  NavMeshBuildSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.agentMaxClimb = agentMaxClimb;
  s.agentMaxSlope = agentMaxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  // Otherwise both bounds stay zero, which the builder reads as no volume. A zero size.y must not
  // leave the box flat, as that too counts as empty, so it becomes 10000 up and down: size (20, 0,
  // 10) around the origin spans x -10..10 and z -5..5.
  if (size.x > 0 && size.z > 0) {
    const Vector3 mid = transform()->position() + center;
    const float halfY = size.y > 0 ? size.y * 0.5f : 1e4f;
    s.boundsMin = mid - Vector3(size.x * 0.5f, halfY, size.z * 0.5f);
    s.boundsMax = mid + Vector3(size.x * 0.5f, halfY, size.z * 0.5f);
  }
  return s;
}

NavMeshBuildInput NavMeshSurface::CollectSources() const {
  const float floorY = transform()->position().y;
  // A negative climb counts as 0, so floorTop never falls below the surface's own height.
  Collector c{floorY + std::max(agentMaxClimb, 0.f), {}, false};
  c.Visit(gameObject());
  if (!c.ground && size.x > 0 && size.z > 0) {
    Vector3 mid = transform()->position() + center;
    // Only the x and z of center shift the fallback ground; its height stays the surface's.
    mid.y = floorY;
    c.input.AddGroundRectangle(mid, Vector2(size.x, size.z));
  }
  // A member of a local is not moved on return by itself; without std::move the vectors would be
  // copied.
  return std::move(c.input);
}

bool NavMeshSurface::Build() { return Build(CollectSources()); }

bool NavMeshSurface::Build(const NavMeshBuildInput& input) {
  fromBake_ = false;
  // The engine:: is needed: inside the class the plain name finds the member BuildNavMesh, which
  // takes no arguments.
  NavMeshBuildResult result = engine::BuildNavMesh(input, BuildSettings());
  lastBuildSeconds_ = result.seconds;
  if (!result.mesh) {
    Log::Warning(Cat("NavMeshSurface on '", name(), "': no navigation mesh: ", result.error));
    return false;
  }
  data_ = std::move(result.mesh);
  // Milliseconds to one decimal: 0.01234 s becomes 123.4, rounds to 123 and prints as 12.3.
  Log::Info(Cat("NavMeshSurface on '", name(), "': navigation mesh of ", data_->polygonCount(), " polygons built in ",
                ToText(std::round(result.seconds * 10000.f) / 10.f), " ms"));
  // An inactive surface only keeps the mesh; OnEnable hands it over later.
  if (isActiveAndEnabled()) World::Current()->System<NavMeshSystem>().SetActiveMesh(data_, this);
  return true;
}

void NavMeshSurface::BuildNavMesh() { Build(); }

std::string NavMeshSurface::Bake() const {
  NavMeshBuildInput input = CollectSources();
  NavMeshBuildResult result = engine::BuildNavMesh(input, BuildSettings());
  if (!result.mesh) {
    Log::Warning(Cat("NavMeshSurface on '", name(), "': no navigation mesh to bake: ", result.error));
    return {};
  }
  // The fingerprint must come from the same input and settings as the mesh, since UseBaked
  // computes it again from the level at start.
  return EncodeNavMesh(*result.mesh, NavMeshFingerprint(input, BuildSettings()));
}

void NavMeshSurface::Start() {
  if (!buildOnStart) return;
  NavMeshBuildInput input = CollectSources();
  if (bakedMesh.empty() || !UseBaked(input)) Build(input);
}

bool NavMeshSurface::UseBaked(const NavMeshBuildInput& input) {
  std::string bytes, why;
  std::shared_ptr<NavMeshData> mesh;
  // The path is checked before anything is read. Each failing branch leaves its reason in why for
  // the single warning below.
  if (!Resources::IsSafePath(bakedMesh)) {
    why = "is no asset path";
  } else if (!Resources::ReadAssetFile(bakedMesh, bytes)) {
    why = "cannot be read";
  } else {
    mesh = DecodeNavMesh(bytes, NavMeshFingerprint(input, BuildSettings()), &why);
  }
  if (!mesh) {
    Log::Warning(Cat("NavMeshSurface on '", name(), "': the baked navigation mesh '", bakedMesh, "' ", why,
                     "; building the mesh now"));
    return false;
  }
  data_ = std::move(mesh);
  fromBake_ = true;
  lastBuildSeconds_ = 0;
  Log::Info(Cat("NavMeshSurface on '", name(), "': navigation mesh of ", data_->polygonCount(), " polygons read from '",
                bakedMesh, "'"));
  if (isActiveAndEnabled()) World::Current()->System<NavMeshSystem>().SetActiveMesh(data_, this);
  return true;
}

void NavMeshSurface::OnEnable() {
  // data_ is null until a build or a baked file has succeeded, so the first enable may have
  // nothing to hand over.
  if (data_) World::Current()->System<NavMeshSystem>().SetActiveMesh(data_, this);
}

void NavMeshSurface::OnDisable() {
  if (World* w = World::Current()) {
    if (auto* s = w->FindSystem<NavMeshSystem>()) s->ClearActiveMesh(this);
  }
}

}  // namespace engine

ENGINE_COMPONENT(engine::NavMeshSurface) {
  FIELD(agentRadius);
  FIELD(agentHeight);
  FIELD(agentMaxClimb);
  FIELD(agentMaxSlope);
  FIELD(cellSize);
  FIELD(cellHeight);
  FIELD(center);
  FIELD(size);
  FIELD(buildOnStart);
  FIELD(bakedMesh);
  METHOD(BuildNavMesh);
}

ENGINE_COMPONENT(engine::NavMeshObstacle) {
  FIELD(center);
  FIELD(size);
}
