#pragma once
// The camera rig of a playable character: it leaves the character's hierarchy,
// follows the target point with a smoothed position and turns by the input's
// look vector with a smoothed rotation. Its child `Camera` carries the camera
// and sits currentZoom along the rig's local z axis.

#include <memory>

#include "core/BaseInput.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Transform;
}

class CameraController : public engine::Component {
 public:
  static constexpr float kMaxTurnPerFrame = 5;  // degrees of target angles per frame

  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Transform> Camera;
  float sens = 50;
  engine::Vector3 offset{0, 0, 0};
  float followDumping = 0;
  float rotationDumping = 0;
  float currentZoom = 10;
  engine::Vector3 targetRotation{0, 0, 0};
  std::shared_ptr<BaseInput> baseInput;
  float sensivityMulti = 1;

  // Takes the input source and the saved sensitivity and detaches the rig from
  // its parent (keeping its world placement).
  void Init(std::shared_ptr<BaseInput> input, float sensMulti);
  // The same with a source that the service registry or the caller keeps alive.
  void Init(BaseInput* input, float sensMulti);
  void UpdateSensivity(float sensMulti) { sensivityMulti = sensMulti; }

  void Start() override;
  void LateUpdate() override;
};
