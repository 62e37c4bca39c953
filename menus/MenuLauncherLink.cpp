#include "menus/MenuLauncherLink.h"

#include "engine/Log.h"
#include "netrelay/Network.h"
#if __has_include("online/OnlineLauncer.h")
#include "online/OnlineLauncer.h"
#define MENUS_HAVE_LAUNCHER 1
#endif

namespace MenuLauncherLink {

bool IsConnected() { return netrelay::Network::IsConnected(); }
bool InRoom() { return netrelay::Network::InRoom(); }

namespace {
bool Present(OnlineLauncer* launcher, const char* what) {
  if (!launcher) engine::Log::Warning(std::string(">>> The menu has no online launcher for ") + what);
  return launcher != nullptr;
}
}  // namespace

#ifdef MENUS_HAVE_LAUNCHER
void Follow(OnlineLauncer* launcher, const engine::Object* owner, std::function<void()> onConnected,
            std::function<void()> onDisconnected, std::function<void()> onJoined) {
  if (!Present(launcher, "the connection status")) return;
  launcher->onConnected.AddListener(std::move(onConnected), owner);
  launcher->onDisconnected.AddListener(std::move(onDisconnected), owner);
  launcher->onJoinedCallback.AddListener(std::move(onJoined), owner);
}

void JoinOpenWorld(OnlineLauncer* launcher) {
  if (Present(launcher, "the open world")) launcher->JoinOpenWorld();
}

void JoinChosenOpenWorldLobby(OnlineLauncer* launcher) {
  if (Present(launcher, "the open world")) launcher->JoinLobby(launcher->openWorldCanConnect, std::nullopt);
}

void CreateRoom(OnlineLauncer* launcher, const std::string& roomName, GameSceneType mapType,
                const MapPreferences& prefs) {
  if (Present(launcher, "a new room")) launcher->CreateRoom(roomName, mapType, prefs);
}
#else
void Follow(OnlineLauncer* launcher, const engine::Object*, std::function<void()>, std::function<void()>,
            std::function<void()>) {
  Present(launcher, "the connection status");
}
void JoinOpenWorld(OnlineLauncer* launcher) { Present(launcher, "the open world"); }
void JoinChosenOpenWorldLobby(OnlineLauncer* launcher) { Present(launcher, "the open world"); }
void CreateRoom(OnlineLauncer* launcher, const std::string&, GameSceneType, const MapPreferences&) {
  Present(launcher, "a new room");
}
#endif

}  // namespace MenuLauncherLink
