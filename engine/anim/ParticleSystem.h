#pragma once
// A simple particle effect: Play() starts emitting (this effect and, by default,
// its child effects), a burst at the start of every cycle plus a steady rate,
// along the object's forward axis within a cone. Particles live in world space
// with a position, velocity, age, lifetime, size and colour (both interpolated
// from start to end over the life); the renderer draws them as camera-facing
// squares (CollectAll). They advance in scaled time, so a paused game freezes
// them. Effects draw from their own random source, never the game's.

#include <random>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class World;

struct Particle {
  Vector3 position{0};
  Vector3 velocity{0};
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;
  Color color;
};

struct ParticleSprite {
  Vector3 position{0};
  float size = 0.1f;
  Color color;
};

class ParticleSystem : public Component {
 public:
  float duration = 0.5f;  // one emission cycle, seconds
  bool loop = false;
  bool playOnAwake = false;
  float startLifetime = 0.5f;
  float startSpeed = 3;
  float startSize = 0.12f;
  float endSize = 0.03f;
  Color startColor{1, 0.85f, 0.4f, 1};
  Color endColor{1, 0.35f, 0.1f, 0};
  int burstCount = 10;     // particles at the start of each cycle
  float rateOverTime = 0;  // further particles per second while emitting
  float spreadAngle = 30;  // half-angle of the emission cone, degrees
  float gravity = 0;       // added to the vertical speed per second
  int maxParticles = 256;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true, bool clear = false);
  void Clear(bool withChildren = true);
  // Emitting, or some of its particles still alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  void Emit(int count);

  void Simulate(float dt);

  // The sprites of every live particle in the world, for the renderer.
  static void CollectAll(World& world, std::vector<ParticleSprite>& out);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<ParticleSystem*> Targets(bool withChildren);
  void Spawn();

  std::vector<Particle> particles_;
  bool emitting_ = false;
  float cycleTime_ = 0;
  float rateCarry_ = 0;
  std::minstd_rand rng_;
  bool seeded_ = false;
};

}  // namespace engine
