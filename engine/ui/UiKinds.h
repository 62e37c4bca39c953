#pragma once
// What a component is to the interface, found once per concrete type: the
// per-frame walks over the widget tree test these bits instead of casting
// every component to every widget type.

#include <cstdint>

#include "engine/Component.h"

namespace engine {

class RectTransform;

enum UiKind : uint16_t {
  kUiRect = 1 << 0,
  kUiGraphic = 1 << 1,
  kUiLayoutGroup = 1 << 2,
  kUiLayoutElement = 1 << 3,
  kUiFitter = 1 << 4,
  kUiCanvasGroup = 1 << 5,
  kUiRectMask = 1 << 6,
  kUiCanvas = 1 << 7,
};

uint16_t UiKindOf(const Component* component);

// The first live component of the kind on the object, or null.
Component* FindUi(const GameObject* object, UiKind kind);
RectTransform* RectOf(const GameObject* object);

}  // namespace engine
