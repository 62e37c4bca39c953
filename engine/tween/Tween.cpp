/*
 * Moves values over time. A maker wraps reading and writing a value in a shared TweenState and
 * adds it to the current world's TweenSystem, so a world must be current. The returned Tween
 * handle shares that state, so settings chained after the maker still count at the next Update.
 * Update advances the tweens, writes their values, runs completions and drops the finished ones;
 * tweens added meanwhile wait in a second list. A tween whose target or linked owner has died ends
 * without its completion.
 */
#include "engine/tween/Tween.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Shared by the handles and the system. Once finished is set it stays set; completed is set only
// when the end was really reached, not on a plain kill or a death.
struct TweenState {
  Ref<Object> target;
  Ref<GameObject> targetObject;  // the target's object, for Kill(gameObject)
  // Tells a target that has died from one that was never given: both leave the reference empty,
  // but only the first ends the tween.
  bool hasTarget = false;
  Ref<Object> link;
  bool hasLink = false;

  float duration = 0;
  float delay = 0;
  Ease ease = Ease::OutQuad;
  bool unscaled = false;
  // Passes in all, not repeats: 2 plays the tween twice. Below 0 is endless.
  int loops = 1;
  LoopType loopType = LoopType::Restart;

  double elapsed = 0;     // since creation
  // Full passes behind the current one; an odd number means a Yoyo is on its way back.
  int loopsDone = 0;
  bool started = false;   // the start value has been read
  bool finished = false;  // completed, killed or dead
  bool completed = false;

  std::function<void()> capture;     // reads the start value
  std::function<void(float)> apply;  // sets the value for an eased factor
  std::function<void()> onComplete;

  bool TargetsDead() const { return (hasTarget && !target) || (hasLink && !link); }

  // Ends the tween out of turn, for Kill. With complete set it jumps to the final value: a Yoyo of
  // 2 loops ends back at the start (factor 0), one of 3 loops at the target (factor 1), and an
  // endless one also at the target.
  void Finish(bool complete) {
    if (finished) return;
    // Set before anything is called, so a Kill of this tween from its own completion returns at
    // once.
    finished = true;
    if (!complete || TargetsDead()) return;
    // A tween killed during its delay has not read its start value yet, and apply blends from it.
    if (!started) {
      started = true;
      if (capture) capture();
    }
    if (apply) apply(loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0 ? 0.f : 1.f);
    completed = true;
    if (onComplete) {
      // Runs a copy, because the callback may set another OnComplete on this tween and so destroy
      // the function being run.
      auto callback = onComplete;
      World::SafeCall(nullptr, "tween completion", callback);
    }
  }
};

namespace {

TweenSystem& Tweens() { return World::Current()->System<TweenSystem>(); }

// k may lie outside 0..1 with the Back and Elastic curves, and the blend then runs past the end:
// from 10 to 20 at k = 1.1 gives 21.
template <class T>
T Mix(const T& a, const T& b, float k) {
  // Exact at both ends: a at 0, b at 1.
  return a * (1 - k) + b * k;
}

// Keeps the target's GameObject beside the target, so killing by GameObject also finds tweens on
// its components. With a null target hasTarget stays false, and the tween never counts as dead
// through it.
std::shared_ptr<TweenState> NewState(Object* target, float duration) {
  auto s = std::make_shared<TweenState>();
  s->duration = duration;
  if (target) {
    s->target = target;
    s->hasTarget = true;
    if (auto* go = dynamic_cast<GameObject*>(target)) s->targetObject = go;
    else if (auto* c = dynamic_cast<Component*>(target)) s->targetObject = c->gameObject();
  }
  return s;
}

Tween Start(std::shared_ptr<TweenState> s) {
  Tweens().Add(s);
  return Tween(std::move(s));
}

// The empty handle ignores every setter, so a chained call still works, but its OnComplete is
// never run.
Tween Missing(const char* what) {
  Log::Warning(std::string("Tween of ") + what + " without a target");
  return Tween();
}

// Builds a tween of one property. The start value is read when the delay is over, not here, so a
// delayed tween begins from wherever earlier ones left the property. The value sits in shared
// memory because capture and apply each hold their own copy of the pointer.
template <class V, class Get, class SetF>
Tween Make(Object* target, const char* what, V to, float duration, Get get, SetF set) {
  if (!Alive(target)) return Missing(what);
  auto s = NewState(target, duration);
  auto from = std::make_shared<V>();
  Object* raw = target;
  // The state owns these functions, so a shared pointer in them would form a cycle and never be
  // freed. Through the state they also check that the target lives before using the raw pointer.
  std::weak_ptr<TweenState> weak = s;
  s->capture = [from, get, raw, weak] {
    if (auto st = weak.lock(); st && st->target) *from = get(raw);
  };
  s->apply = [from, set, raw, weak, to](float k) {
    if (auto st = weak.lock(); st && st->target) set(raw, Mix(*from, to, k));
  };
  return Start(std::move(s));
}

}  // namespace

