// The profile's messages to the player (a save that failed, a purchase taken
// back) appear on the toast banner of the scene, when the scene has one.

#include "core/Player.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "ui_kit/NotificationView.h"

namespace {
const bool linked = [] {
  Player::ShowToast = [](const std::string& text) -> std::function<Player::ToastState()> {
    engine::World* world = engine::World::Current();
    NotificationView* banner = world ? world->FindObjectOfType<NotificationView>() : nullptr;
    if (!banner || banner->IsShowing) return nullptr;
    banner->Notify(text);
    return [shown = engine::Ref<NotificationView>(banner)] {
      NotificationView* view = shown.get();
      // A banner switched off or gone mid-toast stops showing it unseen.
      if (!view || view->IsDestroyRequested() || !view->gameObject()->activeInHierarchy())
        return Player::ToastState::Lost;
      return view->IsShowing ? Player::ToastState::Showing : Player::ToastState::Seen;
    };
  };
  return true;
}();
}  // namespace
