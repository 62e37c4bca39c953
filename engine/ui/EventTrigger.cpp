/*
 * Fills a widget's trigger list from a document or from code and runs the callbacks whose kind
 * matches an incoming pointer event. Entries from both sources share one list and run in list
 * order, so several of one kind all run.
 */
#include "engine/ui/EventTrigger.h"

#include "engine/ui/NamedEnum.h"

namespace engine {

void FieldIO<EventTriggerType>::Read(const Json& j, EventTriggerType& t, LoadContext&) {
  // Each name stands at the index equal to its enum value.
  static const char* const names[] = {"PointerDown", "PointerUp", "PointerClick", "BeginDrag",
                                      "Drag",        "EndDrag",   "Scroll",       "InitializePotentialDrag"};
  ReadNamedEnum(j, t, names);
}

// A missing key leaves its member as it was: a new entry without eventID listens for PointerDown.
void FieldIO<EventTrigger::Entry>::Read(const Json& j, EventTrigger::Entry& e, LoadContext& ctx) {
  if (!j.is_object()) throw std::invalid_argument("a trigger entry is an object {eventID, callback}");
  if (j.contains("eventID")) FieldIO<EventTriggerType>::Read(j["eventID"], e.eventID, ctx);
  if (j.contains("callback")) FieldIO<UIEvent<PointerEventData&>>::Read(j["callback"], e.callback, ctx);
}

ENGINE_COMPONENT(engine::EventTrigger) { FIELD(triggers); }

void EventTrigger::AddEntry(EventTriggerType type, std::function<void(PointerEventData&)> callback,
                            const Object* owner) {
  Entry e;
  e.eventID = type;
  e.callback.AddListener(std::move(callback), owner);
  triggers.push_back(std::move(e));
}

void EventTrigger::Fire(EventTriggerType type, PointerEventData& data) {
  // By index: a callback may append entries.
  for (size_t i = 0; i < triggers.size(); ++i) {
    if (triggers[i].eventID == type) triggers[i].callback.Invoke(data);
  }
}

}  // namespace engine
