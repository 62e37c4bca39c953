#pragma once
// Automatic layout: vertical, horizontal and grid groups place (and may size)
// their active children; a content size fitter sizes its own rectangle to its
// layout; a layout element overrides a child's sizes or takes it out of the
// layout. The interface system lays out every layout once per frame after
// LateUpdate; LayoutRebuilder::ForceRebuildLayoutImmediate does it at once.
// Children of a group are placed by the group: a group anchors them at its
// top-left corner.

#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RectTransform;

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

template <>
struct FieldIO<RectOffset> {
  // [left, right, top, bottom] or {"left":..., ...}
  static void Read(const Json& j, RectOffset& r, LoadContext& ctx);
};

class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  // Negative: not set (the widget's own value counts).
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // Sizes of this group's layout on an axis (0 = x, 1 = y), valid after CalculateLayoutInput.
  float totalMin(int axis) const { return totalMin_[axis]; }
  float totalPreferred(int axis) const { return totalPreferred_[axis]; }
  float totalFlexible(int axis) const { return totalFlexible_[axis]; }

  virtual void CalculateLayoutInput(int axis) = 0;
  virtual void SetLayout(int axis) = 0;

 protected:
  RectTransform* Rect() const;
  std::vector<RectTransform*> Children() const;  // active, not ignoring layout
  void SetTotals(int axis, float min, float preferred, float flexible);
  float StartOffset(int axis, float requiredWithoutPadding) const;
  float AlignmentOnAxis(int axis) const;
  // Anchors the child at the group's top-left corner and places it on the axis.
  static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, bool setSize);

  float totalMin_[2] = {0, 0}, totalPreferred_[2] = {0, 0}, totalFlexible_[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool reverseArrangement = false;

 protected:
  void Calc(int axis, bool isVertical);
  void Set(int axis, bool isVertical);
  void ChildSizes(RectTransform* child, int axis, bool control, bool expand, float& min, float& pref,
                  float& flex) const;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis) override { Calc(axis, true); }
  void SetLayout(int axis) override { Set(axis, true); }
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis) override { Calc(axis, false); }
  void SetLayout(int axis) override { Set(axis, false); }
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal = 0, Vertical = 1 };
enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

class GridLayoutGroup : public LayoutGroup {
 public:
  Vector2 cellSize{100, 100};
  Vector2 spacing{0, 0};
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis) override;
};

enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

class ContentSizeFitter : public Component {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
};

// The sizes a widget brings to a layout on an axis: a layout element's values
// where set, else its layout group's totals, else its graphic's preferred size.
struct LayoutUtility {
  static float GetMinSize(RectTransform* rect, int axis);
  static float GetPreferredSize(RectTransform* rect, int axis);
  static float GetFlexibleSize(RectTransform* rect, int axis);
};

class LayoutRebuilder {
 public:
  // Lays out the rectangle's subtree now: sizes bottom-up, then placement top-down,
  // widths before heights.
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // Whether the object drives a layout (a group or a fitter).
  static bool IsLayoutController(const GameObject* object);
};

}  // namespace engine