// ---------------------------------------------------------------- handle

Tween& Tween::SetDelay(float seconds) {
  // Negative, infinite and NaN delays become 0.
  if (state_) state_->delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  return *this;
}
Tween& Tween::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
  if (state_) state_->unscaled = unscaledTime;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  if (state_) state_->onComplete = std::move(callback);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (state_) {
    state_->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
    state_->loopType = type;
  }
  return *this;
}
// A second call replaces the first owner; a null owner changes nothing.
Tween& Tween::DieWith(const Object* owner) {
  if (state_ && owner) {
    state_->link = const_cast<Object*>(owner);
    state_->hasLink = true;
  }
  return *this;
}

// Only marks the state as finished; the next Update takes it off the list.
void Tween::Kill(bool complete) {
  if (state_) state_->Finish(complete);
}
// Also false once the target has died, even before Update has noticed.
bool Tween::IsActive() const { return state_ && !state_->finished && !state_->TargetsDead(); }
bool Tween::IsComplete() const { return state_ && state_->completed; }
// Includes the delay and all passes so far, while Duration is one pass without the delay.
float Tween::Elapsed() const { return state_ ? static_cast<float>(state_->elapsed) : 0.f; }
float Tween::Duration() const { return state_ ? state_->duration : 0.f; }

// ---------------------------------------------------------------- system

void TweenSystem::Add(std::shared_ptr<TweenState> state) {
  (updating_ ? incoming_ : tweens_).push_back(std::move(state));
}

void TweenSystem::Update() {
  World* world = World::Current();
  // From here Add puts new tweens in incoming_, so callbacks cannot grow the list being walked,
  // and a new tween first advances in the next Update.
  updating_ = true;
  for (size_t i = 0; i < tweens_.size(); ++i) {
    std::shared_ptr<TweenState> s = tweens_[i];
    if (s->finished) continue;
    if (s->TargetsDead()) {
      s->finished = true;
      continue;
    }
    double dt = s->unscaled ? world->unscaledDeltaTime() : world->deltaTime();
    s->elapsed += dt;
    double active = s->elapsed - s->delay;
    // The tolerance keeps rounding in the summed frame times from costing an extra frame at the
    // end of the delay.
    if (active < -1e-7) continue;
    if (!s->started) {
      s->started = true;
      if (s->capture) s->capture();
    }
    // Time within the current pass. A long frame can finish several: with duration 0.5, 3 loops
    // and active 1.2, the loop below counts two passes and leaves 0.2, so t = 0.4.
    double loopTime = active - static_cast<double>(s->loopsDone) * s->duration;
    // A zero-length tween is at its end at once, without a division by zero.
    double t = s->duration > 0 ? loopTime / s->duration : 1.0;
    while (t >= 1 - 1e-6 && (s->loops < 0 || s->loopsDone + 1 < s->loops)) {
      ++s->loopsDone;
      if (s->duration <= 0) break;  // endless zero-length loops: one per frame
      loopTime -= s->duration;
      t = loopTime / s->duration;
    }
    bool backward = s->loopType == LoopType::Yoyo && s->loopsDone % 2 == 1;
    if (t >= 1 - 1e-6 && s->loops >= 0 && s->loopsDone + 1 >= s->loops) {
      // The last value is applied as exactly 0 or 1, past the curve. For an even number of Yoyo
      // loops the last pass runs backward and ends at 0, as in Finish.
      s->apply(backward ? 0.f : 1.f);
      s->finished = true;
      s->completed = true;
      if (s->onComplete) {
        auto callback = s->onComplete;
        World::SafeCall(nullptr, "tween completion", callback);
      }
      continue;
    }
    float k = EaseValue(s->ease, static_cast<float>(std::fmax(0.0, std::fmin(1.0, t))));
    // The way back turns over the eased factor, not the time: OutQuad at t = 0.25 gives 0.4375
    // going out and 0.5625 coming back.
    s->apply(backward ? 1 - k : k);
  }
  updating_ = false;
  // Finished tweens leave only after the walk, so its indices stay valid; then the waiting ones
  // join.
  std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& s) { return s->finished; });
  for (auto& s : incoming_) tweens_.push_back(std::move(s));
  incoming_.clear();
}

