#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"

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
  hi = glm::max(hi, lo);
  return MinMax(lo, hi);
}

Vector2 Affine2::Inverse(Vector2 p) const {
  Vector2 s = scale;
  if (s.x == 0) s.x = 1e-6f;
  if (s.y == 0) s.y = 1e-6f;
  return (p - offset) / s;
}

Rect Affine2::Apply(const Rect& r) const {
  Vector2 a = Apply(r.min()), b = Apply(r.max());
  return Rect::MinMax(glm::min(a, b), glm::max(a, b));
}

RectTransform* EnsureRectTransform(GameObject* object) {
  if (!object) return nullptr;
  if (auto* r = object->GetComponent<RectTransform>()) return r;
  return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform()->parent();
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::canvas() const {
  for (GameObject* o = gameObject(); o; o = o->parentObject()) {
    if (auto* c = o->GetComponent<Canvas>(); c && c->isSortingCanvas()) return c;
  }
  return nullptr;
}

bool RectTransform::IsCanvasRoot() const {
  auto* c = gameObject()->GetComponent<Canvas>();
  return c && c->isRootCanvas();
}

Vector3 RectTransform::localScale() const { return transform()->localScale; }
void RectTransform::SetLocalScale(const Vector3& scale) { transform()->localScale = scale; }

Rect RectTransform::rect() const {
  Vector2 size;
  if (IsCanvasRoot()) {
    auto* c = gameObject()->GetComponent<Canvas>();
    size = c->renderMode == CanvasRenderMode::WorldSpace ? sizeDelta : c->size();
  } else if (RectTransform* p = parentRect()) {
    size = (anchorMax - anchorMin) * p->rect().size() + sizeDelta;
  } else {
    size = sizeDelta;
  }
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2 RectTransform::CanvasFromLocal() const {
  Vector3 s3 = transform()->localScale;
  Vector2 scale{s3.x, s3.y};
  if (IsCanvasRoot()) {
    Rect r = rect();
    return {-r.min(), {1, 1}};
  }
  RectTransform* p = parentRect();
  if (!p) return {anchoredPosition, scale};
  Affine2 pa = p->CanvasFromLocal();
  Rect pr = p->rect();
  Vector2 amin = pr.min() + anchorMin * pr.size();
  Vector2 amax = pr.min() + anchorMax * pr.size();
  Vector2 pivotPos = amin + (amax - amin) * pivot + anchoredPosition;
  return {pa.Apply(pivotPos), pa.scale * scale};
}

Affine2 RectTransform::ScreenFromLocal() const {
  Affine2 a = CanvasFromLocal();
  Canvas* c = canvas();
  float sf = c && c->renderMode == CanvasRenderMode::ScreenSpaceOverlay ? c->scaleFactor() : 1.f;
  return {a.offset * sf, a.scale * sf};
}

Rect RectTransform::WorldRect() const { return CanvasFromLocal().Apply(rect()); }
Rect RectTransform::ScreenRect() const { return ScreenFromLocal().Apply(rect()); }
Vector2 RectTransform::ScreenToLocal(Vector2 screen) const { return ScreenFromLocal().Inverse(screen); }

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (axis < 0 || axis > 1) return;
  float parentSize = 0;
  if (RectTransform* p = parentRect()) parentSize = p->rect().size()[axis];
  sizeDelta[axis] = size - parentSize * (anchorMax[axis] - anchorMin[axis]);
}

}  // namespace engine
