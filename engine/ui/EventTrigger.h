#pragma once
// A list of pointer entries on a widget: each entry names an event (down, up,
// click, begin drag, drag, end drag, scroll) and holds a callback. Entries come
// from the document or are appended from code at run time. A trigger catches
// every pointer event it lists a kind for, and also the others (they stop
// there, as with any handler).

#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIEvent.h"

namespace engine {

enum class EventTriggerType {
  PointerDown = 0,
  PointerUp = 1,
  PointerClick = 2,
  BeginDrag = 3,
  Drag = 4,
  EndDrag = 5,
  Scroll = 6,
  InitializePotentialDrag = 7,
};

template <>
struct FieldIO<EventTriggerType> {
  // A name ("BeginDrag") or its number.
  static void Read(const Json& j, EventTriggerType& t, LoadContext& ctx);
};

class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IScrollHandler {
 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerDown;
    UIEvent<PointerEventData&> callback;
  };
  std::vector<Entry> triggers;

  // Appends an entry; with an owner, the callback is dropped when it is destroyed.
  void AddEntry(EventTriggerType type, std::function<void(PointerEventData&)> callback,
                const Object* owner = nullptr);

  void OnPointerDown(PointerEventData& d) override { Fire(EventTriggerType::PointerDown, d); }
  void OnPointerUp(PointerEventData& d) override { Fire(EventTriggerType::PointerUp, d); }
  void OnPointerClick(PointerEventData& d) override { Fire(EventTriggerType::PointerClick, d); }
  void OnInitializePotentialDrag(PointerEventData& d) override { Fire(EventTriggerType::InitializePotentialDrag, d); }
  void OnBeginDrag(PointerEventData& d) override { Fire(EventTriggerType::BeginDrag, d); }
  void OnDrag(PointerEventData& d) override { Fire(EventTriggerType::Drag, d); }
  void OnEndDrag(PointerEventData& d) override { Fire(EventTriggerType::EndDrag, d); }
  void OnScroll(PointerEventData& d) override { Fire(EventTriggerType::Scroll, d); }

 private:
  void Fire(EventTriggerType type, PointerEventData& data);
};

template <>
struct FieldIO<EventTrigger::Entry> {
  // {"eventID": "PointerDown", "callback": [calls...]}
  static void Read(const Json& j, EventTrigger::Entry& e, LoadContext& ctx);
};

}  // namespace engine
