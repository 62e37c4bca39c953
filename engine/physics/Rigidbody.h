#pragma once
// A kinematic body: the physics step moves it, nothing pushes it around. Code
// asks for moves with MovePosition / MoveRotation; they are applied in the
// next physics step (after every FixedUpdate), where the velocity is also
// integrated. A body that is not isKinematic is then kept out of static
// obstacles, horizontally: bodies stay at their height on the ground plane
// (gravity is optional and off by default). An isKinematic body goes where it
// is told and passes through everything; its colliders still raise triggers.

#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Rigidbody : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = false;
  Vector3 velocity{0, 0, 0};
  float mass = 1;  // kept for templates; the layer has no dynamics

  Vector3 position() const;
  Quaternion rotation() const;
  // Moves at once (no obstacle check).
  void SetPosition(const Vector3& p);
  void SetRotation(const Quaternion& r);
  // Applied in the next physics step; the last request of a step wins.
  void MovePosition(const Vector3& p) { pendingPosition_ = p; }
  void MoveRotation(const Quaternion& r) { pendingRotation_ = r; }
  bool hasPendingMove() const { return pendingPosition_.has_value() || pendingRotation_.has_value(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  std::optional<Vector3> pendingPosition_;
  std::optional<Quaternion> pendingRotation_;
};

}  // namespace engine
