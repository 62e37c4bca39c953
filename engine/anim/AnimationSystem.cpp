/*
 * Steps the registered animators and particle effects by the frame's scaled time. The components
 * enter these lists from their OnEnable and leave them from OnDisable. Animators run first, so an
 * effect enabled by a clip event is already simulated in the same update.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"

namespace engine {

namespace {
template <class T>
void Add(std::vector<Ref<T>>& list, T* item) {
  // A repeated registration is ignored; a duplicate entry would advance the component twice per
  // update.
  for (auto& r : list) {
    if (r.get() == item) return;
  }
  list.emplace_back(item);
}
template <class T>
void Remove(std::vector<Ref<T>>& list, T* item) {
  std::erase_if(list, [item](const Ref<T>& r) { return !r || r.get() == item; });
}
}  // namespace

void AnimationSystem::Register(Animator* a) { Add(animators_, a); }
void AnimationSystem::Unregister(Animator* a) { Remove(animators_, a); }
void AnimationSystem::Register(ParticleSystem* p) { Add(particles_, p); }
void AnimationSystem::Unregister(ParticleSystem* p) { Remove(particles_, p); }

void AnimationSystem::Update() {
  float dt = Time::deltaTime();
  // Copies: events may spawn or remove animators and effects.
  std::vector<Ref<Animator>> animators = animators_;
  for (auto& ref : animators) {
    Animator* a = ref.get();
    if (!a || a->IsDestroyRequested() || !a->isActiveAndEnabled()) continue;
    World::SafeCall(a, "Update", [a, dt] { a->Advance(dt); });
  }
  // Copied after the animators have run, to include effects their events registered.
  std::vector<Ref<ParticleSystem>> effects = particles_;
  for (auto& ref : effects) {
    ParticleSystem* p = ref.get();
    if (!p || !p->isActiveAndEnabled()) continue;
    p->Simulate(dt);
  }
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
  std::erase_if(particles_, [](const Ref<ParticleSystem>& r) { return !r; });
}

}  // namespace engine
