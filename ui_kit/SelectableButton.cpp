/*
 * Keeps one button's selected flag, highlight and click reporting. SetAction wraps the given
 * action in a listener on the Button; on a click the listener refreshes the Id and passes it on.
 * Selecting is left to the caller: the listener itself does not change IsSelected.
 */
#include "ui_kit/SelectableButton.h"

#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"

ENGINE_COMPONENT(SelectableButton) {
  FIELD(highlightedObject);
  METHOD(Select);
  METHOD(Deselect);
}

void SelectableButton::Awake() {
  // Taken together with the Id, because RefreshId renews the Id only when the parent differs from
  // this one.
  idParent_ = transform()->parent();
  Id = transform()->GetSiblingIndex();
  button = GetComponent<engine::Button>();
}

void SelectableButton::RefreshId() {
  // The engine has no notice of a new parent; the change is seen here, before
  // the Id is used.
  if (idParent_ == transform()->parent()) return;
  idParent_ = transform()->parent();
  Id = transform()->GetSiblingIndex();
}

void SelectableButton::Select() {
  IsSelected = true;
  if (highlightedObject) highlightedObject->SetActive(true);
}

void SelectableButton::Deselect() {
  IsSelected = false;
  if (highlightedObject) highlightedObject->SetActive(false);
}

void SelectableButton::SetAction(std::function<void(std::uint8_t)> action) {
  if (!button) button = GetComponent<engine::Button>();
  // An empty std::function would throw when the click calls it, so none is registered.
  if (!action) return;
  if (!button) {
    engine::Log::Warning(">>> SelectableButton '" + name() + "' has no Button to listen to");
    return;
  }
  engine::Ref<SelectableButton> self(this);
  button->onClick.AddListener(
      [self, action = std::move(action)] {
        SelectableButton* b = self.get();
        if (!b) return;
        b->RefreshId();
        action(static_cast<std::uint8_t>(b->Id));
      },
      this);
}

void SelectableButton::SetInteractable(bool interactable) {
  if (button) button->SetInteractable(interactable);
}
