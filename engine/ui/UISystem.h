#pragma once
// The interface system of a world: it knows the canvases, hit-tests pointers
// against their widgets, dispatches this frame's pointer events at the start of
// the frame, keeps the selected object, lays out layout groups once per frame
// and gives the renderer its draw list.
//
// Draw order: canvases by sortingOrder (then by the order they appeared), and
// within a canvas the hierarchy order (a parent under its children, a later
// sibling over an earlier one). The topmost graphic under a point that takes
// pointers receives it: active, enabled, raycastTarget set, inside every
// clipping rectangle above it, and no enabled canvas group above it with
// blocksRaycasts off. Inactive objects and their children take nothing.

#include <cstdint>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "engine/World.h"
#include "engine/ui/EventData.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class Graphic;

struct UIDrawItem {
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  Rect screenRect;  // pixels, origin bottom-left
  Color color;      // colour x tint, alpha with the canvas groups multiplied in
  bool clipped = false;
  Rect clipRect;    // pixels; valid when clipped
};

class UISystem : public EngineSystem {
 public:
  static UISystem& Get();  // of World::Current()

  int Order() const override { return -500; }
  void BeginFrame() override;
  void LateUpdate() override;

  // Pixels a pressed pointer must move before a drag begins.
  float dragThreshold = 10;

  void AddCanvas(Canvas* canvas);
  long NextRegistration() { return ++registrations_; }
  // Sorting canvases (roots and nested ones with their own order), back to front.
  std::vector<Canvas*> SortedCanvases() const;

  // Graphics that take pointers under the point, topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;
  // The object of the topmost such graphic, or null.
  GameObject* Raycast(Vector2 screenPoint) const;
  // Every visible graphic, back to front.
  std::vector<UIDrawItem> BuildDrawList() const;

  GameObject* currentSelected() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* object);

  // The live data of a pressed pointer, or null.
  std::shared_ptr<PointerEventData> PointerData(int pointerId) const;

  // Presses that come from something other than a pointer on the screen (a key
  // held for a widget, the captured mouse dragging the look zone): the widget
  // gets what a finger on its centre would give it, without hit-testing, and
  // the press is listed under pointerId like any other (ids from -100 down are
  // free for this). With dragAtOnce the first movement already drags.
  void PressWidget(int pointerId, GameObject* widget, bool dragAtOnce = false);
  // Moves such a press by delta pixels this frame and delivers the drag at once.
  void DragWidgetPointer(int pointerId, Vector2 delta);
  // Lifts it: up, the click when it is still on its widget, the end of its drag.
  void ReleaseWidgetPointer(int pointerId);

  // Lays out every layout root whose inputs changed since its last pass (also
  // done once per frame, after LateUpdate).
  void RebuildLayouts();

 private:
  // A graphic with what the walk down its canvas found on the way.
  struct Entry {
    Graphic* graphic;
    Canvas* canvas;
    Rect screenRect;
    float groupAlpha;
    bool groupsAllowRaycasts;
    bool clipped;
    Rect clipRect;
  };
  struct WalkState {
    RectTransform::Placement placement;
    bool hasRect = false;
    float alpha = 1;
    bool raycasts = true;
    bool clipped = false;
    Rect clip;
  };
  void Walk(GameObject* object, Canvas* canvas, WalkState state, std::vector<Entry>& out) const;
  std::vector<Entry> OrderedGraphics() const;
  // hit: what the pointer is on (the raycast under it, or the widget a key presses).
  void Press(PointerEventData& data, GameObject* hit);
  void Release(PointerEventData& data, GameObject* hit);
  void ProcessDrag(PointerEventData& data);
  void Scroll(Vector2 position, Vector2 delta);

  std::vector<Ref<Canvas>> canvases_;
  // Each layout root's inputs after its last pass, by object (see RebuildLayouts).
  std::vector<std::pair<const GameObject*, std::uint64_t>> laidOut_, laidOutNext_;
  // The layout roots of every root canvas, as found when the tree last changed.
  std::vector<Ref<RectTransform>> layoutRoots_;
  unsigned long layoutRootsAt_ = 0;
  long canvasRegistrations_ = 0, layoutRootsRegistrations_ = -1;
  long registrations_ = 0;
  std::map<int, std::shared_ptr<PointerEventData>> pointers_;
  std::map<int, bool> undeliveredMove_;
  Ref<GameObject> selected_;
};

// Event delivery, as the interface system does it: to the enabled components of
// one object that implement the handler.
template <class H>
bool HasHandler(const GameObject* object) {
  if (!Alive(object) || !object->activeInHierarchy()) return false;
  for (auto& c : object->components()) {
    if (c->IsDestroyRequested() || !c->enabled()) continue;
    if (dynamic_cast<H*>(c.get())) return true;
  }
  return false;
}

// The first object from start up its parents that handles H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* start) {
  for (GameObject* o = start; o; o = o->parentObject()) {
    if (HasHandler<H>(o)) return o;
  }
  return nullptr;
}

}  // namespace engine
