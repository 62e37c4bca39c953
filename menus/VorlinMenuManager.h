#pragma once
// The Vorlin faction's menu: shows the showcase model of the selected Vorlin
// and refreshes the Vorlin coin labels. VorlinMenuManager::Instance is the
// first live one to wake.

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "menus/FactionMenuLinks.h"

class BankUpdater;
class SpringBackRotation;
class VorlinShowCase;

class VorlinMenuManager : public engine::Component, public VorlinMenuLink {
 public:
  static inline engine::Ref<VorlinMenuManager> Instance;

  std::vector<engine::Ref<VorlinShowCase>> Vorlinsts;
  std::vector<engine::Ref<::BankUpdater>> BankUpdater;
  engine::Ref<VorlinShowCase> currentVorlin;
  engine::Ref<::SpringBackRotation> springBackRotation;

  void Awake() override;
  void Start() override { Init(); }

  // The Vorlin shop's first-run grant, then the selected showcase.
  void Init() override;
  void ActivateVorlin() override;
  void CheckVorlin(int vorlinid);
  void UpdateBank() override;

  // VorlinMenuLink
  std::vector<engine::Ref<VorlinShowCase>> ShowCases() const override { return Vorlinsts; }
};
