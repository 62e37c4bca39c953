/*
 * Reads values back from a received stream and replicates an object's pose through it. The writing
 * side sends the current pose; the reading side stores a target, which Update approaches each
 * frame unless this client controls the view. The sync flags must agree on both sides, since the
 * stream does not name its values.
 */
#include "netrelay/Observed.h"

#include <cmath>

#include "netrelay/Registration.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "netrelay/NetworkView.h"

namespace netrelay {

Value SerializeStream::ReceiveNext() {
  if (next_ >= values_.size()) return Value();
  return values_[next_++];
}

void NetworkTransformSync::OnNetworkSerializeView(SerializeStream& stream, const MessageInfo&) {
  engine::Transform* t = transform();
  if (stream.IsWriting()) {
    if (syncPosition) stream.SendNext(t->position());
    if (syncRotation) stream.SendNext(t->rotation());
    return;
  }
  // The first pose is applied at once, so a new object does not glide in from its starting place.
  bool first = !hasTarget_;
  if (syncPosition && !stream.Serialize(targetPosition_)) return;
  if (syncRotation && !stream.Serialize(targetRotation_)) return;
  hasTarget_ = true;
  if (first) {
    if (syncPosition) t->SetPosition(targetPosition_);
    if (syncRotation) t->SetRotation(targetRotation_);
  }
}

void NetworkTransformSync::Update() {
  if (!hasTarget_) return;
  auto* view = GetComponent<NetworkView>();
  if (view && view->IsMine()) return;
  engine::Transform* t = transform();
  // Makes the glide independent of frame rate: with smoothing 15, a 0.02 s frame covers about 26%
  // of the gap, and two such frames cover as much as one of 0.04 s.
  float k = 1.f - std::exp(-smoothing * engine::Time::deltaTime());
  if (syncPosition) {
    if (engine::math::Distance(t->position(), targetPosition_) > teleportDistance) {
      t->SetPosition(targetPosition_);
    } else {
      t->SetPosition(engine::math::Lerp(t->position(), targetPosition_, k));
    }
  }
  if (syncRotation) t->SetRotation(engine::math::Slerp(t->rotation(), targetRotation_, k));
}

}  // namespace netrelay

NETRELAY_COMPONENT(NetworkTransformSync) {
  FIELD(syncPosition);
  FIELD(syncRotation);
  FIELD(smoothing);
  FIELD(teleportDistance);
}
