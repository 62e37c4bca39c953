/*
 * Moves the bodies of a world in fixed steps, raises trigger calls and answers sphere overlap
 * queries. A step integrates the bodies, snapshots the usable colliders into entries_, pushes
 * solid bodies out of bodiless obstacles, lists overlapping pairs and compares them with the last
 * step's pairs. Steps and queries share entries_ and two grids of cells over x and z: one kept for
 * colliders without a body, one refilled at each build. Grid items are indexes into entries_, so
 * the two must stay in step. Registering or unregistering sets dirty_, which makes the next query
 * rebuild.
 */
#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {
// The smaller id goes in the high half, so a pair has one key whichever way round it is given: ids
// 7 and 3, or 3 and 7, both give 3 above 7.
std::uint64_t PairKey(const Collider* a, const Collider* b) {
  auto x = static_cast<std::uint32_t>(a->GetInstanceID());
  auto y = static_cast<std::uint32_t>(b->GetInstanceID());
  if (x > y) std::swap(x, y);
  return (static_cast<std::uint64_t>(x) << 32) | y;
}

std::uint64_t CellKey(int cx, int cz) {
  // Going through uint32 keeps a negative cz from sign-extending over the cx half: cell (1, -1)
  // becomes 0x00000001FFFFFFFF.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cz);
}

// Rounds down instead of truncating: a coordinate half a cell below zero belongs to cell -1, where
// a plain cast would merge it with cell 0.
int CellOf(float v) { return static_cast<int>(std::floor(v / PhysicsSystem::kCellSize)); }

bool Usable(const Collider* c) {
  return c && !c->IsDestroyRequested() && c->enabled() && c->gameObject()->activeInHierarchy();
}
}  // namespace

// ---------------------------------------------------------------- registration

void PhysicsSystem::Register(Collider* c) {
  for (auto& r : colliders_) {
    if (r.get() == c) return;
  }
  c->sequence_ = nextSequence_++;
  c->bodyEpoch_ = 0;
  colliders_.emplace_back(c);
  dirty_ = true;
}

void PhysicsSystem::Unregister(Collider* c) {
  std::erase_if(colliders_, [c](const Ref<Collider>& r) { return !r || r.get() == c; });
  dirty_ = true;
}

void PhysicsSystem::Register(Rigidbody* b) {
  for (auto& r : bodies_) {
    if (r.get() == b) return;
  }
  bodies_.emplace_back(b);
  ++bodyEpoch_;
  dirty_ = true;
}

void PhysicsSystem::Unregister(Rigidbody* b) {
  std::erase_if(bodies_, [b](const Ref<Rigidbody>& r) { return !r || r.get() == b; });
  ++bodyEpoch_;
  dirty_ = true;
}

void Physics::SyncTransforms() {
  if (auto* w = World::Current()) {
    if (auto* s = w->FindSystem<PhysicsSystem>()) s->SyncTransforms();
  }
}

// ---------------------------------------------------------------- broad phase

void PhysicsSystem::RefreshEntry(Entry& e) {
  // Entries are snapshots: code that moves a transform after Build must refresh the entry before
  // testing it again.
  e.shape = e.collider->WorldShape();
  e.bounds = e.shape.Bounds();
}

void PhysicsSystem::Build() {
  entries_.clear();
  std::erase_if(colliders_, [](const Ref<Collider>& r) { return !r; });
  entries_.reserve(colliders_.size());
  staticNow_.clear();
  for (auto& ref : colliders_) {
    Collider* c = ref.get();
    if (!Usable(c)) continue;
    // The body lookup is repeated only after a body was registered or unregistered, which raises
    // the epoch. A body found disabled counts as none, which puts the collider among the static
    // ones.
    if (c->bodyEpoch_ != bodyEpoch_) {
      Rigidbody* body = c->attachedRigidbody();
      c->cachedBody_ = body && body->enabled() ? body : nullptr;
      c->bodyEpoch_ = bodyEpoch_;
    }
    Entry e;
    e.collider = c;
    e.body = c->cachedBody_.get();
    e.trigger = c->isTrigger;
    RefreshEntry(e);
    if (!e.body) staticNow_.push_back({static_cast<int>(entries_.size()), c, e.bounds});
    entries_.push_back(e);
  }
  // The colliders without a body (the level, and enemies that walk without
  // one) keep their grid while the same ones are there. One that moved since
  // that grid was built is skipped in it and put, with the bodies, in a grid
  // made anew every time.
  bool sameColliders = staticNow_.size() == staticBuilt_.size();
  for (size_t k = 0; sameColliders && k < staticNow_.size(); ++k)
    sameColliders = staticNow_[k].SameCollider(staticBuilt_[k]);
  moved_.assign(entries_.size(), 0);
  movingGrid_.Clear();
  if (!sameColliders) {
    staticGrid_.Clear();
    for (const StaticEntry& e : staticNow_) staticGrid_.Insert(e.index, e.bounds);
    staticGrid_.Sort();
    // The bounds this grid was built from become the baseline. The other branch leaves the
    // baseline alone, so a collider that returns to its old bounds is served by the kept grid
    // again.
    staticBuilt_.swap(staticNow_);
  } else {
    for (size_t k = 0; k < staticNow_.size(); ++k) {
      const StaticEntry& e = staticNow_[k];
      if (e.SameBounds(staticBuilt_[k])) continue;
      moved_[static_cast<size_t>(e.index)] = 1;
      movingGrid_.Insert(e.index, e.bounds);
    }
  }
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const Entry& e = entries_[static_cast<size_t>(i)];
    if (e.body) movingGrid_.Insert(i, e.bounds);
  }
  movingGrid_.Sort();
  stamp_.assign(entries_.size(), 0);
  stampValue_ = 0;
  dirty_ = false;
  builtFrame_ = World::Current() ? World::Current()->frameCount() : 0;
}

