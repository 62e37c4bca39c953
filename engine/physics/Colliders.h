#pragma once
// Colliders: a sphere, a capsule or a box in the object's space. A collider on
// an object (or below one) with a Rigidbody moves with that body; a collider
// without one is static: a piece of ground or an obstacle that bodies do not
// pass through. A trigger collider blocks nothing and reports contacts instead:
// OnTriggerEnter / OnTriggerExit(Collider& other) reach the components of both
// objects once per pair (see PhysicsSystem).

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/Geometry.h"

namespace engine {

class Rigidbody;

class Collider : public Component {
 public:
  Vector3 center{0, 0, 0};
  bool isTrigger = false;

  int layer() const;
  GameObject& object() const { return *gameObject(); }
  // The body this collider moves with (on its object or a parent), or null.
  Rigidbody* attachedRigidbody() const;
  // World-space shape and its bounds, from the current transforms.
  virtual physics::WorldShape WorldShape() const = 0;
  physics::Aabb bounds() const { return WorldShape().Bounds(); }

  void OnEnable() override;
  void OnDisable() override;

  // Order in which colliders were enabled; queries list colliders by it.
  long sequence() const { return sequence_; }

 private:
  friend class PhysicsSystem;
  long sequence_ = 0;
  Ref<Rigidbody> cachedBody_;  // the physics step's copy of attachedRigidbody()
  long bodyEpoch_ = 0;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  physics::WorldShape WorldShape() const override;
};

// A capsule along one local axis (direction 0 = x, 1 = y, 2 = z); height is the
// whole length, the two caps included.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  physics::WorldShape WorldShape() const override;
};

class BoxCollider : public Collider {
 public:
  Vector3 size{1, 1, 1};
  physics::WorldShape WorldShape() const override;
};

}  // namespace engine
