/*
 * Turns anchors, pivot, anchored position and size delta into rectangles. A query climbs the
 * parent rectangles to the root, places that, then composes each child's placement on the way back
 * down to the widget asked for. Results are not stored here, so a changed field shows in the next
 * query, and each query pays for the climb again.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiKinds.h"

namespace engine {

ENGINE_COMPONENT(engine::RectTransform) {
  FIELD(anchorMin);
  FIELD(anchorMax);
  FIELD(pivot);
  FIELD(anchoredPosition);
  FIELD(sizeDelta);
}

Rect Rect::Intersect(const Rect& o) const {
  Vector2 lo = glm::max(min(), o.min());
  Vector2 hi = glm::min(max(), o.max());
  // Disjoint rectangles give hi below lo; raising it yields an empty rectangle instead of a
  // negative size. Spans 0..10 and 20..30 give lo 20 and hi 10, so the width becomes 0.
  hi = glm::max(hi, lo);
  return MinMax(lo, hi);
}

Vector2 Affine2::Inverse(Vector2 p) const {
  Vector2 s = scale;
  // A widget scaled to zero has no inverse; the tiny scale keeps the result finite.
  if (s.x == 0) s.x = 1e-6f;
  if (s.y == 0) s.y = 1e-6f;
  return (p - offset) / s;
}

Rect Affine2::Apply(const Rect& r) const {
  Vector2 a = Apply(r.min()), b = Apply(r.max());
  // A negative scale swaps the corners (scale -1 maps 0..10 to 0..-10), so they are sorted again.
  return Rect::MinMax(glm::min(a, b), glm::max(a, b));
}

RectTransform* EnsureRectTransform(GameObject* object) {
  if (!object) return nullptr;
  if (auto* r = object->GetComponent<RectTransform>()) return r;
  return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform()->parent();
  return p ? RectOf(p->gameObject()) : nullptr;
}

Canvas* RectTransform::canvas() const {
  for (GameObject* o = gameObject(); o; o = o->parentObject()) {
    if (auto* c = o->GetComponent<Canvas>(); c && c->isSortingCanvas()) return c;
  }
  return nullptr;
}

bool RectTransform::IsCanvasRoot() const {
  auto* c = static_cast<Canvas*>(FindUi(gameObject(), kUiCanvas));
  return c && c->isRootCanvas();
}

Vector3 RectTransform::localScale() const { return transform()->localScale; }
void RectTransform::SetLocalScale(const Vector3& scale) { transform()->localScale = scale; }

RectTransform::Placement RectTransform::RootPlacement() const {
  Placement p;
  Vector2 size = sizeDelta;
  auto* c = static_cast<Canvas*>(FindUi(gameObject(), kUiCanvas));
  if (c && c->isRootCanvas()) {
    if (c->renderMode != CanvasRenderMode::WorldSpace) {
      // The canvas dictates its size here; sizeDelta counts only for world-space canvases and
      // parentless widgets.
      size = c->size();
      p.screenScale = c->scaleFactor();
    }
    p.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    // rect.min() is -pivot * size, so this offset puts the lower-left corner at the canvas origin
    // whatever the pivot.
    p.canvasFromLocal = {-p.rect.min(), {1, 1}};
    return p;
  }
  Vector3 s3 = transform()->localScale;
  p.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  p.canvasFromLocal = {anchoredPosition, {s3.x, s3.y}};
  return p;
}

RectTransform::Placement RectTransform::ChildPlacement(const Placement& parent) const {
  Placement p;
  p.screenScale = parent.screenScale;
  const Rect& pr = parent.rect;
  // Anchors 0 and 1 in a parent 400 wide with sizeDelta -20 give a width of 380. With equal
  // anchors the first term vanishes and sizeDelta is the size.
  Vector2 size = (anchorMax - anchorMin) * pr.size() + sizeDelta;
  p.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  Vector2 amin = pr.min() + anchorMin * pr.size();
  Vector2 amax = pr.min() + anchorMax * pr.size();
  Vector2 pivotPos = amin + (amax - amin) * pivot + anchoredPosition;
  Vector3 s3 = transform()->localScale;
  p.canvasFromLocal = {parent.canvasFromLocal.Apply(pivotPos), parent.canvasFromLocal.scale * Vector2(s3.x, s3.y)};
  return p;
}

RectTransform::Placement RectTransform::Resolve() const {
  constexpr int kMaxDepth = 128;
  const RectTransform* chain[kMaxDepth];
  int n = 0;
  for (const RectTransform* r = this; r && n < kMaxDepth; r = r->parentRect()) {
    chain[n++] = r;
    // A root canvas ends the climb even when it has a parent rectangle of its own.
    if (r->IsCanvasRoot()) break;
  }
  // The last entry is the topmost; if the depth limit cut the climb short, that ancestor is placed
  // as if it were the root.
  Placement p = chain[n - 1]->RootPlacement();
  for (int i = n - 2; i >= 0; --i) p = chain[i]->ChildPlacement(p);
  return p;
}

Rect RectTransform::rect() const {
  if (IsCanvasRoot() || !parentRect()) return RootPlacement().rect;
  Vector2 size = (anchorMax - anchorMin) * parentRect()->rect().size() + sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2 RectTransform::CanvasFromLocal() const { return Resolve().canvasFromLocal; }
Affine2 RectTransform::ScreenFromLocal() const { return Resolve().ScreenFromLocal(); }
Rect RectTransform::WorldRect() const {
  Placement p = Resolve();
  return p.canvasFromLocal.Apply(p.rect);
}
Rect RectTransform::ScreenRect() const { return Resolve().ScreenRect(); }
Vector2 RectTransform::ScreenToLocal(Vector2 screen) const { return ScreenFromLocal().Inverse(screen); }

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (axis < 0 || axis > 1) return;
  float parentSize = 0;
  if (RectTransform* p = parentRect()) parentSize = p->rect().size()[axis];
  // Solves the size formula for sizeDelta: a size of 300 with anchors 0 and 1 in a parent 400 wide
  // needs -100.
  sizeDelta[axis] = size - parentSize * (anchorMax[axis] - anchorMin[axis]);
}

}  // namespace engine
