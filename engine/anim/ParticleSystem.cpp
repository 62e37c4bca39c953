/*
 * Emits and moves simple particles for one effect. Play opens a cycle with a burst, and Simulate
 * then ages the living particles, adds new ones at the steady rate and ends or repeats the cycle.
 * Stopping only ends emission unless clearing is asked for, so particles already out finish their
 * lives. Enabling registers the effect with the animation system, whose list CollectAll walks to
 * gather sprites.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/anim/AnimationSystem.h"

namespace engine {

namespace {
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void ParticleSystem::Awake() {
  // Seeded once from the instance id, so effects differ from each other and enabling again
  // continues the sequence.
  if (!seeded_) {
    rng_.seed(static_cast<unsigned>(GetInstanceID()) * 2654435761u + 1u);
    seeded_ = true;
  }
}

void ParticleSystem::OnEnable() {
  if (auto* w = World::Current()) w->System<AnimationSystem>().Register(this);
  // Applies on each enable, not just the first. Children are left out here, as they have their own
  // flag.
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  emitting_ = false;
  particles_.clear();
  if (auto* w = World::Current()) {
    if (auto* s = w->FindSystem<AnimationSystem>()) s->Unregister(this);
  }
}

std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
  if (!withChildren) return {this};
  return gameObject()->GetComponentsInChildren<ParticleSystem>(false);
}

void ParticleSystem::Play(bool withChildren) {
  for (ParticleSystem* p : Targets(withChildren)) {
    if (!p->isActiveAndEnabled()) continue;
    // A looping effect already running goes on; a one-shot one starts a new cycle.
    if (p->emitting_ && p->loop) continue;
    p->emitting_ = true;
    p->cycleTime_ = 0;
    p->rateCarry_ = 0;
    p->Emit(p->burstCount);
  }
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  for (ParticleSystem* p : Targets(withChildren)) {
    p->emitting_ = false;
    if (clear) p->particles_.clear();
  }
}

void ParticleSystem::Clear(bool withChildren) {
  for (ParticleSystem* p : Targets(withChildren)) p->particles_.clear();
}

void ParticleSystem::Emit(int count) {
  // Particles beyond the cap are dropped, not postponed; a negative maxParticles counts as 0.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < std::max(0, maxParticles); ++i) Spawn();
}

void ParticleSystem::Spawn() {
  // Emit can be called before Awake has run.
  if (!seeded_) Awake();
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  // The square root spreads directions roughly evenly over the cone instead of crowding its axis.
  // With a spread of 30 degrees, a draw of 0.25 gives 15 degrees, not 7.5.
  float theta = std::clamp(spreadAngle, 0.f, 180.f) * math::kDeg2Rad * std::sqrt(unit(rng_));
  float phi = unit(rng_) * 6.2831853f;
  Vector3 local{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
  Particle p;
  p.position = transform()->position();
  p.velocity = transform()->rotation() * local * startSpeed;
  // The lower bound keeps the division by lifetime in Simulate defined.
  p.lifetime = std::max(0.01f, startLifetime);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (!(dt > 0)) return;
  // Existing particles move before new ones are emitted, so a new particle is first seen at age 0
  // and at its start position.
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y += gravity * dt;
    p.position += p.velocity * dt;
    float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    p.size = startSize + (endSize - startSize) * t;
    p.color = Mix(startColor, endColor, t);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!emitting_) return;
  // The fraction is carried between updates, or low rates would never emit. At 20 per second and
  // 0.016 s, each update adds 0.32; the fourth reaches 1.28, emits one and keeps 0.28.
  rateCarry_ += std::max(0.f, rateOverTime) * dt;
  int n = static_cast<int>(rateCarry_);
  rateCarry_ -= static_cast<float>(n);
  Emit(n);
  cycleTime_ += dt;
  if (cycleTime_ >= duration) {
    if (loop && duration > 0) {
      // Keeps the overshoot so cycles do not drift: 0.52 with a duration of 0.5 continues at 0.02.
      // A long step that spans several cycles still gives one burst.
      cycleTime_ = std::fmod(cycleTime_, duration);
      Emit(burstCount);
    } else {
      emitting_ = false;
    }
  }
}

// Appends to `out` without clearing it; the caller decides whether to start empty.
void ParticleSystem::CollectAll(World& world, std::vector<ParticleSprite>& out) {
  auto* s = world.FindSystem<AnimationSystem>();
  if (!s) return;
  for (const auto& ref : s->particleSystems()) {
    ParticleSystem* p = ref.get();
    if (!p || !p->isActiveAndEnabled()) continue;
    for (const Particle& q : p->particles_) out.push_back({q.position, q.size, q.color});
  }
}

}  // namespace engine

ENGINE_COMPONENT(engine::ParticleSystem) {
  FIELD(duration);
  FIELD(loop);
  FIELD(playOnAwake);
  FIELD(startLifetime);
  FIELD(startSpeed);
  FIELD(startSize);
  FIELD(endSize);
  FIELD(startColor);
  FIELD(endColor);
  FIELD(burstCount);
  FIELD(rateOverTime);
  FIELD(spreadAngle);
  FIELD(gravity);
  FIELD(maxParticles);
}
