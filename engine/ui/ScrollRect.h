#pragma once
// A scrolling view: dragging (or the wheel) moves the content rectangle inside
// the viewport, kept within bounds (clamped, or elastic: over-dragging
// stretches and springs back), with optional inertia after release. RectMask2D
// clips the widgets below it to its rectangle, for drawing and for pointers.

#include "engine/Component.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

enum class ScrollMovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // its own rectangle when empty
  bool horizontal = true;
  bool vertical = true;
  ScrollMovementType movementType = ScrollMovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back, about
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 1;
  UIEvent<Vector2> onValueChanged;  // the normalised position

  void LateUpdate() override;

  // 0 = left / bottom, 1 = right / top.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 n);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float n);
  void SetVerticalNormalizedPosition(float n);
  Vector2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {0, 0}; }

  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;

 private:
  RectTransform* View() const;
  // Content-parent units to move the content by so that it is inside the view.
  Vector2 BoundsOffset() const;
  Vector2 ParentScale() const;  // canvas units per content-parent unit
  void MoveContent(Vector2 canvasDelta);
  void Notify();
  bool dragging_ = false;
  Vector2 velocity_{0, 0};  // canvas units per second
  Vector2 lastNotified_{-1, -1};
};

class RectMask2D : public Component {};

}  // namespace engine
