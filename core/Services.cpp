/*
 * Keeps the reset hooks in a list built on first use and runs them in the order they were added.
 */
#include "core/Services.h"

std::vector<std::function<void()>>& Services::ResetHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

void Services::ResetAll() {
  // The hooks stay listed afterwards, because each slot's hooked flag stays set and adds no second
  // one.
  for (auto& reset : ResetHooks()) reset();
}
