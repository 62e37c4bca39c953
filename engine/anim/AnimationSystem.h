#pragma once
// Advances every enabled animator and particle effect once per frame, after
// the components' Update and routines, in scaled time.

#include <vector>

#include "engine/Object.h"
#include "engine/World.h"

namespace engine {

class Animator;
class ParticleSystem;

class AnimationSystem : public EngineSystem {
 public:
  int Order() const override { return 10; }
  void Update() override;

  void Register(Animator* a);
  void Unregister(Animator* a);
  void Register(ParticleSystem* p);
  void Unregister(ParticleSystem* p);
  const std::vector<Ref<ParticleSystem>>& particleSystems() const { return particles_; }

 private:
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<ParticleSystem>> particles_;
};

}  // namespace engine
