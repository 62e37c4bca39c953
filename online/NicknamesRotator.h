#pragma once
// Turns the name tags of the other players' avatars toward the own camera.

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Transform;
}
class PlayerController;

class NicknamesRotator : public engine::Component {
 public:
  bool Initialized = false;
  engine::Ref<engine::Transform> target;
  std::vector<engine::Ref<engine::Transform>> nameCanvases;

  // The own avatar's camera pivot becomes the target.
  void Init();
  void AddNameCanvas(PlayerController& player);
  void AddTransform(engine::Transform* t);
  void RemoveNullCanvases();

  void Update() override;
};
