#pragma once
// One coin label: shows the balance (PlayerData.cash in decimal) when it
// starts, every time it is enabled and when its menu refreshes it. Without a
// profile the label keeps its text.

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Text;
}

class BankUpdater : public engine::Component {
 public:
  engine::Ref<engine::Text> bankText;

  void Start() override { RefreshBank(); }
  void OnEnable() override { RefreshBank(); }
  void RefreshBank();
};