void PhysicsSystem::Grid::Clear() {
  cells.clear();
  large.clear();
}

void PhysicsSystem::Grid::Insert(int entry, const physics::Aabb& b) {
  // The margin widens the range of cells an entry is listed in, so a collider that has shifted by
  // less than kMargin since the build is still found at its new place.
  int x0 = CellOf(b.min.x - kMargin), x1 = CellOf(b.max.x + kMargin);
  int z0 = CellOf(b.min.z - kMargin), z1 = CellOf(b.max.z + kMargin);
  long long count = static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1);
  if (count > kLargeCells || !std::isfinite(b.min.x + b.max.x + b.min.z + b.max.z)) {
    // A very wide collider is kept out of the cells; queries read this list whole, so it is a
    // candidate wherever they look.
    large.push_back(entry);
    return;
  }
  for (int x = x0; x <= x1; ++x) {
    for (int z = z0; z <= z1; ++z) cells.push_back({CellKey(x, z), entry});
  }
}

void PhysicsSystem::Grid::Sort() { std::sort(cells.begin(), cells.end()); }

void PhysicsSystem::EnsureBuilt() {
  long frame = World::Current() ? World::Current()->frameCount() : 0;
  if (dirty_ || frame != builtFrame_) Build();
}

// Gives a superset: cells are coarse and ignore height, so callers test bounds and shapes
// themselves. The old content of out is discarded, and an index appears at most once.
void PhysicsSystem::Candidates(const physics::Aabb& box, std::vector<int>& out) {
  out.clear();
  if (++stampValue_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    stampValue_ = 1;
  }
  int x0 = CellOf(box.min.x), x1 = CellOf(box.max.x);
  int z0 = CellOf(box.min.z), z1 = CellOf(box.max.z);
  if (static_cast<long long>(x1 - x0 + 1) * (z1 - z0 + 1) > 4096) {
    // A huge query: every collider is a candidate.
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) out.push_back(i);
    return;
  }
  for (const Grid* grid : {&staticGrid_, &movingGrid_}) {
    // In the kept grid an entry that moved stands where it was: the moving grid has it.
    const bool kept = grid == &staticGrid_;
    for (int x = x0; x <= x1; ++x) {
      for (int z = z0; z <= z1; ++z) {
        std::uint64_t key = CellKey(x, z);
        // Index -1 is below any real one, so the search lands on the first item of the cell.
        auto it = std::lower_bound(grid->cells.begin(), grid->cells.end(), CellItem{key, -1});
        for (; it != grid->cells.end() && it->cell == key; ++it) {
          if (kept && moved_[static_cast<size_t>(it->entry)]) continue;
          int& s = stamp_[static_cast<size_t>(it->entry)];
          if (s == stampValue_) continue;
          s = stampValue_;
          out.push_back(it->entry);
        }
      }
    }
    for (int i : grid->large) {
      if (!(kept && moved_[static_cast<size_t>(i)])) out.push_back(i);
    }
  }
  // Ascending indexes follow the order of registration, so results do not depend on how the cells
  // were walked.
  std::sort(out.begin(), out.end());
}

// ---------------------------------------------------------------- step

