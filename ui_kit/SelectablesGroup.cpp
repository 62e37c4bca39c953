/*
 * Keeps one button of a group selected. Start collects the buttons first, then gives each a click
 * action, then selects entry 0; a later click comes back through ChangeSelected with the button's
 * Id as the index. Enabling the group and making it interactive again take the same path, which
 * raises the event once the buttons and currentSelected are up to date.
 */
#include "ui_kit/SelectablesGroup.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"

ENGINE_COMPONENT(SelectablesGroup) {
  FIELD(findInChildren);
  FIELD(selectableButtons);
  FIELD(currentSelected);
  FIELD(targetCanvasGroup);
  FIELD(notActiveAlpha);
  FIELD(onSelectedChanged);
}
UI_METHOD(SelectablesGroup, SetInteractable);

// Before Start has collected the children the list may be empty; ChangeSelected then returns
// without an event.
void SelectablesGroup::OnEnable() { ChangeSelected(0); }

void SelectablesGroup::Start() {
  if (findInChildren) {
    // Child order becomes list order, which is what lets a button's sibling index serve as its
    // list index.
    for (engine::Transform* child : transform()->children()) {
      if (auto* b = child->gameObject()->GetComponent<SelectableButton>()) {
        selectableButtons.emplace_back(b);
      } else {
        engine::Log::Error("SelectableGroup should contain in children ONLY SelectableButtons!");
      }
    }
  }
  engine::Ref<SelectablesGroup> self(this);
  for (auto& b : selectableButtons) {
    if (b) b->SetAction([self](std::uint8_t n) {
      if (SelectablesGroup* g = self.get()) g->ChangeSelected(n);
    });
  }
  ChangeSelected(0);
}

void SelectablesGroup::ChangeSelected(std::uint8_t newSelected) {
  if (selectableButtons.empty()) return;
  // A click reports its button's sibling index; in a group whose children are
  // not exactly its buttons (the error logged at start) it may name no entry.
  if (newSelected >= selectableButtons.size() || !selectableButtons[newSelected]) {
    engine::Log::Warning(">>> SelectablesGroup '" + name() + "' has no button at index " +
                         std::to_string(newSelected) + "; the selection is kept");
    return;
  }
  // The old button is deselected before the new one is selected, so choosing the same index again
  // leaves it selected. The range check covers a currentSelected loaded from a document.
  if (currentSelected >= 0 && currentSelected < static_cast<int>(selectableButtons.size())) {
    if (SelectableButton* current = selectableButtons[currentSelected].get()) current->Deselect();
  }
  selectableButtons[newSelected]->Select();
  currentSelected = newSelected;
  onSelectedChanged.Invoke(newSelected);
}

void SelectablesGroup::SetInteractable(bool interactable) {
  for (auto& b : selectableButtons) {
    if (b) b->SetInteractable(interactable);
  }
  if (interactable) {
    if (targetCanvasGroup) targetCanvasGroup->alpha = 1;
    ChangeSelected(0);
    return;
  }
  if (targetCanvasGroup) targetCanvasGroup->alpha = notActiveAlpha;
  if (currentSelected >= 0 && currentSelected < static_cast<int>(selectableButtons.size())) {
    if (SelectableButton* current = selectableButtons[currentSelected].get()) current->Deselect();
  }
}
