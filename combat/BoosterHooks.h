#pragma once
// How the controls' booster buttons start the in-level boosters without
// depending on the booster view. The view implements BoosterStarter and, in its
// source file, sets BoosterHooks::Instance to a function that returns its live
// instance (null when there is none):
//
//   static const bool hooked = [] {
//     BoosterHooks::Instance = []() -> BoosterStarter* { return BoosterGameplayView::Instance.get(); };
//     return true;
//   }();

#include <functional>

class BoosterStarter {
 public:
  virtual ~BoosterStarter() = default;
  virtual void SetShieldBooster() = 0;
  virtual void SetEnergyBooster() = 0;
  virtual void SetSpeedBooster() = 0;
  virtual void SetSecondlifeBooster() = 0;
};

struct BoosterHooks {
  // The booster view of the running scene, or null.
  static inline std::function<BoosterStarter*()> Instance;

  static BoosterStarter* Current() { return Instance ? Instance() : nullptr; }
};
