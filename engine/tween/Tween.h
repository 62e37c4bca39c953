#pragma once
// Tweens: a property of a target moves from its value at the start to an end
// value over a duration, along an ease, after an optional delay. The value at
// the start is read when the delay is over. The tween system of the world
// advances every tween once per frame (after Update and routines) by the
// frame's scaled time, or its real time after SetUpdate(true); the last step
// sets the end value exactly and then runs OnComplete.
//
// A tween dies without completing when its target (or the object given to
// DieWith) is destroyed, or when it is killed. Kill(target) ends every tween of
// a target (a GameObject also ends those of its components and transform).
//
//   tween::AnchorPos(rect, {0, -40}, 0.3f).SetEase(Ease::OutBack).OnComplete([...] { ... });
//   tween::Kill(circle->gameObject());

#include <functional>
#include <memory>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "engine/tween/Ease.h"

namespace engine {

class RectTransform;
class CanvasGroup;
class Graphic;
class Transform;

enum class LoopType { Restart = 0, Yoyo = 1 };

struct TweenState;

class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenState> state) : state_(std::move(state)) {}

  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);  // OutQuad when not set
  // true: advance by real time (not slowed or stopped by the time scale).
  Tween& SetUpdate(bool unscaledTime);
  // Runs after the end value is set; not when the tween is killed or dies with its target.
  Tween& OnComplete(std::function<void()> callback);
  // Plays the tween this many times (-1: for ever); Yoyo goes back and forth.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The tween also dies when this object is destroyed (the owner of its callback).
  Tween& DieWith(const Object* owner);

  // Ends the tween; with complete, its end value is set and OnComplete runs first.
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  // Not yet completed, killed or dead.
  bool IsActive() const;
  bool IsComplete() const;
  float Elapsed() const;   // seconds since it was created, delay included
  float Duration() const;  // of one loop, delay excluded
  explicit operator bool() const { return IsActive(); }

 private:
  std::shared_ptr<TweenState> state_;
};

namespace tween {

Tween AnchorPos(RectTransform* rect, Vector2 to, float duration);
Tween AnchorPosX(RectTransform* rect, float to, float duration);
Tween AnchorPosY(RectTransform* rect, float to, float duration);
Tween SizeDelta(RectTransform* rect, Vector2 to, float duration);
Tween SizeDeltaX(RectTransform* rect, float to, float duration);  // width only
Tween SizeDeltaY(RectTransform* rect, float to, float duration);  // height only
Tween Fade(CanvasGroup* group, float to, float duration);         // alpha
Tween Fade(Graphic* graphic, float to, float duration);           // colour alpha (images, texts)
Tween ColorTo(Graphic* graphic, Color to, float duration);
Tween Scale(Transform* transform, Vector3 to, float duration);    // local scale
Tween Scale(Transform* transform, float to, float duration);      // uniform local scale
Tween LocalMove(Transform* transform, Vector3 to, float duration);
// Any float: get reads the start value, set applies each step. Dies with target.
Tween To(Object* target, std::function<float()> get, std::function<void(float)> set, float to, float duration);
// Calls the callback after delay seconds (a tween of nothing; dies with owner).
Tween DelayedCall(float delay, std::function<void()> callback, const Object* owner = nullptr);

// Ends every tween of the target (see above); returns how many.
int Kill(const Object* target, bool complete = false);
bool IsTweening(const Object* target);
int ActiveCount();

}  // namespace tween

// Advances the tweens of its world.
class TweenSystem : public EngineSystem {
 public:
  void Update() override;
  void Add(std::shared_ptr<TweenState> state);
  int Kill(const Object* target, bool complete);
  bool IsTweening(const Object* target) const;
  int ActiveCount() const;

 private:
  std::vector<std::shared_ptr<TweenState>> tweens_;
  std::vector<std::shared_ptr<TweenState>> incoming_;
  bool updating_ = false;
};

}  // namespace engine
