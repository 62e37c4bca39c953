#pragma once
// What the ad components need from the menus, installed by the menus so this
// folder does not depend on them.

#include <functional>

namespace AdsHooks {
// Refreshes the Agent menu's coin labels (AgentMenuManager.instance.UpdateBank())
// when an Agent menu exists; empty until the menus install it.
inline std::function<void()> UpdateAgentBank;
}  // namespace AdsHooks
