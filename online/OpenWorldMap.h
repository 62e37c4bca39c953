#pragma once
// The open world's room controller: shows the open-world scene objects, blocks
// the portals for a few seconds after entry, moves the player to the world
// room of another map when a portal is used (leave, then join or create the
// map's room "<map number>", then load the map's scene), carries the hub's
// start-game path (leave the world room for a game room) and sends the chat
// line to the other players ("SendChatMessageRPC"). The room controller
// enables it only in open-world rooms, so only there it hears the service.

#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "core/MapPreferences.h"
#include "engine/Object.h"
#include "netrelay/Callbacks.h"

namespace netrelay {
class NetworkView;
struct MessageInfo;
}  // namespace netrelay

struct OpenWorldRoomInfo {
  std::string Name;
  int PlayersCount = 0;
};

class OpenWorldMap : public netrelay::NetworkBehaviour {
 public:
  static inline engine::Ref<OpenWorldMap> current;

  // A received chat line longer than this (in characters) is cut to it; the
  // own line is cut the same way before it goes out.
  static constexpr size_t MaxChatMessageLength = 200;

  bool ChangingWorldMap = false;  // a hop is under way
  GameSceneType mapToChange = GameSceneType::OnlineRoom;
  bool StartingGame = false;  // a start-game leave is under way
  float secondsCantUsePortals = 4;
  float timeCanUsePortals = -1;
  std::vector<engine::Ref<engine::GameObject>> objectsToActivateInOpenWorld;
  std::vector<std::string> mapsInLobby;
  engine::Ref<netrelay::NetworkView> view;
  std::string roomToConnectAfterLeave;

  // Game time is strictly past the portal block.
  bool CanUsePortals() const;

  void SetupMap();
  void SetOpenWorldObjects(bool isOpenWorld);
  void InitRoomsInfo() {}
  void ProcessRoomChanges(const OpenWorldRoomInfo& roomInfo);
  void GoWorldMap(GameSceneType map);
  void GoToGameRoom();
  void GoToGameRoom(const std::string& roomName);
  void SendChatMessage(const std::string& message);
  void SendChatMessageRPC(const std::string& name, const std::string& message, const netrelay::MessageInfo& info);
  void JoinRoom(const std::string& map);
  void CreateWorldRoom(GameSceneType map);
  void CreateGameRoom();
  void LeaveWorldMap() {}
  // A fresh start in the new room of a hop or a start-game leave (the scene stayed).
  void ResetForNewRoom();

  // The room name of a map's world room: its number in decimal.
  static std::string WorldRoomName(GameSceneType map);
  // New preferences with the defaults and the open-world mode.
  static MapPreferences OpenWorldPreferences();
  // The first `max` characters of a UTF-8 text.
  static std::string CutToLength(const std::string& text, size_t max);

  void Awake() override;

  void OnConnectedToMaster() override;
  void OnLeftRoom() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int code, const std::string& message) override;
  void OnJoinRandomFailed(int code, const std::string& message) override;
  void OnCreateRoomFailed(int code, const std::string& message) override;

 private:
  // Loads the target scene with the queue held; when the scene is the active
  // one (it stays), the room starts again in place.
  void LoadRoomScene(GameSceneType map, const MapPreferences& prefs);
};

// A portal of the hub: the own avatar walking into its trigger hops to the
// world room of targetMap.
class OpenWorldPortal : public engine::Component {
 public:
  int targetMap = 0;  // GameSceneType

  void OnTriggerEnter(engine::Collider& other) override;
};
