/*
 * Classifies components by the interface types they derive from and finds the first one of a given
 * kind on an object. A lookup tries a small cache, then a map, and runs the casts when neither
 * knows the concrete type. Both tables are shared and unlocked, so callers must keep to one
 * thread.
 */
#include "engine/ui/UiKinds.h"

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

namespace {
// A small direct-mapped cache in front of the map: a walk meets few types.
struct CacheSlot {
  const std::type_info* type = nullptr;
  uint16_t kind = 0;
};
CacheSlot gCache[64];
}  // namespace

uint16_t UiKindOf(const Component* c) {
  static std::unordered_map<const std::type_info*, uint16_t> kinds;
  const std::type_info* t = &typeid(*c);
  // Types whose addresses share a slot evict each other here, and the map still answers for them.
  CacheSlot& slot = gCache[(reinterpret_cast<uintptr_t>(t) >> 4) & 63];
  if (slot.type == t) return slot.kind;
  auto it = kinds.find(t);
  if (it != kinds.end()) {
    slot = {t, it->second};
    return it->second;
  }
  // One type can set several bits. Zero is stored too, so a type that matches nothing skips the
  // casts next time.
  uint16_t k = 0;
  if (dynamic_cast<const RectTransform*>(c)) k |= kUiRect;
  if (dynamic_cast<const Graphic*>(c)) k |= kUiGraphic;
  if (dynamic_cast<const LayoutGroup*>(c)) k |= kUiLayoutGroup;
  if (dynamic_cast<const LayoutElement*>(c)) k |= kUiLayoutElement;
  if (dynamic_cast<const ContentSizeFitter*>(c)) k |= kUiFitter;
  if (dynamic_cast<const CanvasGroup*>(c)) k |= kUiCanvasGroup;
  if (dynamic_cast<const RectMask2D*>(c)) k |= kUiRectMask;
  if (dynamic_cast<const Canvas*>(c)) k |= kUiCanvas;
  kinds.emplace(t, k);
  slot = {t, k};
  return k;
}

Component* FindUi(const GameObject* object, UiKind kind) {
  for (auto& c : object->components()) {
    if (!c->IsDestroyRequested() && (UiKindOf(c.get()) & kind)) return c.get();
  }
  return nullptr;
}

// The kUiRect bit is set only after a successful cast to RectTransform, so static_cast is valid
// here, and null stays null.
RectTransform* RectOf(const GameObject* object) { return static_cast<RectTransform*>(FindUi(object, kUiRect)); }

}  // namespace engine
