/*
 * Turns pointer input into handler calls on interface objects, and flattens the canvases into one
 * ordered list that hit-testing and drawing both read. BeginFrame feeds downs, moves and ups
 * through Press, ProcessDrag and Release, which share one PointerEventData per pointer id;
 * undeliveredMove_ marks movement not yet offered to a drag. PressWidget, DragWidgetPointer and
 * ReleaseWidgetPointer enter the same three steps without a raycast. OrderedGraphics walks the
 * sorted canvases back to front; RaycastAll reads the result from its end, BuildDrawList from its
 * start. RebuildLayouts keeps a fingerprint per layout root and redoes only the roots whose
 * fingerprint changed.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiKinds.h"

namespace engine {

namespace {

// Calls f on every enabled component of the object that implements H.
template <class H, class F>
void Execute(GameObject* object, const char* what, F&& f) {
  if (!Alive(object) || !object->activeInHierarchy()) return;
  // Handlers may add, remove or destroy components, so the loop runs over a snapshot of Refs and
  // not over the live list.
  std::vector<Ref<Component>> comps;
  for (auto& c : object->components()) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.get();
    // Tested again for each component, because an earlier handler in this same loop may have
    // disabled or destroyed it, or deactivated the object.
    if (!c || c->IsDestroyRequested() || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
    if (H* h = dynamic_cast<H*>(c)) World::SafeCall(c, what, [&] { f(*h); });
  }
}

// Only the nearest object that handles H is called; its parents get nothing. The return value is
// that object, chosen before its handlers ran, or null.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* start, const char* what, F&& f) {
  GameObject* target = GetEventHandler<H>(start);
  if (target) Execute<H>(target, what, f);
  return target;
}

}  // namespace

UISystem& UISystem::Get() { return World::Current()->System<UISystem>(); }

// Registering a canvas twice does nothing. The counter moves only for a new one, which makes
// RebuildLayouts search for layout roots again even if the object tree is unchanged.
void UISystem::AddCanvas(Canvas* canvas) {
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  for (auto& c : canvases_) {
    if (c.get() == canvas) return;
  }
  canvases_.emplace_back(canvas);
  ++canvasRegistrations_;
}

std::vector<Canvas*> UISystem::SortedCanvases() const {
  std::vector<Canvas*> out;
  for (auto& ref : canvases_) {
    Canvas* c = ref.get();
    if (!c || c->IsDestroyRequested() || !c->isActiveAndEnabled() || !c->isSortingCanvas()) continue;
    out.push_back(c);
  }
  // Registration breaks ties: orders 5, 0, 0 with registrations 1, 3, 2 come out as registrations
  // 2, 3, 1.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->registration() < b->registration();
  });
  return out;
}

// The state is passed by value, so what an object adds reaches its own children but not its
// siblings. Graphics are appended before the children are walked, which gives the back-to-front
// order.
void UISystem::Walk(GameObject* object, Canvas* canvas, WalkState state, std::vector<Entry>& out) const {
  if (!object->activeSelf() || object->IsDestroyRequested()) return;
  uint16_t kinds = 0;
  RectTransform* rect = nullptr;
  bool ignoreParents = false;
  for (auto& c : object->components()) {
    uint16_t k = UiKindOf(c.get());
    if (!k || c->IsDestroyRequested()) continue;
    if ((k & kUiRect) && !rect) rect = static_cast<RectTransform*>(c.get());
    if ((k & kUiCanvasGroup) && c->enabled() && static_cast<CanvasGroup*>(c.get())->ignoreParentGroups)
      ignoreParents = true;
    if (c->enabled()) kinds |= k;
  }
  // An object without a rectangle breaks the chain: a child of it that has one starts again from
  // RootPlacement. The rectangle counts even when its component is disabled, unlike the kinds
  // gathered above.
  if (rect) {
    state.placement = state.hasRect ? rect->ChildPlacement(state.placement) : rect->RootPlacement();
    state.hasRect = true;
  } else {
    state.hasRect = false;
  }
  // The reset must come before this object's own groups are multiplied in. With 0.5 inherited and
  // 0.8 of its own, the result is 0.8, not 0.4. Clipping is not reset.
  if (ignoreParents) {
    state.alpha = 1;
    state.raycasts = true;
  }
  Rect screen = state.hasRect ? state.placement.ScreenRect() : Rect{};
  if (kinds & (kUiCanvasGroup | kUiRectMask)) {
    for (auto& c : object->components()) {
      if (c->IsDestroyRequested() || !c->enabled()) continue;
      uint16_t k = UiKindOf(c.get());
      if (k & kUiCanvasGroup) {
        auto* g = static_cast<CanvasGroup*>(c.get());
        state.alpha *= g->alpha;
        state.raycasts = state.raycasts && g->blocksRaycasts;
      }
      if ((k & kUiRectMask) && state.hasRect) {
        // Graphics on the mask's own object are clipped too, since they are added after this.
        state.clip = state.clipped ? state.clip.Intersect(screen) : screen;
        state.clipped = true;
      }
    }
  }
  if (kinds & kUiGraphic) {
    for (auto& c : object->components()) {
      if (!(UiKindOf(c.get()) & kUiGraphic) || !c->enabled() || c->IsDestroyRequested()) continue;
      out.push_back({static_cast<Graphic*>(c.get()), canvas, screen, state.alpha, state.raycasts, state.clipped,
                     state.clip});
    }
  }
  for (int i = 0; i < object->childCount(); ++i) {
    GameObject* child = object->child(i);
    // An enabled nested canvas with its own sorting gets a separate walk from OrderedGraphics;
    // entering it here would list its graphics twice. A disabled one is walked as an ordinary
    // child.
    if (auto* c = static_cast<Canvas*>(FindUi(child, kUiCanvas)); c && c != canvas && c->overrideSorting && c->enabled())
      continue;
    Walk(child, canvas, state, out);
  }
}

namespace {
// The clipping rectangles above a graphic, intersected; false when none.
bool ClipRect(const GameObject* object, Rect& clip) {
  // The object itself counts as well as its parents. Without a mask, clip is left untouched, and a
  // null object gives false.
  bool clipped = false;
  for (const GameObject* o = object; o; o = o->parentObject()) {
    auto* mask = o->GetComponent<RectMask2D>();
    if (!mask || !mask->enabled()) continue;
    auto* r = o->GetComponent<RectTransform>();
    if (!r) continue;
    Rect sr = r->ScreenRect();
    clip = clipped ? clip.Intersect(sr) : sr;
    clipped = true;
  }
  return clipped;
}
}  // namespace

std::vector<UISystem::Entry> UISystem::OrderedGraphics() const {
  std::vector<Entry> out;
  for (Canvas* c : SortedCanvases()) {
    WalkState state;
    GameObject* o = c->gameObject();
    if (!c->isRootCanvas()) {
      // A nested canvas drawn in its own slot: what lies above it still counts.
      GameObject* parent = o->parentObject();
      if (auto* pr = parent ? parent->GetComponent<RectTransform>() : nullptr) {
        state.placement = pr->Resolve();
        state.hasRect = true;
      }
      // Starts from the parent, because Walk applies the canvas object's own groups and masks
      // itself.
      state.alpha = GroupAlpha(parent);
      state.raycasts = GroupsAllowRaycasts(parent);
      state.clipped = ClipRect(parent, state.clip);
    }
    Walk(o, c, state, out);
  }
  return out;
}

std::vector<Graphic*> UISystem::RaycastAll(Vector2 p) const {
  std::vector<Graphic*> hits;
  auto graphics = OrderedGraphics();
  // Backwards, so the graphic drawn last is the first hit.
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    const Entry& e = *it;
    if (e.canvas->renderMode != CanvasRenderMode::ScreenSpaceOverlay || !e.canvas->receivesPointers) continue;
    if (!e.graphic->raycastTarget || !e.groupsAllowRaycasts) continue;
    if (e.clipped && !e.clipRect.Contains(p)) continue;
    if (!e.graphic->RaycastHit(p, e.screenRect)) continue;
    hits.push_back(e.graphic);
  }
  return hits;
}

GameObject* UISystem::Raycast(Vector2 p) const {
  auto hits = RaycastAll(p);
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

std::vector<UIDrawItem> UISystem::BuildDrawList() const {
  std::vector<UIDrawItem> out;
  for (const Entry& e : OrderedGraphics()) {
    const Graphic* g = e.graphic;
    UIDrawItem item;
    item.graphic = e.graphic;
    item.canvas = e.canvas;
    item.color = {g->color.r * g->tint.r, g->color.g * g->tint.g, g->color.b * g->tint.b,
                  g->color.a * g->tint.a * e.groupAlpha};
    // Leaves fully transparent graphics out of drawing only; OrderedGraphics still lists them for
    // RaycastAll.
    if (item.color.a <= 0) continue;
    item.screenRect = e.screenRect;
    item.clipped = e.clipped;
    item.clipRect = e.clipRect;
    out.push_back(item);
  }
  return out;
}

void UISystem::SetSelectedGameObject(GameObject* object) {
  if (selected_.get() == object) return;
  Ref<GameObject> old = selected_;
  // Stored before either handler runs, so they already see the new selection, and a nested call
  // with the same object returns at once.
  selected_ = object;
  if (old) Execute<IDeselectHandler>(old.get(), "OnDeselect", [](IDeselectHandler& h) { h.OnDeselect(); });
  if (object) Execute<ISelectHandler>(object, "OnSelect", [](ISelectHandler& h) { h.OnSelect(); });
}

std::shared_ptr<PointerEventData> UISystem::PointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- dispatch

void UISystem::BeginFrame() {
  // A delta covers one frame: moves of (3, 0) and (2, 0) in the same frame add up to (5, 0).
  for (auto& [id, d] : pointers_) d->delta = {0, 0};
  // A copy: handlers may feed input, which waits for the next frame anyway.
  std::vector<PointerInput> events = Input::PointerEventsThisFrame();
  for (const PointerInput& e : events) {
    auto it = pointers_.find(e.pointerId);
    PointerEventData* d = it == pointers_.end() ? nullptr : it->second.get();
    switch (e.phase) {
      case PointerPhase::Down: {
        if (d && d->pressed) {
          // A second down without an up: the first press ends where it is.
          ProcessDrag(*d);
          Release(*d, Raycast(d->position));
        }
        auto data = std::make_shared<PointerEventData>();
        data->pointerId = e.pointerId;
        data->position = e.position;
        pointers_[e.pointerId] = data;
        undeliveredMove_[e.pointerId] = false;
        Press(*data, Raycast(data->position));
        break;
      }
      case PointerPhase::Move:
        // Moves of a pointer that isn't pressed are dropped. The others are only summed here and
        // reach the drag once, in the loop after the events.
        if (d && d->pressed && e.position != d->position) {
          d->delta += e.position - d->position;
          d->position = e.position;
          undeliveredMove_[e.pointerId] = true;
        }
        break;
      case PointerPhase::Up:
        if (d && d->pressed) {
          if (e.position != d->position) {
            d->delta += e.position - d->position;
            d->position = e.position;
            undeliveredMove_[e.pointerId] = true;
          }
          // Handlers may change pointers_, so this copy keeps the data alive, and the entry is
          // later erased by id instead of through the iterator.
          auto keep = it->second;
          // Delivers the last movement before the release. If it starts a drag on another object
          // than the pressed one, the click is already cancelled when Release looks.
          ProcessDrag(*keep);
          Release(*keep, Raycast(keep->position));
          keep->delta = {0, 0};
          pointers_.erase(e.pointerId);
          undeliveredMove_.erase(e.pointerId);
        }
        break;
    }
  }
  // Copied because drag handlers may add or remove pointers while the loop runs; pressed is tested
  // per pointer since an earlier handler may have ended it.
  std::vector<std::shared_ptr<PointerEventData>> live;
  for (auto& [id, d] : pointers_) live.push_back(d);
  for (auto& d : live) {
    if (d->pressed) ProcessDrag(*d);
  }
  Vector2 scroll = Input::mouseScrollDelta();
  if (scroll.x != 0 || scroll.y != 0) Scroll(Input::mousePosition(), scroll);
}

void UISystem::PressWidget(int pointerId, GameObject* widget, bool dragAtOnce) {
  if (!Alive(widget)) return;
  // An id holds one press at a time, so the earlier one gets its full release, click included.
  if (PointerData(pointerId)) ReleaseWidgetPointer(pointerId);
  auto data = std::make_shared<PointerEventData>();
  data->pointerId = pointerId;
  auto* r = widget->GetComponent<RectTransform>();
  data->position = r ? r->ScreenCenter() : Vector2(0, 0);
  pointers_[pointerId] = data;
  undeliveredMove_[pointerId] = false;
  Press(*data, widget);
  // Must follow Press, which sets useDragThreshold back to true.
  if (dragAtOnce) data->useDragThreshold = false;
}

void UISystem::DragWidgetPointer(int pointerId, Vector2 delta) {
  auto d = PointerData(pointerId);
  if (!d || !d->pressed || (delta.x == 0 && delta.y == 0)) return;
  d->delta += delta;
  d->position += delta;
  undeliveredMove_[pointerId] = true;
  // Also clears the undelivered mark, so BeginFrame won't deliver this movement a second time.
  ProcessDrag(*d);
}

void UISystem::ReleaseWidgetPointer(int pointerId) {
  auto d = PointerData(pointerId);
  if (!d) return;
  // Passing the pressed object as the hit lets the click go through. After a drag cancelled the
  // press it is null, and no click follows.
  if (d->pressed) Release(*d, d->rawPointerPress.get());
  d->delta = {0, 0};
  pointers_.erase(pointerId);
  undeliveredMove_.erase(pointerId);
}

void UISystem::Press(PointerEventData& d, GameObject* hit) {
  d.pressed = true;
  d.pressPosition = d.position;
  d.eligibleForClick = true;
  d.useDragThreshold = true;
  d.dragging = false;
  d.delta = {0, 0};
  d.clickTime = World::Current()->unscaledTime();
  d.clickCount = 1;

  d.pointerEnter = hit;
  // Pressing anything outside the selected object, or nothing at all, clears the selection. This
  // precedes OnPointerDown, so a handler there can select anew without being undone.
  if (GetEventHandler<ISelectHandler>(hit) != selected_.get()) SetSelectedGameObject(nullptr);

  GameObject* pressed =
      ExecuteHierarchy<IPointerDownHandler>(hit, "OnPointerDown", [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  // An object that handles clicks but not downs must still be recorded as pressed, or Release
  // could never match it.
  if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(hit);
  d.pointerPress = pressed;
  d.rawPointerPress = hit;
  // Searched separately from the press, so the two may differ: a button inside a draggable parent
  // is pressed while the parent is dragged.
  d.pointerDrag = GetEventHandler<IDragHandler>(hit);
  if (d.pointerDrag) {
    // The handler's chance to turn the threshold off, as Slider does, so the first movement drags.
    Execute<IInitializePotentialDragHandler>(d.pointerDrag.get(), "OnInitializePotentialDrag",
                                             [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
  }
}

void UISystem::ProcessDrag(PointerEventData& d) {
  auto flag = undeliveredMove_.find(d.pointerId);
  if (flag == undeliveredMove_.end() || !flag->second) return;
  // Cleared even when nothing is dragged or the threshold isn't reached; the next movement sets it
  // again.
  flag->second = false;
  GameObject* drag = d.pointerDrag.get();
  if (!drag) return;
  if (!d.dragging) {
    Vector2 moved = d.position - d.pressPosition;
    // Measured from the press point, not per frame, and squared to avoid a root. With a threshold
    // of 10, (6, 8) gives 100 and begins the drag; (6, 7) gives 85 and doesn't.
    if (!d.useDragThreshold || glm::dot(moved, moved) >= dragThreshold * dragThreshold) {
      Execute<IBeginDragHandler>(drag, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
      d.dragging = true;
    }
  }
  if (!d.dragging) return;
  if (d.pointerPress && d.pointerPress.get() != drag) {
    // Dragging something else than what was pressed cancels the press and its click.
    Execute<IPointerUpHandler>(d.pointerPress.get(), "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    // Also keeps Release from sending a second OnPointerUp.
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
  }
  Execute<IDragHandler>(drag, "OnDrag", [&](IDragHandler& h) { h.OnDrag(d); });
}

void UISystem::Release(PointerEventData& d, GameObject* hit) {
  GameObject* press = d.pointerPress.get();
  if (press) Execute<IPointerUpHandler>(press, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit);
  // Compares handlers, not graphics: pressing a button's label and releasing over its icon still
  // clicks, as both lead up to the button.
  if (press && press == clickHandler && d.eligibleForClick) {
    Execute<IPointerClickHandler>(press, "OnPointerClick", [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  }
  if (d.pointerDrag && d.dragging) {
    Execute<IEndDragHandler>(d.pointerDrag.get(), "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(d); });
  }
  // Reset only after the handlers, which can still read dragging and the pressed objects during
  // up, click and end of drag.
  d.pressed = false;
  d.dragging = false;
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.rawPointerPress = nullptr;
  d.pointerDrag = nullptr;
}

void UISystem::Scroll(Vector2 position, Vector2 delta) {
  // Temporary data that never enters pointers_, so scrolling leaves presses alone.
  PointerEventData d;
  d.pointerId = -1;
  d.position = position;
  d.scrollDelta = delta;
  GameObject* hit = Raycast(position);
  ExecuteHierarchy<IScrollHandler>(hit, "OnScroll", [&](IScrollHandler& h) { h.OnScroll(d); });
}

// ---------------------------------------------------------------- layout

namespace {

// The topmost layout controllers under a canvas, as its rebuild's walk meets
// them: only they and what lies under them are ever laid out, and each one's
// layout is independent of the others'.
void CollectLayoutRoots(GameObject* o, std::vector<RectTransform*>& out) {
  // An object without a layout rectangle ends the search for its whole branch.
  RectTransform* rect = LayoutRebuilder::LayoutRect(o);
  if (!rect) return;
  if (LayoutRebuilder::IsLayoutController(o)) {
    out.push_back(rect);
    return;
  }
  for (int i = 0; i < o->childCount(); ++i) {
    GameObject* child = o->child(i);
    if (child->activeSelf() && !child->IsDestroyRequested()) CollectLayoutRoots(child, out);
  }
}

}  // namespace

void UISystem::RebuildLayouts() {
  // Where the layouts are is looked for again only when the object tree
  // changed: a frame of a still tree (a level full of health bars, none with a
  // layout) walks no canvas.
  const unsigned long structure = GameObject::structureGeneration();
  // The stored registration count starts at -1 and the live one at 0, so the first call always
  // searches.
  if (structure != layoutRootsAt_ || canvasRegistrations_ != layoutRootsRegistrations_) {
    layoutRootsAt_ = structure;
    layoutRootsRegistrations_ = canvasRegistrations_;
    layoutRoots_.clear();
    std::vector<RectTransform*> found;
    for (Canvas* c : SortedCanvases()) {
      // Nested canvases lie under a root and are met by its walk.
      if (!c->isRootCanvas()) continue;
      RectTransform* root = c->rectTransform();
      if (!Alive(root) || !root->gameObject()->activeSelf()) continue;
      CollectLayoutRoots(root->gameObject(), found);
    }
    for (RectTransform* r : found) layoutRoots_.emplace_back(r);
  }
  // A layout whose inputs hash as they did after its last pass is left as it
  // is: laying it out again would give the same rectangles.
  laidOutNext_.clear();
  for (const Ref<RectTransform>& ref : layoutRoots_) {
    RectTransform* r = ref.get();
    if (!r) continue;
    const GameObject* o = r->gameObject();
    std::uint64_t inputs = LayoutRebuilder::Fingerprint(r);
    // Pairs order by object first, and 0 is the smallest hash, so this lands on the object's entry
    // if it has one.
    auto last = std::lower_bound(laidOut_.begin(), laidOut_.end(), std::pair{o, std::uint64_t{0}});
    if (last == laidOut_.end() || last->first != o || last->second != inputs) {
      LayoutRebuilder::ForceRebuildLayoutImmediate(r);
      // Taken again because the pass may change what is hashed; keeping the earlier value could
      // make an unchanged layout look changed next frame.
      inputs = LayoutRebuilder::Fingerprint(r);
    }
    laidOutNext_.emplace_back(o, inputs);
  }
  // The binary search above needs this order next time. The list is built afresh on each call, so
  // vanished roots drop out, and the swap reuses both buffers.
  std::sort(laidOutNext_.begin(), laidOutNext_.end());
  laidOut_.swap(laidOutNext_);
}

void UISystem::LateUpdate() { RebuildLayouts(); }

}  // namespace engine
