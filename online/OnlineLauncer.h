#pragma once
// The menu scene's connection and matchmaking component. It connects the game
// to the multiplayer service when the menu starts (and again 0.5 s after every
// disconnect), picks the open-world lobby from the lobby statistics, matches
// the player into a room of that lobby (or creates one) and hands over to the
// room scene "OnlineRoom" with the incoming messages held back until the scene
// is ready.
//
// What the menus call:
//   launcher->JoinOpenWorld();                        // the open-world entry
//   launcher->JoinLobby(launcher->openWorldCanConnect); // the same, by lobby name
//   launcher->CreateRoom("myroom", GameSceneType::OnlineRoom, std::nullopt);
//   launcher->onConnected.AddListener([this] { ... }, this);   // also onDisconnected, onJoinedCallback

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"
#include "engine/Event.h"
#include "engine/Routine.h"
#include "netrelay/Callbacks.h"

// The menu's toast banner as the launcher reaches it: the menu view sets these
// when it wakes (holding itself by a Ref). Unset, a failure only reaches the log.
struct LauncherMenuHooks {
  // MenuView.current.ShowCantJoinRoomWithId(): "Unable to find room with this name."
  static inline std::function<void()> ShowCantJoinRoomWithId;
  // MenuView.current.notificationView.Notify(text)
  static inline std::function<void(const std::string&)> Notify;
};

class OnlineLauncer : public netrelay::NetworkBehaviour {
 public:
  static constexpr float ReconnectSecondsDelay = 0.5f;
  static constexpr const char* OpenWorldLobbyPrefix = "openworld_";
  static constexpr const char* MapPropKey = "map";
  static constexpr const char* LogPrefix = "[NETRELAY] >>>  ";
  // What the menus show in place of "CONNECTING TO SERVER..." once the server
  // has refused this version of the game.
  static constexpr const char* UpdateGameText = "UPDATE THE GAME TO PLAY ONLINE";

  bool IsInOpenWorld = false;
  std::optional<MapPreferences> mapPreferencesForCreation;
  engine::Event<> onConnected;       // every arrival on the master server
  engine::Event<> onDisconnected;    // every disconnect
  engine::Event<> onJoinedCallback;  // a join attempt ended (scene load requested, or a failure)
  std::optional<std::string> roomToConnectInLobby;
  std::string openWorldCanConnect = "openworld_0";
  // The server plays another version of the game and refuses this one every
  // time: no more connection attempts in this visit of the menu.
  bool mustUpdateGame = false;

  void JoinOpenWorld();
  void JoinLobby(const std::string& name, std::optional<std::string> roomInLobby = std::nullopt);
  void JoinRandomRoom(GameModeType gameMode);
  void JoinRoom(const std::string& roomName);
  void CreateRoom(std::optional<std::string> roomName, GameSceneType map, std::optional<MapPreferences> mapPrefs);
  // The service's current lobby while in the open world, otherwise none.
  std::optional<std::string> CurrentWorld() const;

  void Start() override;

  void OnConnectedToMaster() override;
  void OnDisconnected(netrelay::DisconnectCause cause) override;
  void OnRegionListReceived(const std::vector<std::string>& regions) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnLobbyStatisticsUpdate(const std::vector<netrelay::LobbyStatistics>& lobbies) override;
  void OnRoomListUpdate(const std::vector<netrelay::RoomInfo>& rooms) override;
  void OnJoinedRoom() override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnCreateRoomFailed(int code, const std::string& message) override;

  static void Log(const std::string& message);
  static void LogWarning(const std::string& message);

 private:
  void ConnectToMasterServer();
  engine::Routine ConnectToMasterWithDelay();
  engine::Routine ApplyVolumeWhenReady();
  void TryLoadScene();
};
