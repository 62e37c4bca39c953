/*
 * Converts each collider's local dimensions and its object's transform into a world shape, and
 * registers enabled colliders with the PhysicsSystem. The WorldShape methods start from FrameOf
 * and recompute on each call, so they follow the current transform. Spheres and capsules become
 * swept segments, and boxes become unit axes with scaled half extents. The file also parses layer
 * masks and declares the reflected fields.
 */
#include "engine/physics/Colliders.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
// The collider's local frame in world space: origin and the three scaled axes.
struct Frame {
  Vector3 origin;
  // Not normalised: each length is the world scale along that local axis.
  Vector3 axis[3];
};

Frame FrameOf(const Component& c, const Vector3& center) {
  glm::mat4 m = c.transform()->localToWorld();
  Frame f;
  f.origin = Vector3(m * glm::vec4(center, 1));
  for (int i = 0; i < 3; ++i) f.axis[i] = Vector3(m[i]);
  return f;
}
}  // namespace

int Collider::layer() const { return gameObject()->layer; }

Rigidbody* Collider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

void Collider::OnEnable() {
  if (auto* w = World::Current()) w->System<PhysicsSystem>().Register(this);
}

void Collider::OnDisable() {
  if (auto* w = World::Current()) {
    if (auto* s = w->FindSystem<PhysicsSystem>()) s->Unregister(this);
  }
}

physics::WorldShape SphereCollider::WorldShape() const {
  Frame f = FrameOf(*this, center);
  // A sphere cannot stretch, so the largest scale wins: radius 0.5 under scale (1, 2, 1) becomes
  // 1.
  float scale = std::max({glm::length(f.axis[0]), glm::length(f.axis[1]), glm::length(f.axis[2])});
  physics::WorldShape s;
  s.kind = physics::WorldShape::Kind::Swept;
  s.a = s.b = f.origin;
  s.radius = std::abs(radius) * scale;
  return s;
}

physics::WorldShape CapsuleCollider::WorldShape() const {
  Frame f = FrameOf(*this, center);
  // Keeps the index into f.axis valid; 5 is treated as z.
  int d = std::clamp(direction, 0, 2);
  float axisLen = glm::length(f.axis[d]);
  float sideScale = std::max(glm::length(f.axis[(d + 1) % 3]), glm::length(f.axis[(d + 2) % 3]));
  physics::WorldShape s;
  s.kind = physics::WorldShape::Kind::Swept;
  s.radius = std::abs(radius) * sideScale;
  // The caps are part of the height: unscaled, height 2 and radius 0.5 leave a half segment of
  // 0.5. A height below the diameter gives 0, so the capsule becomes a sphere.
  float halfLine = std::max(0.f, std::abs(height) * axisLen / 2 - s.radius);
  // An axis scaled to nothing has no direction, so up replaces a division by zero.
  Vector3 dir = axisLen > 1e-8f ? f.axis[d] / axisLen : Vector3(0, 1, 0);
  s.a = f.origin - dir * halfLine;
  s.b = f.origin + dir * halfLine;
  return s;
}

physics::WorldShape BoxCollider::WorldShape() const {
  Frame f = FrameOf(*this, center);
  physics::WorldShape s;
  s.kind = physics::WorldShape::Kind::Box;
  s.center = f.origin;
  for (int i = 0; i < 3; ++i) {
    float len = glm::length(f.axis[i]);
    // A collapsed axis borrows the matching world axis, keeping it unit length for the box tests;
    // its half extent stays near zero.
    s.axes[i] = len > 1e-8f ? f.axis[i] / len : Vector3(i == 0, i == 1, i == 2);
    s.half[i] = std::abs(size[i]) * len / 2;
  }
  return s;
}

// Input that is neither an integer nor a list leaves mask unchanged.
void FieldIO<LayerMask>::Read(const Json& j, LayerMask& mask, LoadContext& ctx) {
  if (j.is_number_integer()) {
    mask.value = static_cast<int>(j.get<long long>());
    return;
  }
  if (j.is_array()) {
    std::uint32_t bits = 0;
    for (const Json& layer : j) {
      // Entries that are not integers become -1 and so share the range check's warning; the
      // remaining entries still count.
      int n = layer.is_number_integer() ? layer.get<int>() : -1;
      if (n < 0 || n > 31) {
        Log::Warning("Layer " + layer.dump() + " in a layer mask is not a layer from 0 to 31 in " + ctx.document());
        continue;
      }
      // [8, 9] gives 256 + 512 = 768. The shift is unsigned because layer 31 lands on the sign
      // bit, and repeated layers change nothing.
      bits |= 1u << n;
    }
    mask.value = static_cast<int>(bits);
    return;
  }
  Log::Warning("A layer mask is an integer of bits or a list of layers, not " + j.dump() + " in " + ctx.document());
}

}  // namespace engine

ENGINE_COMPONENT(engine::Collider) {
  FIELD(center);
  FIELD(isTrigger);
}
ENGINE_COMPONENT(engine::SphereCollider) {
  BASE(engine::Collider);
  FIELD(radius);
}
ENGINE_COMPONENT(engine::CapsuleCollider) {
  BASE(engine::Collider);
  FIELD(radius);
  FIELD(height);
  FIELD(direction);
}
ENGINE_COMPONENT(engine::BoxCollider) {
  BASE(engine::Collider);
  FIELD(size);
}
