#pragma once
// What the menus use of the menu's online launcher and of the multiplayer
// service's state, in one place.

#include <functional>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"

#include "engine/Object.h"

namespace engine {
class Text;
}
class LoadingIndicatorButton;
class OnlineLauncer;

namespace MenuLauncherLink {

// The service's connected and in-a-room states.
bool IsConnected();
bool InRoom();

// Adds the three handlers to the launcher's events; they live as long as the
// owner. Nothing when there is no launcher (logged).
void Follow(OnlineLauncer* launcher, const engine::Object* owner, std::function<void()> onConnected,
            std::function<void()> onDisconnected, std::function<void()> onJoined);

// A menu's connection status: the line is empty and the buttons work while
// connected; while not, the line is `waiting` and the buttons load, unless the
// server has refused this version of the game: then the line tells the player
// to update it and the buttons stay still (neither loading nor working).
void ShowConnectionStatus(const OnlineLauncer* launcher, bool connected, engine::Text* line,
                          const std::vector<engine::Ref<LoadingIndicatorButton>>& buttons, const char* waiting);

// The launcher's JoinOpenWorld().
void JoinOpenWorld(OnlineLauncer* launcher);
// The launcher's JoinLobby(openWorldCanConnect, no room name).
void JoinChosenOpenWorldLobby(OnlineLauncer* launcher);
// The launcher's CreateRoom(roomName, mapType, prefs).
void CreateRoom(OnlineLauncer* launcher, const std::string& roomName, GameSceneType mapType,
                const MapPreferences& prefs);

}  // namespace MenuLauncherLink
