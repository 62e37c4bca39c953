#pragma once
// Physics queries and the physics step.
//
// The step (PhysicsSystem::FixedStep, after every component's FixedUpdate):
//   1. every enabled Rigidbody takes its requested move and rotation
//      (MovePosition / MoveRotation) and, unless isKinematic, integrates its
//      velocity (and gravity when useGravity is set);
//   2. bodies that are not isKinematic are pushed out of static, non-trigger
//      colliders on the ground plane (x, z only; a static collider whose top is
//      no higher than kStepTolerance above a body's bottom is ground and never
//      blocks it);
//   3. trigger contacts: a pair of overlapping colliders, at least one of them a
//      trigger and at least one of them moving with a Rigidbody, raises
//      OnTriggerEnter once when it begins and OnTriggerExit once when it ends.
//      Both sides hear it: every enabled component of each collider's object
//      (and of its body's object, when that is another object) gets the other
//      collider. Colliders of one body never pair. A pair whose collider is
//      disabled or destroyed ends silently (no exit). An object already being
//      destroyed hears nothing more, and neither does its partner: a bullet
//      that hits one target and destroys itself hits no other in that step.
//
// Queries see the colliders' current transforms. A broad phase (a uniform grid
// on the ground plane, looked at every step and once per frame for queries)
// keeps them fast with hundreds of colliders: the static level keeps its part
// while its colliders are the same; bodies and colliders that moved are put
// in a part of their own anew each time.

#include <cstdint>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

enum class QueryTriggerInteraction { Collide, Ignore };

class Physics {
 public:
  static constexpr int AllLayers = LayerMask::kEverything;
  static constexpr float kGravity = -9.81f;

  // Every enabled collider whose shape touches the sphere and whose object's
  // layer is in the mask, in the order the colliders were enabled (earliest
  // first). Trigger colliders are included unless told to ignore them.
  static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                              LayerMask layerMask = LayerMask::Everything(),
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  static bool CheckSphere(const Vector3& center, float radius, LayerMask layerMask = LayerMask::Everything(),
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
  // Makes the next query see changed collider sizes or parents at once.
  static void SyncTransforms();
};

class PhysicsSystem : public EngineSystem {
 public:
  static constexpr float kCellSize = 2.f;       // grid cell on the ground plane
  static constexpr float kMargin = 0.5f;        // slack for objects that move between rebuilds
  static constexpr float kStepTolerance = 0.05f;
  static constexpr int kLargeCells = 64;        // colliders over this many cells are always candidates
  static constexpr int kResolveIterations = 3;

  int Order() const override { return -100; }
  void FixedStep() override;

  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Rigidbody* b);
  void Unregister(Rigidbody* b);

  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                       QueryTriggerInteraction triggers);
  void MarkDirty() { dirty_ = true; }
  // Rebuilds on the next query and looks up every collider's body again.
  void SyncTransforms() {
    dirty_ = true;
    ++bodyEpoch_;
  }

  size_t colliderCount() const { return colliders_.size(); }
  size_t bodyCount() const { return bodies_.size(); }
  size_t contactCount() const { return pairs_.size(); }

 private:
  struct Entry {
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    physics::WorldShape shape;
    physics::Aabb bounds;
    bool trigger = false;
  };
  struct Pair {
    std::uint64_t key = 0;
    Ref<Collider> a, b;
  };
  struct CellItem {
    std::uint64_t cell;
    int entry;
    bool operator<(const CellItem& o) const { return cell < o.cell || (cell == o.cell && entry < o.entry); }
  };

  // Colliders on the ground-plane grid: sorted (cell, entry) items, and the
  // entries too large for cells, which every query meets.
  struct Grid {
    std::vector<CellItem> cells;
    std::vector<int> large;
    void Clear();
    void Insert(int entry, const physics::Aabb& bounds);
    void Sort();
  };
  // A collider without a body as the kept grid holds it.
  struct StaticEntry {
    int index;
    const Collider* collider;
    physics::Aabb bounds;
    bool SameCollider(const StaticEntry& o) const { return index == o.index && collider == o.collider; }
    bool SameBounds(const StaticEntry& o) const { return bounds.min == o.bounds.min && bounds.max == o.bounds.max; }
  };

  void IntegrateBodies();
  void Build();
  void EnsureBuilt();
  void RefreshEntry(Entry& e);
  // Entry indices whose padded cells meet the box, ascending.
  void Candidates(const physics::Aabb& box, std::vector<int>& out);
  void ResolveBodies();
  void FindPairs(std::vector<Pair>& out);
  void Dispatch(const std::vector<Pair>& current);
  static void Deliver(Collider& self, Collider& other, bool enter);

  std::vector<Ref<Collider>> colliders_;  // in enable order
  std::vector<Ref<Rigidbody>> bodies_;
  long nextSequence_ = 1;
  long bodyEpoch_ = 1;

  std::vector<Entry> entries_;
  Grid staticGrid_;                        // kept while the colliders without a body stay the same
  Grid movingGrid_;                        // bodies and moved colliders, made every build
  std::vector<StaticEntry> staticBuilt_;   // what staticGrid_ was built from
  std::vector<StaticEntry> staticNow_;     // scratch of one build
  std::vector<char> moved_;                // per entry: moved since staticGrid_ was built
  std::vector<int> stamp_;
  int stampValue_ = 0;
  bool dirty_ = true;
  long builtFrame_ = -1;

  std::vector<Pair> pairs_;  // contacts of the last step, in discovery order
  // Scratch of one step, kept so a step allocates nothing in the usual case.
  std::vector<int> scratch_, pairScratch_;
  std::vector<Pair> currentPairs_;
  std::vector<std::uint64_t> nowKeys_, wasKeys_;
};

}  // namespace engine
