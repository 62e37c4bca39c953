#pragma once
// How the character's health asks the booster view to refresh its second-life
// indicator after a revival (BoosterGameplayView.Instance.UpdateUI()) without
// depending on the view. The view sets UpdateUI in its source file to a
// function that refreshes its live instance and does nothing without one:
//
//   static const bool hooked = [] {
//     BoosterRefreshHook::UpdateUI = [] {
//       if (auto* v = BoosterGameplayView::Instance.get()) v->UpdateUI();
//     };
//     return true;
//   }();

#include <functional>

struct BoosterRefreshHook {
  static inline std::function<void()> UpdateUI;

  // False when no booster view is hooked in.
  static bool Refresh() {
    if (!UpdateUI) return false;
    UpdateUI();
    return true;
  }
};
