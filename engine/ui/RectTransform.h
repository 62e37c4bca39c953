#pragma once
// The rectangle of a widget: anchors in the parent's rectangle, a pivot, an
// anchored position and a size delta, in canvas units. It sits beside the
// object's Transform and follows its hierarchy; the Transform's local scale is
// the widget's scale (about its pivot). Rotation and the Transform's position
// play no part in the interface.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included; a rectangle of negative size contains nothing.
  bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  static Rect MinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
  Rect Intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// point_outer = offset + scale * point_inner, per axis.
struct Affine2 {
  Vector2 offset{0, 0};
  Vector2 scale{1, 1};
  Vector2 Apply(Vector2 p) const { return offset + scale * p; }
  Vector2 Inverse(Vector2 p) const;
  Rect Apply(const Rect& r) const;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};

  // The rectangle in its own space (origin at the pivot, before scale).
  Rect rect() const;
  // In canvas units of the root canvas (origin bottom-left, y up), scale included.
  Rect WorldRect() const;
  // In screen pixels (origin bottom-left, y up).
  Rect ScreenRect() const;
  Vector2 ScreenCenter() const { return ScreenRect().center(); }
  // From this rectangle's own space to canvas units, and to screen pixels.
  Affine2 CanvasFromLocal() const;
  Affine2 ScreenFromLocal() const;
  // A screen point in this rectangle's own space.
  Vector2 ScreenToLocal(Vector2 screen) const;
  bool ContainsScreenPoint(Vector2 screen) const { return rect().Contains(ScreenToLocal(screen)); }

  Vector3 localScale() const;
  void SetLocalScale(const Vector3& scale);

  RectTransform* parentRect() const;
  // The canvas this widget is drawn on (the nearest root or sorting canvas), or null.
  Canvas* canvas() const;

  // Keeps the anchors and changes sizeDelta so that the size on the axis (0 = x,
  // 1 = y) becomes size.
  void SetSizeWithCurrentAnchors(int axis, float size);
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Anchors and pivot at one point of the parent, sized and placed there.
  void Place(Vector2 anchor, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = anchor;
    anchoredPosition = position;
    sizeDelta = size;
  }

  // Placement in one pass: the rectangle and its mapping to canvas units, and
  // screen pixels per canvas unit. A parent's placement gives its child's.
  struct Placement {
    Rect rect;
    Affine2 canvasFromLocal;
    float screenScale = 1;
    Affine2 ScreenFromLocal() const {
      return {canvasFromLocal.offset * screenScale, canvasFromLocal.scale * screenScale};
    }
    Rect ScreenRect() const { return ScreenFromLocal().Apply(rect); }
  };
  Placement Resolve() const;
  // As the top of a tree: a root canvas, or a widget with no parent rectangle.
  Placement RootPlacement() const;
  Placement ChildPlacement(const Placement& parent) const;
  bool IsCanvasRoot() const;
};

// The widget's rectangle, added when the object has none yet.
RectTransform* EnsureRectTransform(GameObject* object);

}  // namespace engine