void PhysicsSystem::IntegrateBodies() {
  float dt = Time::fixedDeltaTime();
  std::erase_if(bodies_, [](const Ref<Rigidbody>& r) { return !r; });
  for (auto& ref : bodies_) {
    Rigidbody* b = ref.get();
    // A body skipped here keeps its pending move, which is applied in the first step that finds it
    // active.
    if (!b || b->IsDestroyRequested() || !b->isActiveAndEnabled()) continue;
    Transform* t = b->transform();
    bool moved = false;
    Vector3 p = t->position();
    if (b->pendingPosition_) {
      p = *b->pendingPosition_;
      moved = true;
    }
    if (!b->isKinematic) {
      if (b->useGravity) b->velocity.y += Physics::kGravity * dt;
      if (b->velocity != Vector3(0)) {
        // Velocity adds to a requested move: with a request for x = 5, velocity 2 and a step of
        // 0.02, the body ends at 5.04.
        p += b->velocity * dt;
        moved = true;
      }
    }
    if (moved && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) t->SetPosition(p);
    if (b->pendingRotation_) {
      Quaternion q = *b->pendingRotation_;
      // A near-zero quaternion has no direction to normalize, and a NaN part makes the comparison
      // false; in both cases the old rotation stays.
      if (std::isfinite(q.w) && glm::dot(q, q) > 1e-12f) t->SetRotation(glm::normalize(q));
    }
    b->pendingPosition_.reset();
    b->pendingRotation_.reset();
  }
}

void PhysicsSystem::ResolveBodies() {
  std::vector<Rigidbody*> moved;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.body || e.trigger || e.body->isKinematic) continue;
    Transform* bodyTransform = e.body->transform();
    bool pushed = false;
    // Leaving one wall can lead into another, so the search starts over from the new position
    // until nothing pushes. Overlap left after the last pass remains for the next step.
    for (int iter = 0; iter < kResolveIterations; ++iter) {
      physics::Aabb query = e.bounds;
      Candidates(query, scratch_);
      physics::Footprint self = physics::FootprintOf(e.shape);
      if (self.rect) {
        // A box body is kept out by its widest horizontal reach.
        self.rect = false;
        self.a = self.b = self.c;
        self.radius = std::max(std::abs(self.u.x) * self.hu + std::abs(self.v.x) * self.hv,
                               std::abs(self.u.y) * self.hu + std::abs(self.v.y) * self.hv);
      }
      float bottom = e.bounds.min.y, top = e.bounds.max.y;
      physics::Vec2 total{0, 0};
      bool any = false;
      for (int j : scratch_) {
        const Entry& o = entries_[static_cast<size_t>(j)];
        if (o.body || o.trigger) continue;
        // Floors and low steps whose top is within kStepTolerance of the collider's underside do
        // not block it, nor does anything that starts at or above its top.
        if (o.bounds.max.y <= bottom + kStepTolerance || o.bounds.min.y >= top) continue;
        if (o.bounds.max.x < e.bounds.min.x || o.bounds.min.x > e.bounds.max.x || o.bounds.max.z < e.bounds.min.z ||
            o.bounds.min.z > e.bounds.max.z)
          continue;
        physics::Vec2 push = physics::SeparationPush(self, physics::FootprintOf(o.shape));
        if (push.x == 0 && push.y == 0) continue;
        // Take the deepest push per axis so two walls of a corner do not add up twice.
        if (std::abs(push.x) > std::abs(total.x)) total.x = push.x;
        // Pushes (0.3, 0) and (0.2, 0.1) give (0.3, 0.1), not (0.5, 0.1).
        if (std::abs(push.y) > std::abs(total.y)) total.y = push.y;
        any = true;
      }
      if (!any) break;
      Vector3 p = bodyTransform->position();
      p.x += total.x;
      p.z += total.y;
      bodyTransform->SetPosition(p);
      RefreshEntry(e);
      pushed = true;
    }
    if (pushed) moved.push_back(e.body);
  }
  if (moved.empty()) return;
  for (Entry& e : entries_) {
    if (e.body && std::find(moved.begin(), moved.end(), e.body) != moved.end()) RefreshEntry(e);
  }
}

void PhysicsSystem::FindPairs(std::vector<Pair>& out) {
  out.clear();
  std::vector<int>& near = pairScratch_;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const Entry& e = entries_[static_cast<size_t>(i)];
    if (!e.body) continue;
    Candidates(e.bounds, near);
    for (int j : near) {
      if (j == i) continue;
      const Entry& o = entries_[static_cast<size_t>(j)];
      // Two bodies meet from both sides, and only the lower index reports: entries 2 and 5 pair up
      // at i = 2 and are skipped at i = 5. A collider without a body is never the outer entry, so
      // it is accepted at any index.
      if (o.body && (j < i || o.body == e.body)) continue;
      if (!e.trigger && !o.trigger) continue;
      if (!e.bounds.Overlaps(o.bounds)) continue;
      if (!physics::ShapesOverlap(e.shape, o.shape)) continue;
      out.push_back({PairKey(e.collider, o.collider), Ref<Collider>(e.collider), Ref<Collider>(o.collider)});
    }
  }
}

