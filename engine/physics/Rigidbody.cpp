/*
 * Moves a body at once through its transform, and keeps it registered with the physics system
 * while it is enabled.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"

namespace engine {

Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::SetPosition(const Vector3& p) {
  transform()->SetPosition(p);
  // Drops a queued move, which the next step would otherwise apply over this one.
  pendingPosition_.reset();
}
void Rigidbody::SetRotation(const Quaternion& r) {
  transform()->SetRotation(r);
  pendingRotation_.reset();
}

void Rigidbody::OnEnable() {
  if (auto* w = World::Current()) w->System<PhysicsSystem>().Register(this);
}

void Rigidbody::OnDisable() {
  // A request made before disabling must not move the body once it is enabled again.
  pendingPosition_.reset();
  pendingRotation_.reset();
  if (auto* w = World::Current()) {
    if (auto* s = w->FindSystem<PhysicsSystem>()) s->Unregister(this);
  }
}

}  // namespace engine

ENGINE_COMPONENT(engine::Rigidbody) {
  FIELD(isKinematic);
  FIELD(useGravity);
  FIELD(velocity);
  FIELD(mass);
}
