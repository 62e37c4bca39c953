/*
 * Passes the menus' requests to the online launcher and turns its state into a status line and
 * button states. The calls that need the launcher check it for null first, so a menu without one
 * logs a warning and carries on. ShowConnectionStatus also takes a null launcher, which only rules
 * out the update message.
 */
#include "menus/MenuLauncherLink.h"

#include "engine/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "netrelay/Network.h"
#include "online/OnlineLauncer.h"
#include "ui_kit/LoadingIndicatorButton.h"

namespace MenuLauncherLink {

bool IsConnected() { return netrelay::Network::IsConnected(); }
bool InRoom() { return netrelay::Network::InRoom(); }

namespace {
bool Present(OnlineLauncer* launcher, const char* what) {
  if (!launcher) engine::Log::Warning(std::string(">>> The menu has no online launcher for ") + what);
  return launcher != nullptr;
}
}  // namespace

void Follow(OnlineLauncer* launcher, const engine::Object* owner, std::function<void()> onConnected,
            std::function<void()> onDisconnected, std::function<void()> onJoined) {
  if (!Present(launcher, "the connection status")) return;
  launcher->onConnected.AddListener(std::move(onConnected), owner);
  launcher->onDisconnected.AddListener(std::move(onDisconnected), owner);
  launcher->onJoinedCallback.AddListener(std::move(onJoined), owner);
}

void ShowConnectionStatus(const OnlineLauncer* launcher, bool connected, engine::Text* line,
                          const std::vector<engine::Ref<LoadingIndicatorButton>>& buttons, const char* waiting) {
  // Without a line the buttons are left as they were too.
  if (!line) return;
  // The flag counts only while connected is false; a null launcher counts as flag not set.
  bool mustUpdate = !connected && launcher && launcher->mustUpdateGame;
  line->text = connected ? "" : mustUpdate ? OnlineLauncer::UpdateGameText : waiting;
  for (const auto& button : buttons) {
    LoadingIndicatorButton* b = button.get();
    if (!b) continue;
    b->SetLoading(!connected && !mustUpdate);
    // SetLoading(false) is also what a connected menu gets, so the refused state needs this extra
    // step to keep the button from working.
    if (mustUpdate && b->selectable) b->selectable->SetInteractable(false);
  }
}

void JoinOpenWorld(OnlineLauncer* launcher) {
  if (Present(launcher, "the open world")) launcher->JoinOpenWorld();
}

void JoinChosenOpenWorldLobby(OnlineLauncer* launcher) {
  // openWorldCanConnect is read only after Present returns true, so a null launcher is not
  // dereferenced.
  if (Present(launcher, "the open world")) launcher->JoinLobby(launcher->openWorldCanConnect, std::nullopt);
}

void CreateRoom(OnlineLauncer* launcher, const std::string& roomName, GameSceneType mapType,
                const MapPreferences& prefs) {
  if (Present(launcher, "a new room")) launcher->CreateRoom(roomName, mapType, prefs);
}

}  // namespace MenuLauncherLink