int TweenSystem::Kill(const Object* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  auto matches = [&](const TweenState& s) {
    return !s.finished && (s.target.get() == target || s.targetObject.get() == target);
  };
  // Copies: a completion may start or kill tweens.
  auto all = tweens_;
  // Tweens started during the running Update are killed too.
  all.insert(all.end(), incoming_.begin(), incoming_.end());
  for (auto& s : all) {
    // Tested right before each Finish, so a tween already ended by an earlier completion is
    // neither finished again nor counted.
    if (matches(*s)) {
      s->Finish(complete);
      ++n;
    }
  }
  return n;
}

bool TweenSystem::IsTweening(const Object* target) const {
  for (const auto* list : {&tweens_, &incoming_}) {
    for (auto& s : *list) {
      if (!s->finished && !s->TargetsDead() && (s->target.get() == target || s->targetObject.get() == target))
        return true;
    }
  }
  return false;
}

// Tweens still in their delay count as active.
int TweenSystem::ActiveCount() const {
  int n = 0;
  for (const auto* list : {&tweens_, &incoming_}) {
    for (auto& s : *list) {
      if (!s->finished && !s->TargetsDead()) ++n;
    }
  }
  return n;
}

// ---------------------------------------------------------------- makers

namespace tween {

Tween AnchorPos(RectTransform* rect, Vector2 to, float duration) {
  return Make(
      rect, "anchoredPosition", to, duration, [](Object* o) { return static_cast<RectTransform*>(o)->anchoredPosition; },
      [](Object* o, Vector2 v) { static_cast<RectTransform*>(o)->anchoredPosition = v; });
}

// Writes x alone, so it can run beside an AnchorPosY tween on the same rect.
Tween AnchorPosX(RectTransform* rect, float to, float duration) {
  return Make(
      rect, "anchoredPosition", to, duration, [](Object* o) { return static_cast<RectTransform*>(o)->anchoredPosition.x; },
      [](Object* o, float v) { static_cast<RectTransform*>(o)->anchoredPosition.x = v; });
}

Tween AnchorPosY(RectTransform* rect, float to, float duration) {
  return Make(
      rect, "anchoredPosition", to, duration, [](Object* o) { return static_cast<RectTransform*>(o)->anchoredPosition.y; },
      [](Object* o, float v) { static_cast<RectTransform*>(o)->anchoredPosition.y = v; });
}

Tween SizeDelta(RectTransform* rect, Vector2 to, float duration) {
  return Make(
      rect, "sizeDelta", to, duration, [](Object* o) { return static_cast<RectTransform*>(o)->sizeDelta; },
      [](Object* o, Vector2 v) { static_cast<RectTransform*>(o)->sizeDelta = v; });
}

Tween SizeDeltaX(RectTransform* rect, float to, float duration) {
  return Make(
      rect, "sizeDelta", to, duration, [](Object* o) { return static_cast<RectTransform*>(o)->sizeDelta.x; },
      [](Object* o, float v) { static_cast<RectTransform*>(o)->sizeDelta.x = v; });
}

Tween SizeDeltaY(RectTransform* rect, float to, float duration) {
  return Make(
      rect, "sizeDelta", to, duration, [](Object* o) { return static_cast<RectTransform*>(o)->sizeDelta.y; },
      [](Object* o, float v) { static_cast<RectTransform*>(o)->sizeDelta.y = v; });
}

Tween Fade(CanvasGroup* group, float to, float duration) {
  return Make(
      group, "canvas group alpha", to, duration, [](Object* o) { return static_cast<CanvasGroup*>(o)->alpha; },
      [](Object* o, float v) { static_cast<CanvasGroup*>(o)->alpha = v; });
}

Tween Fade(Graphic* graphic, float to, float duration) {
  return Make(
      graphic, "colour alpha", to, duration, [](Object* o) { return static_cast<Graphic*>(o)->color.a; },
      [](Object* o, float v) { static_cast<Graphic*>(o)->color.a = v; });
}

// Writes all four channels, so together with a Fade on the same graphic the one later in the list
// decides the alpha each frame.
Tween ColorTo(Graphic* graphic, Color to, float duration) {
  Vector4 end{to.r, to.g, to.b, to.a};
  return Make(
      graphic, "colour", end, duration,
      [](Object* o) {
        Color c = static_cast<Graphic*>(o)->color;
        return Vector4(c.r, c.g, c.b, c.a);
      },
      [](Object* o, Vector4 v) { static_cast<Graphic*>(o)->color = {v.x, v.y, v.z, v.w}; });
}

Tween Scale(Transform* transform, Vector3 to, float duration) {
  return Make(
      transform, "local scale", to, duration, [](Object* o) { return static_cast<Transform*>(o)->localScale; },
      [](Object* o, Vector3 v) { static_cast<Transform*>(o)->localScale = v; });
}

Tween Scale(Transform* transform, float to, float duration) { return Scale(transform, Vector3(to), duration); }

Tween LocalMove(Transform* transform, Vector3 to, float duration) {
  return Make(
      transform, "local position", to, duration, [](Object* o) { return static_cast<Transform*>(o)->localPosition; },
      [](Object* o, Vector3 v) { static_cast<Transform*>(o)->localPosition = v; });
}

// The target is optional and serves only for Kill and for ending the tween when it dies. Without
// one, whatever get and set touch must outlive the tween, unless DieWith names an owner.
Tween To(Object* target, std::function<float()> get, std::function<void(float)> set, float to, float duration) {
  if (!get || !set) return Missing("a value");
  auto s = NewState(target, duration);
  auto from = std::make_shared<float>(0);
  s->capture = [from, get] { *from = get(); };
  s->apply = [from, set, to](float k) { set(Mix(*from, to, k)); };
  return Start(std::move(s));
}

// A zero-length tween whose delay is the wait. The callback runs from an Update, even with delay
// 0, or at once when the tween is killed with complete set.
Tween DelayedCall(float delay, std::function<void()> callback, const Object* owner) {
  auto s = NewState(nullptr, 0);
  // Update calls apply without testing it, so it cannot be left empty.
  s->apply = [](float) {};
  Tween t = Start(std::move(s));
  t.SetDelay(delay).OnComplete(std::move(callback)).DieWith(owner);
  return t;
}

// Matches the target or its GameObject but not a DieWith owner, so a DelayedCall can only be
// cancelled through its handle.
int Kill(const Object* target, bool complete) { return Tweens().Kill(target, complete); }
bool IsTweening(const Object* target) { return Tweens().IsTweening(target); }
int ActiveCount() { return Tweens().ActiveCount(); }

}  // namespace tween
}  // namespace engine
