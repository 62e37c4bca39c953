// The profile's messages to the player (a save that failed, a purchase taken
// back) appear on the toast banner of the scene, when the scene has one.

#include "core/Player.h"
#include "engine/World.h"
#include "ui_kit/NotificationView.h"

namespace {
const bool linked = [] {
  Player::ShowToast = [](const std::string& text) {
    engine::World* world = engine::World::Current();
    NotificationView* banner = world ? world->FindObjectOfType<NotificationView>() : nullptr;
    if (!banner || banner->IsShowing) return false;
    banner->Notify(text);
    return true;
  };
  return true;
}();
}  // namespace
