#pragma once
// A one-of-many button group on the parent of its SelectableButtons. The
// selection is an index into selectableButtons; every enable of the group
// returns it to 0 and raises onSelectedChanged, and so does start, once the
// buttons have been collected from the direct children.
//
//   group->onSelectedChanged.AddListener([this](std::uint8_t n) { ... }, this);

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIEvent.h"
#include "ui_kit/SelectableButton.h"

class SelectablesGroup : public engine::Component {
 public:
  // Collect the buttons from the direct children at start (after any listed ones).
  bool findInChildren = true;
  std::vector<engine::Ref<SelectableButton>> selectableButtons;
  int currentSelected = 0;
  // Dimmed to notActiveAlpha while the group is not interactive.
  engine::Ref<engine::CanvasGroup> targetCanvasGroup;
  float notActiveAlpha = 0.5f;
  // Raised with the new index on every change.
  engine::UIEvent<std::uint8_t> onSelectedChanged;

  void OnEnable() override;
  void Start() override;

  // Selects a list index; selecting the current one again still raises the event.
  void ChangeSelected(std::uint8_t newSelected);
  // true: every button reacts, alpha 1, and the choice returns to the first
  // button. false: no button reacts, the group dims and the current button is
  // deselected (currentSelected kept, no event).
  void SetInteractable(bool interactable);
};
