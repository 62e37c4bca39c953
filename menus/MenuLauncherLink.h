#pragma once
// What the menus use of the menu's online launcher and of the multiplayer
// service's state, in one place.

#include <functional>
#include <string>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"

namespace engine {
class Object;
}
class OnlineLauncer;

namespace MenuLauncherLink {

// The service's connected and in-a-room states.
bool IsConnected();
bool InRoom();

// Adds the three handlers to the launcher's events; they live as long as the
// owner. Nothing when there is no launcher (logged).
void Follow(OnlineLauncer* launcher, const engine::Object* owner, std::function<void()> onConnected,
            std::function<void()> onDisconnected, std::function<void()> onJoined);

// The launcher's JoinOpenWorld().
void JoinOpenWorld(OnlineLauncer* launcher);
// The launcher's JoinLobby(openWorldCanConnect, no room name).
void JoinChosenOpenWorldLobby(OnlineLauncer* launcher);
// The launcher's CreateRoom(roomName, mapType, prefs).
void CreateRoom(OnlineLauncer* launcher, const std::string& roomName, GameSceneType mapType,
                const MapPreferences& prefs);

}  // namespace MenuLauncherLink
