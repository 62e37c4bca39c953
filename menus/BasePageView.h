#pragma once
// The menu's pages (main, workshop, season pass). A page is a set of anchored
// rectangles, each sliding between its shown and hidden anchored position;
// the page is open or closed only by where its tweens last went, so it keeps
// no state of its own. Tweens already running on a rectangle are not stopped
// by a new one.
//
//   page->SetInstant(false);   // every rectangle at its hidden place at once
//   page->Open();              // slides every rectangle in (after its delay)

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Reflection.h"
#include "engine/tween/Ease.h"

namespace engine {
class RectTransform;
}

// One rectangle of a page and how it moves.
struct AnchoredAnimation {
  engine::Ref<engine::RectTransform> rect;
  engine::Vector2 showedPosition{0, 0};
  engine::Vector2 hidedPosition{0, 0};
  float durationShow = 0;
  float durationHide = 0;
  float animationDelay = 0;  // before a show only
  engine::Ease animationEase = engine::Ease::OutQuad;
};

template <>
struct engine::FieldIO<AnchoredAnimation> {
  static void Read(const Json& j, AnchoredAnimation& a, LoadContext& ctx);
};

class BasePageView : public engine::Component {
 public:
  std::vector<AnchoredAnimation> animations;

  virtual void Open() = 0;
  virtual void Close() = 0;
  // Places every rectangle at once at its shown (true) or hidden position.
  void SetInstant(bool toShowPos);

 protected:
  // Starts one tween per entry, in order: to the shown position after the
  // entry's delay, or to the hidden position at once.
  void LaunchAllAnimations(bool inShowPos);
};

class MainMenuPage : public BasePageView {
 public:
  void Open() override { LaunchAllAnimations(true); }
  void Close() override { LaunchAllAnimations(false); }
};

class WorkshopPage : public BasePageView {
 public:
  void Open() override { LaunchAllAnimations(true); }
  void Close() override { LaunchAllAnimations(false); }
};

// Holds the season pass.
class VorlinPassPage : public BasePageView {
 public:
  void Open() override { LaunchAllAnimations(true); }
  void Close() override { LaunchAllAnimations(false); }
};
