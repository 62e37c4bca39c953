#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void FieldIO<RectOffset>::Read(const Json& j, RectOffset& r, LoadContext&) {
  if (j.is_array()) {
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

LayoutElement* ElementOf(RectTransform* rect) {
  auto* e = rect->gameObject()->GetComponent<LayoutElement>();
  return e && e->enabled() ? e : nullptr;
}

LayoutGroup* GroupOf(const GameObject* o) {
  auto* g = o->GetComponent<LayoutGroup>();
  return g && g->enabled() ? g : nullptr;
}

// The largest preferred size of the object's graphics (texts) on the axis.
float GraphicPreferred(RectTransform* rect, int axis) {
  float best = 0;
  for (Graphic* g : rect->gameObject()->GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    float maxWidth = axis == 1 ? rect->rect().width : 0;
    best = std::max(best, g->PreferredSize(maxWidth)[axis]);
  }
  return best;
}

}  // namespace

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
  if (LayoutElement* e = ElementOf(rect)) {
    float v = axis == 0 ? e->minWidth : e->minHeight;
    if (v >= 0) return v;
  }
  if (LayoutGroup* g = GroupOf(rect->gameObject())) return g->totalMin(axis);
  return 0;
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
  float min = GetMinSize(rect, axis);
  if (LayoutElement* e = ElementOf(rect)) {
    float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
    if (v >= 0) return std::max(min, v);
  }
  float pref = 0;
  if (LayoutGroup* g = GroupOf(rect->gameObject())) pref = g->totalPreferred(axis);
  else pref = GraphicPreferred(rect, axis);
  return std::max(min, pref);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
  if (LayoutElement* e = ElementOf(rect)) {
    float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    if (v >= 0) return v;
  }
  if (LayoutGroup* g = GroupOf(rect->gameObject())) return g->totalFlexible(axis);
  return 0;
}

// ---------------------------------------------------------------- groups

RectTransform* LayoutGroup::Rect() const { return GetComponent<RectTransform>(); }

std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> out;
  GameObject* o = gameObject();
  for (int i = 0; i < o->childCount(); ++i) {
    GameObject* c = o->child(i);
    if (!c->activeSelf() || c->IsDestroyRequested()) continue;
    auto* r = c->GetComponent<RectTransform>();
    if (!r) continue;
    if (auto* e = c->GetComponent<LayoutElement>(); e && e->enabled() && e->ignoreLayout) continue;
    out.push_back(r);
  }
  return out;
}

void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
  totalMin_[axis] = min;
  totalPreferred_[axis] = std::max(min, preferred);
  totalFlexible_[axis] = flexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
  float required = requiredWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  float available = Rect()->rect().size()[axis];
  float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, bool setSize) {
  child->anchorMin = {0, 1};
  child->anchorMax = {0, 1};
  Vector3 s3 = child->localScale();
  float scale = axis == 0 ? s3.x : s3.y;
  if (setSize) child->sizeDelta[axis] = size;
  else size = child->sizeDelta[axis];
  if (axis == 0) child->anchoredPosition.x = pos + size * child->pivot.x * scale;
  else child->anchoredPosition.y = -pos - size * (1 - child->pivot.y) * scale;
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, bool control, bool expand,
                                                 float& min, float& pref, float& flex) const {
  if (!control) {
    min = child->sizeDelta[axis];
    pref = min;
    flex = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    pref = LayoutUtility::GetPreferredSize(child, axis);
    flex = LayoutUtility::GetFlexibleSize(child, axis);
  }
  if (expand) flex = std::max(flex, 1.f);
}

void HorizontalOrVerticalLayoutGroup::Calc(int axis, bool isVertical) {
  float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
  bool alongOtherAxis = isVertical != (axis == 1);
  auto children = Children();
  for (size_t i = 0; i < children.size(); ++i) {
    float min, pref, flex;
    ChildSizes(children[i], axis, control, expand, min, pref, flex);
    Vector3 s3 = children[i]->localScale();
    float scale = axis == 0 ? s3.x : s3.y;
    min *= scale;
    pref *= scale;
    flex *= scale;
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPref = std::max(pref + combinedPadding, totalPref);
      totalFlex = std::max(flex, totalFlex);
    } else {
      totalMin += min + (i > 0 ? spacing : 0);
      totalPref += std::max(min, pref) + (i > 0 ? spacing : 0);
      totalFlex += flex;
    }
  }
  SetTotals(axis, totalMin, totalPref, totalFlex);
}

