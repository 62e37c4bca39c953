#pragma once
// One button of a one-of-many group (SelectablesGroup on its parent). A click
// reports the button's Id: the index of its object among its parent's
// children, taken when the object wakes and again after its parent changes.

#include <cstdint>
#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Selectable.h"

class SelectableButton : public engine::Component {
 public:
  // Whether this button is its group's current choice; written only by the button.
  bool IsSelected = false;
  // The sibling index of the button's object.
  int Id = 0;
  // Shown while selected, hidden otherwise (optional).
  engine::Ref<engine::GameObject> highlightedObject;
  // The click button of the same object, taken when the object wakes.
  engine::Ref<engine::Button> button;

  void Awake() override;

  void Select();
  void Deselect();
  // Adds a click listener: each click calls action with Id as it is at the
  // moment of the click, in 8 bits (modulo 256). Listeners accumulate.
  void SetAction(std::function<void(std::uint8_t)> action);
  // Whether the click button reacts.
  void SetInteractable(bool interactable);

 private:
  void RefreshId();
  engine::Ref<engine::Transform> idParent_;  // the parent the Id was taken under
};
