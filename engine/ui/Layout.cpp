/*
 * Computes the sizes and positions of rectangles under layout groups and size fitters.
 * ForceRebuildLayoutImmediate builds a temporary tree of LayoutNode, then handles width completely
 * before height. For each axis, CalcInput goes from the leaves up and leaves minimum, preferred
 * and flexible totals in the groups, and SetLayout goes from the top down and writes the
 * rectangles from those totals. The order matters because the height of wrapped text and of a
 * flexible grid depends on the final width. Fingerprint hashes what this walk reads, so that a
 * change in it can be noticed without a rebuild.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace engine {

void FieldIO<RectOffset>::Read(const Json& j, RectOffset& r, LoadContext&) {
  if (j.is_array()) {
    // Missing or non-numeric entries read as 0, so [8, 8] gives left 8, right 8, top 0 and bottom
    // 0. Anything that is neither an array nor an object throws.
    auto at = [&](size_t i) { return i < j.size() && j[i].is_number() ? j[i].get<int>() : 0; };
    r = {at(0), at(1), at(2), at(3)};
  } else if (j.is_object()) {
    r = {j.value("left", 0), j.value("right", 0), j.value("top", 0), j.value("bottom", 0)};
  } else {
    throw std::invalid_argument("padding is [left, right, top, bottom] or an object");
  }
}

ENGINE_COMPONENT(engine::LayoutElement) {
  FIELD(ignoreLayout);
  FIELD(minWidth);
  FIELD(minHeight);
  FIELD(preferredWidth);
  FIELD(preferredHeight);
  FIELD(flexibleWidth);
  FIELD(flexibleHeight);
}

ENGINE_COMPONENT(engine::LayoutGroup) {
  FIELD(padding);
  FIELD(childAlignment);
}

ENGINE_COMPONENT(engine::HorizontalOrVerticalLayoutGroup) {
  BASE(engine::LayoutGroup);
  FIELD(spacing);
  FIELD(childForceExpandWidth);
  FIELD(childForceExpandHeight);
  FIELD(childControlWidth);
  FIELD(childControlHeight);
  FIELD(reverseArrangement);
}

ENGINE_COMPONENT(engine::VerticalLayoutGroup) { BASE(engine::HorizontalOrVerticalLayoutGroup); }
ENGINE_COMPONENT(engine::HorizontalLayoutGroup) { BASE(engine::HorizontalOrVerticalLayoutGroup); }

ENGINE_COMPONENT(engine::GridLayoutGroup) {
  BASE(engine::LayoutGroup);
  FIELD(cellSize);
  FIELD(spacing);
  FIELD(startCorner);
  FIELD(startAxis);
  FIELD(constraint);
  FIELD(constraintCount);
}

ENGINE_COMPONENT(engine::ContentSizeFitter) {
  FIELD(horizontalFit);
  FIELD(verticalFit);
}

// ---------------------------------------------------------------- sizes

namespace {

// The largest preferred size of the node's graphics (texts) on the axis.
float GraphicPreferred(const LayoutNode& n, int axis) {
  float best = 0;
  for (Graphic* g : n.graphics) {
    // Width is asked for without wrapping, height at the node's current width. That width is final
    // only once the horizontal pass has run, so the vertical one must come second.
    float maxWidth = axis == 1 ? n.current.width : 0;
    best = std::max(best, g->PreferredSize(maxWidth)[axis]);
  }
  return best;
}

// Collects the node of one object (its components, not its children).
void Fill(LayoutNode& n, GameObject* o) {
  n.object = o;
  for (auto& c : o->components()) {
    Component* comp = c.get();
    // A disabled or dying component counts as absent. HashNode skips by the same test, and the two
    // must stay alike or the fingerprint would describe a different layout.
    if (comp->IsDestroyRequested() || !comp->enabled()) continue;
    uint16_t kind = UiKindOf(comp);
    if (!kind) continue;
    // The first component of a kind wins, while graphics are all collected. The static_casts rely
    // on the kind bits, so a bit may be set only for a type that really derives from the class it
    // stands for.
    if ((kind & kUiRect) && !n.rect) n.rect = static_cast<RectTransform*>(comp);
    if (kind & kUiGraphic) n.graphics.push_back(static_cast<Graphic*>(comp));
    if ((kind & kUiLayoutGroup) && !n.group) n.group = static_cast<LayoutGroup*>(comp);
    if ((kind & kUiLayoutElement) && !n.element) n.element = static_cast<LayoutElement*>(comp);
    if ((kind & kUiFitter) && !n.fitter) n.fitter = static_cast<ContentSizeFitter*>(comp);
  }
}

}  // namespace

float LayoutNode::MinSize(int axis) const {
  if (element) {
    float v = axis == 0 ? element->minWidth : element->minHeight;
    // A negative value means the element leaves this size open and the group decides; 0 is a real
    // setting and hides the group's minimum.
    if (v >= 0) return v;
  }
  return group ? group->totalMin(axis) : 0;
}

float LayoutNode::PreferredSize(int axis) const {
  // The preferred size never falls below the minimum: preferredWidth 50 with minWidth 80 gives 80.
  // When the node has a group, its total is used and the node's own graphics are not asked.
  float min = MinSize(axis);
  if (element) {
    float v = axis == 0 ? element->preferredWidth : element->preferredHeight;
    if (v >= 0) return std::max(min, v);
  }
  return std::max(min, group ? group->totalPreferred(axis) : GraphicPreferred(*this, axis));
}

float LayoutNode::FlexibleSize(int axis) const {
  if (element) {
    float v = axis == 0 ? element->flexibleWidth : element->flexibleHeight;
    if (v >= 0) return v;
  }
  return group ? group->totalFlexible(axis) : 0;
}

namespace {
LayoutNode NodeOf(RectTransform* rect) {
  LayoutNode n;
  // Only this object is read, not its children. A group therefore answers with the totals its last
  // CalculateLayoutInput stored; nothing is recomputed here.
  Fill(n, rect->gameObject());
  n.current = rect->rect();
  return n;
}
}  // namespace

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) { return NodeOf(rect).MinSize(axis); }
float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) { return NodeOf(rect).PreferredSize(axis); }
float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) { return NodeOf(rect).FlexibleSize(axis); }

// ---------------------------------------------------------------- groups

void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
  totalMin_[axis] = min;
  // Raising preferred to at least min keeps the difference that Set divides by from going
  // negative.
  totalPreferred_[axis] = std::max(min, preferred);
  totalFlexible_[axis] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  // The nine alignments are numbered row by row, so the remainder is the column and the quotient
  // the row. Value 5 gives 2 * 0.5 = 1 across (right) and 1 * 0.5 = 0.5 down (middle).
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding, const LayoutNode& self) const {
  float required = requiredWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  float available = self.current.size()[axis];
  // With size 200, padding 10 on both sides and 100 required, the surplus is 80, and centring
  // starts at 10 + 40 = 50. A negative surplus is shared out the same way, so centred content that
  // is too large sticks out on both sides.
  float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, bool setSize) {
  // Both anchors go to the parent's top left corner. With equal anchors sizeDelta is the size
  // itself, and pos can be measured from the left or top edge.
  child->anchorMin = {0, 1};
  child->anchorMax = {0, 1};
  Vector3 s3 = child->localScale();
  float scale = axis == 0 ? s3.x : s3.y;
  if (setSize) child->sizeDelta[axis] = size;
  else size = child->sizeDelta[axis];
  if (axis == 0) child->anchoredPosition.x = pos + size * child->pivot.x * scale;
  else child->anchoredPosition.y = -pos - size * (1 - child->pivot.y) * scale;
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(const LayoutNode& child, int axis, bool control, bool expand,
                                                 float& min, float& pref, float& flex) {
  if (!control) {
    // A size the group does not control is taken as it stands, as both minimum and preferred, with
    // no share of spare space unless expand adds one.
    min = child.rect->sizeDelta[axis];
    pref = min;
    flex = 0;
  } else {
    min = child.MinSize(axis);
    pref = child.PreferredSize(axis);
    flex = child.FlexibleSize(axis);
  }
  // Force-expand gives every child a weight of at least 1; a larger flexible size keeps its larger
  // share.
  if (expand) flex = std::max(flex, 1.f);
}

namespace {
float AxisScale(const RectTransform* r, int axis) {
  Vector3 s3 = r->localScale();
  return axis == 0 ? s3.x : s3.y;
}
}  // namespace

void HorizontalOrVerticalLayoutGroup::Calc(int axis, bool isVertical, const LayoutNode& self) {
  float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
  // True when axis runs across the stacking direction: width in a vertical group, height in a
  // horizontal one. Sizes across are combined by maximum, sizes along are summed.
  bool alongOtherAxis = isVertical != (axis == 1);
  const auto& children = self.laidOut;
  for (size_t i = 0; i < children.size(); ++i) {
    float min, pref, flex;
    ChildSizes(*children[i], axis, control, expand, min, pref, flex);
    float scale = AxisScale(children[i]->rect, axis);
    // Scaled here so that the group reserves the space a child really covers; ChildSizes itself
    // returns unscaled values.
    min *= scale;
    pref *= scale;
    flex *= scale;
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPref = std::max(pref + combinedPadding, totalPref);
      totalFlex = std::max(flex, totalFlex);
    } else {
      // Spacing goes between children only. Minimums of 30 and 50 with spacing 10 and a combined
      // padding of 20 make 110 along the stack, but 70 across it.
      totalMin += min + (i > 0 ? spacing : 0);
      totalPref += std::max(min, pref) + (i > 0 ? spacing : 0);
      totalFlex += flex;
    }
  }
  SetTotals(axis, totalMin, totalPref, totalFlex);
}

void HorizontalOrVerticalLayoutGroup::Set(int axis, bool isVertical, const LayoutNode& self) {
  float size = self.current.size()[axis];
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignment = AlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical != (axis == 1);
  float innerSize = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  // A copy, so that reversing the arrangement leaves the node's own list in its order.
  std::vector<LayoutNode*> children = self.laidOut;
  if (reverseArrangement) std::reverse(children.begin(), children.end());

  if (alongOtherAxis) {
    for (LayoutNode* child : children) {
      float min, pref, flex;
      ChildSizes(*child, axis, control, expand, min, pref, flex);
      float scale = AxisScale(child->rect, axis);
      // Each child fills the inner size within its limits: with 180 inside, minimum 20 and
      // preferred 60, it gets 60 when not flexible and 180 when flexible. The std::max calls keep
      // the upper bound from dropping below min, which std::clamp requires.
      float required = std::clamp(innerSize, min, flex > 0 ? std::max(min, size) : std::max(min, pref));
      float start = StartOffset(axis, required * scale, self);
      if (control) {
        SetChildAlongAxis(child->rect, axis, start, required, true);
      } else {
        // The child keeps its own size, so the alignment places it inside the slot instead.
        float offsetInCell = (required - child->rect->sizeDelta[axis]) * alignment;
        SetChildAlongAxis(child->rect, axis, start + offsetInCell, 0, false);
      }
    }
    return;
  }

  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float multiplier = 0;
  // The totals come from Calc for this same axis, which must have run on the current children
  // first.
  float surplus = size - totalPreferred(axis);
  if (surplus > 0) {
    if (totalFlexible(axis) == 0) {
      // Nobody takes the spare space, so the whole block of children is aligned in it. The padding
      // is subtracted because StartOffset adds it again.
      pos = StartOffset(axis,
                        totalPreferred(axis) - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()),
                        self);
    } else {
      // Space per unit of flexible weight: size 300 with 200 preferred and a total weight of 2
      // gives 50, so a child of weight 1 grows by 50.
      multiplier = surplus / totalFlexible(axis);
    }
  }
  // How far children move from minimum to preferred size. With totals 100 and 200 and a size of
  // 150 it is 0.5, so a child of 20 to 60 gets 40. Below the total minimum it stays 0 and the
  // children overflow. Equal totals skip the division by zero.
  float lerp = 0;
  if (totalMin(axis) != totalPreferred(axis))
    lerp = std::clamp((size - totalMin(axis)) / (totalPreferred(axis) - totalMin(axis)), 0.f, 1.f);
  for (LayoutNode* child : children) {
    float min, pref, flex;
    ChildSizes(*child, axis, control, expand, min, pref, flex);
    float scale = AxisScale(child->rect, axis);
    float childSize = min + (pref - min) * lerp;
    childSize += flex * multiplier;
    if (control) {
      SetChildAlongAxis(child->rect, axis, pos, childSize, true);
    } else {
      float offsetInCell = (childSize - child->rect->sizeDelta[axis]) * alignment;
      SetChildAlongAxis(child->rect, axis, pos + offsetInCell * scale, 0, false);
    }
    pos += childSize * scale + spacing;
  }
}

// ---------------------------------------------------------------- grid

void GridLayoutGroup::CalculateLayoutInput(int axis, const LayoutNode& self) {
  int n = static_cast<int>(self.laidOut.size());
  if (axis == 0) {
    int minColumns = 0, preferredColumns = 0;
    if (constraint == GridConstraint::FixedColumnCount) {
      minColumns = preferredColumns = std::max(1, constraintCount);
    } else if (constraint == GridConstraint::FixedRowCount) {
      // Enough columns to hold n cells in the given rows: 7 cells in 3 rows need 3. Subtracting
      // 0.001 keeps an exact quotient from being rounded up to one more column by float error.
      minColumns = preferredColumns =
          static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
    } else {
      // With no constraint the grid can shrink to a single column and prefers a roughly square
      // shape: 10 cells ask for 4 columns.
      minColumns = 1;
      preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    float pad = static_cast<float>(padding.horizontal());
    // Each column brings one spacing and the last is taken off again: 3 columns of 100 with
    // spacing 10 are 330 - 10 = 320, plus padding.
    SetTotals(0, pad + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
              pad + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, -1);
    return;
  }
  int minRows = 0;
  if (constraint == GridConstraint::FixedColumnCount) {
    minRows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
  } else if (constraint == GridConstraint::FixedRowCount) {
    minRows = std::max(1, constraintCount);
  } else {
    // The row count follows from how many columns fit the width just laid out. 320 without
    // padding, cell 100 and spacing 10 give (320 + 10) / 110 = 3 columns; the small addition keeps
    // an exact fit from losing one to rounding.
    float width = self.current.width;
    int cellCountX = std::max(1, static_cast<int>(std::floor((width - static_cast<float>(padding.horizontal()) +
                                                              spacing.x + 0.001f) /
                                                             (cellSize.x + spacing.x))));
    minRows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cellCountX)));
  }
  float v = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * static_cast<float>(minRows) - spacing.y;
  SetTotals(1, v, v, -1);
}

void GridLayoutGroup::SetLayout(int axis, const LayoutNode& self) {
  const auto& children = self.laidOut;
  if (axis == 0) {
    // Sizes first, placement with the vertical pass.
    for (LayoutNode* c : children) {
      // Writing the whole cell size now gives the children their final width before anything below
      // them is laid out in this pass.
      c->rect->anchorMin = {0, 1};
      c->rect->anchorMax = {0, 1};
      c->rect->sizeDelta = cellSize;
    }
    return;
  }
  int n = static_cast<int>(children.size());
  // The clamps below use n as an upper bound and need it to be at least 1.
  if (n == 0) return;
  Vector2 size = self.current.size();
  int cellCountX = 1, cellCountY = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    cellCountX = std::max(1, constraintCount);
    cellCountY = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cellCountX) - 0.001f));
  } else if (constraint == GridConstraint::FixedRowCount) {
    cellCountY = std::max(1, constraintCount);
    cellCountX = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cellCountY) - 0.001f));
  } else {
    // When a cell and its spacing advance by nothing, any number fits. INT32_MAX stands for that
    // and avoids the division; where a count is used for the block's size it is clamped to the
    // cells present.
    cellCountX = cellSize.x + spacing.x <= 0
                     ? INT32_MAX
                     : std::max(1, static_cast<int>(std::floor((size.x - static_cast<float>(padding.horizontal()) +
                                                                spacing.x + 0.001f) /
                                                               (cellSize.x + spacing.x))));
    cellCountY = cellSize.y + spacing.y <= 0
                     ? INT32_MAX
                     : std::max(1, static_cast<int>(std::floor((size.y - static_cast<float>(padding.vertical()) +
                                                                spacing.y + 0.001f) /
                                                               (cellSize.y + spacing.y))));
  }
  // The corner's low bit mirrors columns and the next one rows, so value 3 fills from the opposite
  // corner in both directions.
  int cornerX = static_cast<int>(startCorner) % 2;
  int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (startAxis == GridAxis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // The cells really occupied, as opposed to those that would fit. Two cells in a row with room
    // for five are aligned as a block of two.
    actualX = std::clamp(cellCountX, 1, n);
    actualY = std::clamp(cellCountY, 1, static_cast<int>(std::ceil(static_cast<float>(n) / cellsPerMainAxis)));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, n);
    actualX = std::clamp(cellCountX, 1, static_cast<int>(std::ceil(static_cast<float>(n) / cellsPerMainAxis)));
  }
  Vector2 required{static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                   static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
  Vector2 start{StartOffset(0, required.x, self), StartOffset(1, required.y, self)};
  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == GridAxis::Horizontal) {
      // Cells fill the main axis first: with 3 per row, index 3 lands at column 0 of row 1. A
      // mirrored column then becomes 3 - 1 - 0 = 2.
      px = i % cellsPerMainAxis;
      py = i / cellsPerMainAxis;
    } else {
      px = i / cellsPerMainAxis;
      py = i % cellsPerMainAxis;
    }
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    RectTransform* r = children[static_cast<size_t>(i)]->rect;
    SetChildAlongAxis(r, 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(px), cellSize.x, true);
    SetChildAlongAxis(r, 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(py), cellSize.y, true);
  }
}

// ---------------------------------------------------------------- change check

void LayoutGroup::AddLayoutInputs(LayoutHash& hash) const {
  // A field that affects the layout has to be added here or in the subclass's override, or a
  // change to it would leave the fingerprint as it was.
  hash.Add(padding);
  hash.Add(childAlignment);
}

void HorizontalOrVerticalLayoutGroup::AddLayoutInputs(LayoutHash& hash) const {
  LayoutGroup::AddLayoutInputs(hash);
  hash.Add(spacing);
  for (bool b : {childForceExpandWidth, childForceExpandHeight, childControlWidth, childControlHeight,
                 reverseArrangement})
    hash.Add(b);
}

void GridLayoutGroup::AddLayoutInputs(LayoutHash& hash) const {
  LayoutGroup::AddLayoutInputs(hash);
  hash.Add(cellSize);
  hash.Add(spacing);
  hash.Add(startCorner);
  hash.Add(startAxis);
  hash.Add(constraint);
  hash.Add(constraintCount);
}

namespace {

// The rectangle a layout pass of rect lays it out in: its parent's; none at a
// root (a root canvas, or nothing above it), which keeps its own rectangle.
std::optional<Rect> EnclosingRect(RectTransform* rect) {
  RectTransform* parent = rect->parentRect();
  auto* canvas = static_cast<Canvas*>(FindUi(rect->gameObject(), kUiCanvas));
  if (!parent || (canvas && canvas->isRootCanvas())) return std::nullopt;
  return parent->rect();
}

// The object as the layout walk below reads it, then its active children; the
// same walk as the rebuild's tree (a node without a rectangle ends it).
void HashNode(const GameObject* o, LayoutHash& hash) {
  hash.Add(o);
  bool hasRect = false;
  for (auto& owned : o->components()) {
    const Component* c = owned.get();
    hash.Add(c);
    // The flags are hashed before the skip, so switching a component on or off shows even though
    // the fields of a disabled one are not read.
    hash.Add(c->enabled());
    hash.Add(c->IsDestroyRequested());
    if (!c->enabled() || c->IsDestroyRequested()) continue;
    uint16_t kind = UiKindOf(c);
    if (kind & kUiRect) {
      auto* r = static_cast<const RectTransform*>(c);
      hash.Add(r->anchorMin);
      hash.Add(r->anchorMax);
      hash.Add(r->pivot);
      hash.Add(r->anchoredPosition);
      hash.Add(r->sizeDelta);
      // Groups multiply child sizes by the scale, so it is an input like the size itself.
      hash.Add(r->transform()->localScale);
      hasRect = true;
    }
    if (kind & kUiGraphic) static_cast<const Graphic*>(c)->AddLayoutInputs(hash);
    if (kind & kUiLayoutGroup) static_cast<const LayoutGroup*>(c)->AddLayoutInputs(hash);
    if (kind & kUiLayoutElement) {
      auto* e = static_cast<const LayoutElement*>(c);
      for (float v : {e->minWidth, e->minHeight, e->preferredWidth, e->preferredHeight, e->flexibleWidth,
                      e->flexibleHeight})
        hash.Add(v);
      hash.Add(e->ignoreLayout);
    }
    if (kind & kUiFitter) {
      auto* f = static_cast<const ContentSizeFitter*>(c);
      hash.Add(f->horizontalFit);
      hash.Add(f->verticalFit);
    }
  }
  // Tree::Build stops at the same point, so nothing below such an object can influence the layout.
  if (!hasRect) return;
  hash.Add(o->childCount());
  for (int i = 0; i < o->childCount(); ++i) {
    const GameObject* child = o->child(i);
    hash.Add(child);
    // Inactive children add their identity and flags but not their contents: activating one is
    // noticed, while edits inside it cost nothing.
    hash.Add(child->activeSelf());
    hash.Add(child->IsDestroyRequested());
    if (child->activeSelf() && !child->IsDestroyRequested()) HashNode(child, hash);
  }
}

}  // namespace

RectTransform* LayoutRebuilder::LayoutRect(const GameObject* o) {
  for (auto& c : o->components()) {
    // The same choice as Fill makes: the first enabled rectangle that is not being destroyed, or
    // null when there is none.
    if (c->IsDestroyRequested() || !c->enabled()) continue;
    if (UiKindOf(c.get()) & kUiRect) return static_cast<RectTransform*>(c.get());
  }
  return nullptr;
}

std::uint64_t LayoutRebuilder::Fingerprint(RectTransform* rect) {
  // A rebuild writes sizes and positions that are hashed here, so values taken before and after
  // one can differ even if nothing else changed. A rectangle that is no longer alive yields the
  // value of an empty hash.
  LayoutHash hash;
  if (!Alive(rect)) return hash.value();
  // New font metrics change text sizes without touching any field of a text.
  hash.Add(TextMetrics::installs());
  // What the layout starts from: the parent's rectangle, or at a root its own
  // (the canvas's size).
  std::optional<Rect> enclosing = EnclosingRect(rect);
  hash.Add(enclosing ? *enclosing : rect->rect());
  HashNode(rect->gameObject(), hash);
  return hash.value();
}

// ---------------------------------------------------------------- rebuild

bool LayoutRebuilder::IsLayoutController(const GameObject* o) {
  for (auto& c : o->components()) {
    if (!c->enabled() || c->IsDestroyRequested()) continue;
    if (UiKindOf(c.get()) & (kUiLayoutGroup | kUiFitter)) return true;
  }
  return false;
}

namespace {

Rect LocalRect(const RectTransform* r, const Rect& parent) {
  // The anchors take a share of the parent and sizeDelta is added: parent width 400, anchors 0 to
  // 1 and sizeDelta -20 give 380. The origin is the pivot, so a pivot of 0.5 puts x at -190.
  Vector2 size = (r->anchorMax - r->anchorMin) * parent.size() + r->sizeDelta;
  return {-r->pivot.x * size.x, -r->pivot.y * size.y, size.x, size.y};
}

struct Tree {
  // Nodes point at each other while Build is still adding more. A deque keeps existing elements in
  // place on emplace_back; a vector could move them and leave those pointers dangling.
  std::deque<LayoutNode> nodes;

  // parent: the rectangle of the parent node, or null at the top (which reads its own).
  LayoutNode* Build(GameObject* o, const Rect* parent) {
    nodes.emplace_back();
    LayoutNode* n = &nodes.back();
    Fill(*n, o);
    if (!n->rect) return n;
    // Provisional: SetLayout computes it again once the parent has its size.
    n->current = parent ? LocalRect(n->rect, *parent) : n->rect->rect();
    for (int i = 0; i < o->childCount(); ++i) {
      GameObject* c = o->child(i);
      if (!c->activeSelf() || c->IsDestroyRequested()) continue;
      LayoutNode* child = Build(c, &n->current);
      if (!child->rect) continue;
      n->children.push_back(child);
      // A child that ignores the layout stays in children, so its own subtree is still laid out,
      // but the group neither counts nor places it.
      if (!(child->element && child->element->ignoreLayout)) n->laidOut.push_back(child);
    }
    return n;
  }
};

void CalcInput(LayoutNode& n, int axis) {
  // Children come first because a group reads the totals of the groups directly below it.
  for (LayoutNode* c : n.children) CalcInput(*c, axis);
  if (n.group) n.group->CalculateLayoutInput(axis, n);
}

void SetLayout(LayoutNode& n, int axis, const Rect* parent) {
  RectTransform* rect = n.rect;
  // Read again because the parent's group may just have changed this rectangle.
  n.current = parent ? LocalRect(rect, *parent) : rect->rect();
  if (ContentSizeFitter* f = n.fitter) {
    FitMode mode = axis == 0 ? f->horizontalFit : f->verticalFit;
    float size = mode == FitMode::MinSize ? n.MinSize(axis) : n.PreferredSize(axis);
    if (mode != FitMode::Unconstrained) {
      float parentSize = parent ? parent->size()[axis] : 0;
      // The inverse of LocalRect: to be 120 wide in a parent of 400 with anchors 0 to 0.5,
      // sizeDelta becomes 120 - 200 = -80.
      rect->sizeDelta[axis] = size - parentSize * (rect->anchorMax[axis] - rect->anchorMin[axis]);
      // Refreshed before the group runs, so that children are arranged in the fitted size and not
      // the old one.
      n.current = parent ? LocalRect(rect, *parent) : rect->rect();
    }
  }
  if (n.group) n.group->SetLayout(axis, n);
  for (LayoutNode* c : n.children) SetLayout(*c, axis, &n.current);
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  // Only the object's own active flag is checked here, not those of its ancestors.
  if (!Alive(rect) || !rect->gameObject()->activeSelf()) return;
  std::optional<Rect> enclosing = EnclosingRect(rect);
  // Points into enclosing, which must outlive both passes. The enclosing rectangle is read once
  // and stays fixed throughout the rebuild.
  const Rect* parentRect = enclosing ? &*enclosing : nullptr;
  Tree tree;
  LayoutNode* root = tree.Build(rect->gameObject(), parentRect);
  if (!root->rect) return;
  // Width has to go through both steps before height begins: by then each node's current width is
  // final, and texts can report the height they wrap to.
  for (int axis = 0; axis < 2; ++axis) {
    CalcInput(*root, axis);
    SetLayout(*root, axis, parentRect);
  }
}

}  // namespace engine
