#pragma once
// Pointer events of the interface and the handler interfaces a component
// implements to receive them. A pointer event goes to the topmost widget under
// the pointer and bubbles up its parents to the first object with a component
// that handles it.

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

// One pointer (the mouse or a finger) from the moment it went down until it is
// released. The interface system keeps it up to date every frame, so a holder
// may read its delta frame by frame while the drag lasts.
struct PointerEventData {
  int pointerId = -1;
  Vector2 position{0, 0};       // screen pixels
  Vector2 delta{0, 0};          // movement during this frame, screen pixels
  Vector2 pressPosition{0, 0};  // where it went down
  Vector2 scrollDelta{0, 0};    // wheel, for scroll events
  bool pressed = false;         // still down
  bool dragging = false;
  bool eligibleForClick = false;
  // Cleared by a handler's OnInitializePotentialDrag to start dragging at the first movement.
  bool useDragThreshold = true;
  int clickCount = 0;
  double clickTime = 0;  // unscaled time of the press

  Ref<GameObject> pointerEnter;     // the widget hit when the pointer went down
  Ref<GameObject> rawPointerPress;  // the same, kept while pressed
  Ref<GameObject> pointerPress;     // the object that handled the press (or will take the click)
  Ref<GameObject> pointerDrag;      // the object that handles the drag

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

struct IPointerDownHandler {
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
// Down and up on the same object, with no drag of another object in between.
struct IPointerClickHandler {
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
// Sent to the drag handler at the press, before any movement.
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
// Every frame in which the dragging pointer moves.
struct IDragHandler {
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct IScrollHandler {
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& data) = 0;
};
// The selected object changes (a press elsewhere deselects; selectables select
// themselves when pressed).
struct ISelectHandler {
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
struct IDeselectHandler {
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

}  // namespace engine
