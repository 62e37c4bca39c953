// One frame of a level: the player walking into obstacles and searching for a
// melee target, 50 enemies moving, 100 bullets in flight hitting them. The
// frame is 0.02 s long, so it holds exactly one physics step.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

// Flies along its velocity and starts over at its origin when it hits an enemy or leaves the arena.
class BenchBullet : public Component {
 public:
  Vector3 origin{0};
  int hits = 0;
  void FixedUpdate() override {
    Vector3 p = transform()->position();
    // A bullet Level starts at z = -20 with speed 10 passes z = 30 after 50 units, about 5 s or
    // 250 steps, unless it hits an enemy first.
    if (std::abs(p.x) > 30 || std::abs(p.z) > 30) Restart();
  }
  void OnTriggerEnter(Collider& other) override {
    if (other.CompareTag("Enemy")) {
      ++hits;
      Restart();
    }
  }
  // Moves the bullet only; the velocity is not touched here.
  void Restart() { transform()->SetPosition(origin); }
};

// Walks in a circle, as the nav agents would move the enemies.
class BenchWalker : public Component {
 public:
  // Heading in radians. Level starts each walker at its own index, so they do not all move the
  // same way.
  float phase = 0;
  void Update() override {
    phase += 0.02f;
    Vector3 p = transform()->position();
    // Steps of 0.05 turning by 0.02 radians trace a circle of radius about 2.5, closed after
    // roughly 314 frames.
    transform()->SetPosition(p + Vector3(std::cos(phase), 0, std::sin(phase)) * 0.05f);
  }
};

}  // namespace

ENGINE_COMPONENT(BenchBullet) {}
ENGINE_COMPONENT(BenchWalker) {}

namespace {

struct Level {
  std::unique_ptr<World> world = std::make_unique<World>();
  Rigidbody* player = nullptr;
  float t = 0;

  Level() {
    Log::ClearSinks();
    GameObject* ground = world->CreateGameObject("Ground");
    // The box is 1 thick, so its centre at -0.5 puts the top face at y = 0.
    ground->transform()->localPosition = {0, -0.5f, 0};
    ground->AddComponent<BoxCollider>()->size = {80, 1, 80};
    for (int i = 0; i < 20; ++i) {
      GameObject* o = world->CreateGameObject("Crate");
      o->transform()->localPosition = {-25.f + 2.5f * static_cast<float>(i), 1, i % 2 ? 8.f : -8.f};
      o->transform()->localRotation = math::Euler(0, 15.f * static_cast<float>(i), 0);
      o->AddComponent<BoxCollider>()->size = {1.5f, 2, 1.5f};
    }
    GameObject* hero = world->CreateGameObject("Player");
    hero->tag = "Player";
    auto* capsule = hero->AddComponent<CapsuleCollider>();
    // Half the height of 1.8, so the capsule's foot rests at y = 0.
    capsule->center = {0, 0.9f, 0};
    capsule->radius = 0.4f;
    capsule->height = 1.8f;
    player = hero->AddComponent<Rigidbody>();
    for (int i = 0; i < 50; ++i) {
      GameObject* e = world->CreateGameObject("Enemy");
      e->tag = "Enemy";
      // The layer BM_OverlapSphere filters on; the bullets' trigger handler goes by the tag
      // instead.
      e->layer = 8;
      // Ten columns 4 apart and five rows 8 apart: enemy 23 is in column 3, row 2, at x = -8, z =
      // 0.
      e->transform()->localPosition = {-20.f + 4.f * static_cast<float>(i % 10), 0, -16.f + 8.f * static_cast<float>(i / 10)};
      auto* c = e->AddComponent<CapsuleCollider>();
      c->center = {0, 1, 0};
      c->radius = 0.5f;
      e->AddComponent<BenchWalker>()->phase = static_cast<float>(i);
    }
    for (int i = 0; i < 100; ++i) {
      GameObject* b = world->CreateGameObject("Bullet");
      Vector3 origin{-24.f + 0.48f * static_cast<float>(i), 1, i % 2 ? 20.f : -20.f};
      b->transform()->localPosition = origin;
      auto* s = b->AddComponent<SphereCollider>();
      s->radius = 0.15f;
      s->isTrigger = true;
      auto* rb = b->AddComponent<Rigidbody>();
      // Even bullets start at z = -20 and fly towards +z, odd ones the reverse, so both streams
      // cross the enemy rows.
      rb->velocity = {0, 0, i % 2 ? -10.f : 10.f};
      b->AddComponent<BenchBullet>()->origin = origin;
    }
    // Ten frames run before any timing, which keeps the scene's first steps out of the results.
    world->StepFrames(10, 0.02f);
  }

  void Frame() {
    t += 0.02f;
    // The two axes run at different rates, so the player wanders instead of circling one spot.
    player->MovePosition(player->position() + Vector3(std::cos(t), 0, std::sin(t * 0.7f)) * 0.1f);
    auto found = Physics::OverlapSphere(player->position(), 1.5f);
    // Keeps the compiler from discarding a search whose result is otherwise unused.
    benchmark::DoNotOptimize(found.data());
    world->Step(0.02f);
  }
};

void BM_LevelFrame(benchmark::State& state) {
  Level level;
  for (auto _ : state) level.Frame();
  // Level creates 172 colliders: the ground, 20 crates, the player, 50 enemies and 100 bullets.
  auto* s = level.world->FindSystem<PhysicsSystem>();
  state.counters["colliders"] = static_cast<double>(s->colliderCount());
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere(benchmark::State& state) {
  Level level;
  // The world is not stepped between queries, so each one searches the same arrangement.
  for (auto _ : state) {
    auto found = Physics::OverlapSphere({0, 0, 0}, 10.f, LayerMask::Layer(8));
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
