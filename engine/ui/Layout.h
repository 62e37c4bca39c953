#pragma once
// Automatic layout: vertical, horizontal and grid groups place (and may size)
// their active children; a content size fitter sizes its own rectangle to its
// layout; a layout element overrides a child's sizes or takes it out of the
// layout. The interface system lays out every layout once per frame after
// LateUpdate; LayoutRebuilder::ForceRebuildLayoutImmediate does it at once.
// Children of a group are placed by the group: a group anchors them at its
// top-left corner.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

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

class LayoutGroup;
class ContentSizeFitter;

// A widget as one layout pass sees it; collected once per rebuild so the
// passes do not look components up again.
struct LayoutNode {
  GameObject* object = nullptr;
  RectTransform* rect = nullptr;
  LayoutGroup* group = nullptr;
  LayoutElement* element = nullptr;
  ContentSizeFitter* fitter = nullptr;
  std::vector<Graphic*> graphics;
  std::vector<LayoutNode*> children;  // active children with a rectangle
  std::vector<LayoutNode*> laidOut;   // those of them that take part in a layout
  Rect current;                       // its rectangle as the pass left it

  float MinSize(int axis) const;
  float PreferredSize(int axis) const;
  float FlexibleSize(int axis) const;
};

class LayoutGroup : public Component {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // Sizes of this group's layout on an axis (0 = x, 1 = y), valid after CalculateLayoutInput.
  float totalMin(int axis) const { return totalMin_[axis]; }
  float totalPreferred(int axis) const { return totalPreferred_[axis]; }
  float totalFlexible(int axis) const { return totalFlexible_[axis]; }

  virtual void CalculateLayoutInput(int axis, const LayoutNode& self) = 0;
  virtual void SetLayout(int axis, const LayoutNode& self) = 0;
  // Adds every setting the two calls above read (a new field belongs here too).
  virtual void AddLayoutInputs(LayoutHash& hash) const;

 protected:
  void SetTotals(int axis, float min, float preferred, float flexible);
  float StartOffset(int axis, float requiredWithoutPadding, const LayoutNode& self) const;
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

  void AddLayoutInputs(LayoutHash& hash) const override;

 protected:
  void Calc(int axis, bool isVertical, const LayoutNode& self);
  void Set(int axis, bool isVertical, const LayoutNode& self);
  static void ChildSizes(const LayoutNode& child, int axis, bool control, bool expand, float& min, float& pref,
                         float& flex);
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis, const LayoutNode& self) override { Calc(axis, true, self); }
  void SetLayout(int axis, const LayoutNode& self) override { Set(axis, true, self); }
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis, const LayoutNode& self) override { Calc(axis, false, self); }
  void SetLayout(int axis, const LayoutNode& self) override { Set(axis, false, self); }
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

  void CalculateLayoutInput(int axis, const LayoutNode& self) override;
  void SetLayout(int axis, const LayoutNode& self) override;
  void AddLayoutInputs(LayoutHash& hash) const override;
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
  // The rectangle a layout pass of the object takes as its own: its first
  // enabled RectTransform, or null.
  static RectTransform* LayoutRect(const GameObject* object);
  // A hash of everything ForceRebuildLayoutImmediate(rect) reads: equal
  // before and after a change means the change left that layout alone.
  static std::uint64_t Fingerprint(RectTransform* rect);
};

}  // namespace engine