void PhysicsSystem::Deliver(Collider& self, Collider& other, bool enter) {
  // The receivers are gathered as Refs before the first call, because a handler may add or destroy
  // components.
  std::vector<Ref<Component>> receivers;
  auto collect = [&](GameObject* o) {
    for (auto& c : o->components()) receivers.emplace_back(c.get());
  };
  collect(self.gameObject());
  Rigidbody* body = self.cachedBody_.get();
  // A body on another object hears about its collider's triggers too; the test keeps the
  // components of a shared object from being told twice.
  if (body && body->gameObject() != self.gameObject()) collect(body->gameObject());
  Ref<Collider> otherRef(&other);
  for (auto& ref : receivers) {
    Component* c = ref.get();
    if (!c || c->IsDestroyRequested() || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
    Collider* o = otherRef.get();
    if (!o) return;
    if (enter) {
      World::SafeCall(c, "OnTriggerEnter", [c, o] { c->OnTriggerEnter(*o); });
    } else {
      World::SafeCall(c, "OnTriggerExit", [c, o] { c->OnTriggerExit(*o); });
    }
  }
}

void PhysicsSystem::Dispatch(const std::vector<Pair>& current) {
  std::vector<std::uint64_t>& nowKeys = nowKeys_;
  std::vector<std::uint64_t>& wasKeys = wasKeys_;
  nowKeys.clear();
  wasKeys.clear();
  for (auto& p : current) nowKeys.push_back(p.key);
  std::sort(nowKeys.begin(), nowKeys.end());
  for (auto& p : pairs_) wasKeys.push_back(p.key);
  std::sort(wasKeys.begin(), wasKeys.end());

  std::vector<Pair> entered, exited;
  for (auto& p : current) {
    // With pairs P and Q in the last step and Q and R now, R enters, P exits and Q stays silent.
    if (!std::binary_search(wasKeys.begin(), wasKeys.end(), p.key)) entered.push_back(p);
  }
  for (auto& p : pairs_) {
    if (std::binary_search(nowKeys.begin(), nowKeys.end(), p.key)) continue;
    // A pair whose collider went away ends without a notice.
    if (!Usable(p.a.get()) || !Usable(p.b.get())) continue;
    exited.push_back(p);
  }
  pairs_ = current;

  auto send = [](const Pair& p, bool enter) {
    Collider* a = p.a.get();
    Collider* b = p.b.get();
    if (!a || !b || a->gameObject()->IsDestroyRequested() || b->gameObject()->IsDestroyRequested()) return;
    Deliver(*a, *b, enter);
    // The first delivery may have destroyed either collider, so both are fetched again.
    a = p.a.get();
    b = p.b.get();
    if (!a || !b || a->gameObject()->IsDestroyRequested() || b->gameObject()->IsDestroyRequested()) return;
    Deliver(*b, *a, enter);
  };
  // A body that passes from one trigger to another within a step hears the enter before the exit.
  for (auto& p : entered) send(p, true);
  for (auto& p : exited) send(p, false);
}

// The order matters: Build must see the integrated positions, and pairs must be found after the
// push, or a trigger behind a wall could fire for a body that is then kept out.
void PhysicsSystem::FixedStep() {
  IntegrateBodies();
  Build();
  ResolveBodies();
  FindPairs(currentPairs_);
  Dispatch(currentPairs_);
  // Handlers may have moved, added or removed colliders.
  dirty_ = true;
}

// ---------------------------------------------------------------- queries

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vector3& center, float radius, LayerMask mask,
                                                    QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  // Written this way, the test also rejects a NaN radius; zero is allowed and asks about a point.
  if (!(radius >= 0) || !std::isfinite(center.x + center.y + center.z)) return out;
  EnsureBuilt();
  physics::WorldShape sphere;
  sphere.kind = physics::WorldShape::Kind::Swept;
  sphere.a = sphere.b = center;
  sphere.radius = radius;
  physics::Aabb box = sphere.Bounds();
  std::vector<int> near;
  Candidates(box, near);
  for (int i : near) {
    Collider* c = entries_[static_cast<size_t>(i)].collider;
    // The entries may be older than this call, so activity, trigger flag, layer and shape are read
    // from the collider itself.
    if (!Usable(c)) continue;
    if (triggers == QueryTriggerInteraction::Ignore && c->isTrigger) continue;
    if (!mask.Contains(c->layer())) continue;
    physics::WorldShape shape = c->WorldShape();
    if (!shape.Bounds().Overlaps(box)) continue;
    if (physics::ShapesOverlap(sphere, shape)) out.push_back(c);
  }
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, LayerMask layerMask,
                                              QueryTriggerInteraction triggers) {
  World* w = World::Current();
  PhysicsSystem* s = w ? w->FindSystem<PhysicsSystem>() : nullptr;
  if (!s) return {};
  return s->OverlapSphere(center, radius, layerMask, triggers);
}

bool Physics::CheckSphere(const Vector3& center, float radius, LayerMask layerMask,
                          QueryTriggerInteraction triggers) {
  return !OverlapSphere(center, radius, layerMask, triggers).empty();
}

}  // namespace engine
