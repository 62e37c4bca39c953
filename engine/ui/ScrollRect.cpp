/*
 * Scrolls by changing the content's anchoredPosition. Drag and wheel input becomes a canvas-unit
 * delta that passes through MoveContent, while LateUpdate springs the content back or lets it
 * glide once the drag has ended. BoundsOffset compares the content with the view in canvas units
 * and returns the correction in the units of the content's parent, ready to add to
 * anchoredPosition. Each of these paths finishes in Notify, which reports the normalised position
 * when it has changed.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_COMPONENT(engine::ScrollRect) {
  FIELD(content);
  FIELD(viewport);
  FIELD(horizontal);
  FIELD(vertical);
  FIELD(movementType);
  FIELD(elasticity);
  FIELD(inertia);
  FIELD(decelerationRate);
  FIELD(scrollSensitivity);
  FIELD(onValueChanged);
}

ENGINE_COMPONENT(engine::RectMask2D) {}

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

Vector2 ScrollRect::ParentScale() const {
  RectTransform* c = content.get();
  RectTransform* p = c ? c->parentRect() : nullptr;
  Vector2 s = p ? p->CanvasFromLocal().scale : Vector2(1, 1);
  // Callers divide by this scale, so a zero is replaced by 1.
  if (s.x == 0) s.x = 1;
  if (s.y == 0) s.y = 1;
  return s;
}

Vector2 ScrollRect::BoundsOffset() const {
  RectTransform* c = content.get();
  RectTransform* v = View();
  if (!c || !v) return {0, 0};
  Rect cr = c->WorldRect(), vr = v->WorldRect();
  Vector2 offset{0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    float cmin = cr.min()[axis], cmax = cr.max()[axis];
    float vmin = vr.min()[axis], vmax = vr.max()[axis];
    float csize = cmax - cmin, vsize = vmax - vmin;
    if (csize < vsize) {
      // Smaller than the view: kept where its pivot puts it.
      float p = c->pivot[axis];
      // A view spanning 0..100 and content 40 wide with pivot 1 give wantMin 60, flush with the
      // far edge; pivot 0 gives 0.
      float wantMin = vmin + (vsize - csize) * p;
      offset[axis] = wantMin - cmin;
    } else if (cmin > vmin) {
      // Content at 20..320 in a view of 0..100 leaves a gap at the low end, so the offset is -20.
      // Content at least as large as the view can leave a gap at one end only.
      offset[axis] = vmin - cmin;
    } else if (cmax < vmax) {
      offset[axis] = vmax - cmax;
    }
  }
  return offset / ParentScale();
}

void ScrollRect::MoveContent(Vector2 canvasDelta) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 d = canvasDelta / ParentScale();
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  c->anchoredPosition += d;
  // Measured after the move, so the correction covers whatever the delta overshot.
  if (movementType == ScrollMovementType::Clamped) c->anchoredPosition += BoundsOffset();
}

// Stops a glide as soon as a drag becomes possible, before one has begun.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {0, 0}; }

void ScrollRect::OnBeginDrag(PointerEventData&) {
  dragging_ = true;
  velocity_ = {0, 0};
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !content) return;
  Canvas* canvas = GetComponent<RectTransform>() ? GetComponent<RectTransform>()->canvas() : nullptr;
  float sf = canvas ? canvas->scaleFactor() : 1.f;
  // scaleFactor is screen pixels per canvas unit: 30 pixels at factor 2 move the content by 15.
  Vector2 delta = data.delta / sf;
  if (movementType == ScrollMovementType::Elastic) {
    // Past the edge the content follows the finger at half speed.
    Vector2 out = BoundsOffset();
    for (int axis = 0; axis < 2; ++axis) {
      // out points back towards the bounds, so a delta of opposite sign leads further away. With
      // out -20, a delta of +10 is halved to 5 while -10 stays whole.
      if (out[axis] != 0 && (delta[axis] > 0) == (out[axis] < 0)) delta[axis] *= 0.5f;
    }
  }
  MoveContent(delta);
  float dt = Time::unscaledDeltaTime();
  // The last drag step sets the speed of the glide after release; a zero dt keeps the earlier
  // velocity.
  if (dt > 0) velocity_ = delta / dt;
  Notify();
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& data) {
  Vector2 d = data.scrollDelta * scrollSensitivity * 20.f;
  if (vertical && !horizontal) {
    // A view with one scrolling axis takes the stronger wheel component: (5, 2) scrolls a vertical
    // view by 5.
    if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
    d.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
    d.y = 0;
  }
  // Wheel up shows what is above: the content moves down.
  MoveContent({d.x, -d.y});
  // The wheel does not stretch elastic content past the edge; it is put back at once.
  if (movementType != ScrollMovementType::Unrestricted && content) content->anchoredPosition += BoundsOffset();
  Notify();
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  float dt = Time::unscaledDeltaTime();
  if (!dragging_ && dt > 0) {
    Vector2 offset = movementType == ScrollMovementType::Unrestricted ? Vector2(0, 0) : BoundsOffset();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == ScrollMovementType::Elastic && offset[axis] != 0) {
        // Spring back to the edge.
        float k = elasticity > 0 ? std::min(1.f, dt / elasticity) : 1.f;
        c->anchoredPosition[axis] += offset[axis] * k;
        // Once less than half a unit would remain, the rest is added too; otherwise the spring
        // would only creep towards the edge.
        if (std::fabs(offset[axis] * (1 - k)) < 0.5f) c->anchoredPosition[axis] += offset[axis] * (1 - k);
        velocity_[axis] = 0;
      } else if (inertia && velocity_[axis] != 0) {
        // Raising to the power dt makes the decay independent of frame rate: two steps of half a
        // second keep as much speed as one of a second.
        velocity_[axis] *= std::pow(decelerationRate, dt);
        if (std::fabs(velocity_[axis]) < 1) velocity_[axis] = 0;
        Vector2 d{0, 0};
        d[axis] = velocity_[axis] * dt;
        MoveContent(d);
      } else {
        velocity_[axis] = 0;
      }
    }
    if (movementType == ScrollMovementType::Clamped) c->anchoredPosition += BoundsOffset();
  }
  // Runs during drags too, and also reports content that something else has moved or resized.
  Notify();
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  RectTransform* v = View();
  if (!c || !v) return {0, 0};
  Rect cr = c->WorldRect(), vr = v->WorldRect();
  Vector2 n;
  for (int axis = 0; axis < 2; ++axis) {
    float span = cr.size()[axis] - vr.size()[axis];
    // Content that fits leaves no span to divide by, so the result is just 0 or 1.
    if (span <= 0) n[axis] = vr.min()[axis] > cr.min()[axis] ? 1.f : 0.f;
    else n[axis] = (vr.min()[axis] - cr.min()[axis]) / span;
  }
  return n;
}

void ScrollRect::SetNormalizedPosition(Vector2 n) {
  RectTransform* c = content.get();
  RectTransform* v = View();
  if (!c || !v) return;
  Rect cr = c->WorldRect(), vr = v->WorldRect();
  Vector2 move{0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    float span = cr.size()[axis] - vr.size()[axis];
    if (span <= 0) continue;
    // NaN would slip through the clamping and spoil the position, so it counts as 0.
    float t = std::isnan(n[axis]) ? 0.f : std::fmin(std::fmax(n[axis], 0.f), 1.f);
    float wantMin = vr.min()[axis] - t * span;
    move[axis] = wantMin - cr.min()[axis];
  }
  // Bypasses MoveContent, so the horizontal and vertical switches do not restrict a position set
  // from code.
  c->anchoredPosition += move / ParentScale();
  velocity_ = {0, 0};
  Notify();
}

void ScrollRect::SetHorizontalNormalizedPosition(float n) { SetNormalizedPosition({n, normalizedPosition().y}); }
void ScrollRect::SetVerticalNormalizedPosition(float n) { SetNormalizedPosition({normalizedPosition().x, n}); }

void ScrollRect::Notify() {
  Vector2 n = normalizedPosition();
  if (n == lastNotified_) return;
  // Stored before the call, so a listener that scrolls again and re-enters here does not get the
  // same value twice.
  lastNotified_ = n;
  onValueChanged.Invoke(n);
}

}  // namespace engine