void HorizontalOrVerticalLayoutGroup::Set(int axis, bool isVertical) {
  float size = Rect()->rect().size()[axis];
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignment = AlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical != (axis == 1);
  float innerSize = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  auto children = Children();
  if (reverseArrangement) std::reverse(children.begin(), children.end());

  if (alongOtherAxis) {
    for (RectTransform* child : children) {
      float min, pref, flex;
      ChildSizes(child, axis, control, expand, min, pref, flex);
      Vector3 s3 = child->localScale();
      float scale = axis == 0 ? s3.x : s3.y;
      float required = std::clamp(innerSize, min, flex > 0 ? std::max(min, size) : std::max(min, pref));
      float start = StartOffset(axis, required * scale);
      if (control) {
        SetChildAlongAxis(child, axis, start, required, true);
      } else {
        float offsetInCell = (required - child->sizeDelta[axis]) * alignment;
        SetChildAlongAxis(child, axis, start + offsetInCell, 0, false);
      }
    }
    return;
  }

  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float multiplier = 0;
  float surplus = size - totalPreferred(axis);
  if (surplus > 0) {
    if (totalFlexible(axis) == 0) {
      pos = StartOffset(axis, totalPreferred(axis) -
                                  static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
    } else {
      multiplier = surplus / totalFlexible(axis);
    }
  }
  float lerp = 0;
  if (totalMin(axis) != totalPreferred(axis))
    lerp = std::clamp((size - totalMin(axis)) / (totalPreferred(axis) - totalMin(axis)), 0.f, 1.f);
  for (RectTransform* child : children) {
    float min, pref, flex;
    ChildSizes(child, axis, control, expand, min, pref, flex);
    Vector3 s3 = child->localScale();
    float scale = axis == 0 ? s3.x : s3.y;
    float childSize = min + (pref - min) * lerp;
    childSize += flex * multiplier;
    if (control) {
      SetChildAlongAxis(child, axis, pos, childSize, true);
    } else {
      float offsetInCell = (childSize - child->sizeDelta[axis]) * alignment;
      SetChildAlongAxis(child, axis, pos + offsetInCell * scale, 0, false);
    }
    pos += childSize * scale + spacing;
  }
}

// ---------------------------------------------------------------- grid

void GridLayoutGroup::CalculateLayoutInput(int axis) {
  int n = static_cast<int>(Children().size());
  if (axis == 0) {
    int minColumns = 0, preferredColumns = 0;
    if (constraint == GridConstraint::FixedColumnCount) {
      minColumns = preferredColumns = std::max(1, constraintCount);
    } else if (constraint == GridConstraint::FixedRowCount) {
      minColumns = preferredColumns =
          static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
    } else {
      minColumns = 1;
      preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    float pad = static_cast<float>(padding.horizontal());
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
    float width = Rect()->rect().width;
    int cellCountX = std::max(1, static_cast<int>(std::floor((width - static_cast<float>(padding.horizontal()) +
                                                              spacing.x + 0.001f) /
                                                             (cellSize.x + spacing.x))));
    minRows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cellCountX)));
  }
  float v = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * static_cast<float>(minRows) - spacing.y;
  SetTotals(1, v, v, -1);
}

void GridLayoutGroup::SetLayout(int axis) {
  auto children = Children();
  if (axis == 0) {
    // Sizes first, placement with the vertical pass.
    for (RectTransform* c : children) {
      c->anchorMin = {0, 1};
      c->anchorMax = {0, 1};
      c->sizeDelta = cellSize;
    }
    return;
  }
  int n = static_cast<int>(children.size());
  if (n == 0) return;
  Vector2 size = Rect()->rect().size();
  int cellCountX = 1, cellCountY = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    cellCountX = std::max(1, constraintCount);
    cellCountY = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cellCountX) - 0.001f));
  } else if (constraint == GridConstraint::FixedRowCount) {
    cellCountY = std::max(1, constraintCount);
    cellCountX = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(cellCountY) - 0.001f));
  } else {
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
  int cornerX = static_cast<int>(startCorner) % 2;
  int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (startAxis == GridAxis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    actualX = std::clamp(cellCountX, 1, n);
    actualY = std::clamp(cellCountY, 1, static_cast<int>(std::ceil(static_cast<float>(n) / cellsPerMainAxis)));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, n);
    actualX = std::clamp(cellCountX, 1, static_cast<int>(std::ceil(static_cast<float>(n) / cellsPerMainAxis)));
  }
  Vector2 required{static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                   static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
  Vector2 start{StartOffset(0, required.x), StartOffset(1, required.y)};
  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == GridAxis::Horizontal) {
      px = i % cellsPerMainAxis;
      py = i / cellsPerMainAxis;
    } else {
      px = i / cellsPerMainAxis;
      py = i % cellsPerMainAxis;
    }
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    SetChildAlongAxis(children[static_cast<size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(px),
                      cellSize.x, true);
    SetChildAlongAxis(children[static_cast<size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(py),
                      cellSize.y, true);
  }
}

// ---------------------------------------------------------------- rebuild

bool LayoutRebuilder::IsLayoutController(const GameObject* o) {
  if (GroupOf(o)) return true;
  auto* f = o->GetComponent<ContentSizeFitter>();
  return f && f->enabled();
}

namespace {

void CalcInput(GameObject* o, int axis) {
  if (!o->activeSelf() || o->IsDestroyRequested()) return;
  for (int i = 0; i < o->childCount(); ++i) CalcInput(o->child(i), axis);
  if (LayoutGroup* g = GroupOf(o)) g->CalculateLayoutInput(axis);
}

void SetLayout(GameObject* o, int axis) {
  if (!o->activeSelf() || o->IsDestroyRequested()) return;
  auto* rect = o->GetComponent<RectTransform>();
  if (rect) {
    if (auto* f = o->GetComponent<ContentSizeFitter>(); f && f->enabled()) {
      FitMode mode = axis == 0 ? f->horizontalFit : f->verticalFit;
      if (mode == FitMode::MinSize) rect->SetSizeWithCurrentAnchors(axis, LayoutUtility::GetMinSize(rect, axis));
      if (mode == FitMode::PreferredSize)
        rect->SetSizeWithCurrentAnchors(axis, LayoutUtility::GetPreferredSize(rect, axis));
    }
    if (LayoutGroup* g = GroupOf(o)) g->SetLayout(axis);
  }
  for (int i = 0; i < o->childCount(); ++i) SetLayout(o->child(i), axis);
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  if (!Alive(rect)) return;
  GameObject* o = rect->gameObject();
  for (int axis = 0; axis < 2; ++axis) {
    CalcInput(o, axis);
    SetLayout(o, axis);
  }
}

}  // namespace engine

