#pragma once
// The room controller of the room scene "OnlineRoom": whether play is
// networked and whether this client is the authority, the room's game mode,
// the own avatar's spawn, the player count and ping texts, the removal of
// avatars whose players are gone, the hand-over of the master role when the
// app goes to the background, the drop-and-rejoin routine, the way back to the
// menu, and a bot counter. It also installs the online layer's hooks into the
// character and the object factory when it wakes.

#include <memory>
#include <string>
#include <vector>

#include "core/GameConstants.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "netrelay/Callbacks.h"

namespace engine {
class Transform;
}
namespace netrelay {
class Client;
class NetworkView;
struct MessageInfo;
}  // namespace netrelay
class GameFactory;
class NicknamesRotator;
class PlayerController;

class RoomManager : public netrelay::NetworkBehaviour {
 public:
  static inline engine::Ref<RoomManager> current;

  static constexpr float SpawnDelaySeconds = 0.5f;
  // How far from every other avatar a spawn point must be to count as free:
  // two bodies and their name tags side by side, not one inside the other.
  static constexpr float SpawnClearance = 2.f;

  bool onStartWasInOnlineRoom = false;
  GameModeType GameMode = GameModeType::Tag;  // the room's mode, 0..255
  bool RoomClosed = false;
  bool IsLeavingRoom = false;  // set once by LeaveRoom
  bool IsRejoining = false;    // the rejoin routine runs
  int BotsCount = 0;
  int botsCountInOffline = 7;
  engine::Ref<NicknamesRotator> namesRotator;
  engine::Ref<engine::Transform> startHunterPoint;
  std::vector<engine::Ref<engine::Transform>> spawnPoints;
  engine::Ref<netrelay::NetworkView> View;
  std::shared_ptr<GameFactory> factory;
  bool watchAdOnLeaveRoom = false;
  int SecondsForReconnection = 20;
  // The avatar when the roster has no Agent at the selected index.
  std::string defaultAgentName = "Scout";

  // Connected to the service and inside a room.
  static bool InOnlineRoom();
  // In an online room: this client is the master client; outside one: always.
  static bool IsControllingRoom();
  // The process's client when one exists (never makes one).
  static std::shared_ptr<netrelay::Client> ExistingClient();
  // Sets the character's room hooks and the factory's networked spawn.
  static void InstallOnlineHooks();

  bool IsOpenWorld() const { return GameMode == GameModeType::OpenWorld; }
  int AllPlayersCount() const;

  void LeaveRoom(bool withAd);
  void GoMenu();
  void SetMeMasterClient(const netrelay::MessageInfo& info);
  void SetBotsCountRPC(uint8_t count, const netrelay::MessageInfo& info);
  void DeleteMissingPlayers();
  void SetupRoom(GameModeType gameMode);
  engine::Routine WaitForReconnection();
  // The room scene stays when a hop or a start-game leave ends in the scene
  // that is already active: the visit starts again in the new room.
  void RestartInNewRoom();

  void SpawnOnlineBot();
  void SpawnOnlineBotMaster();
  void DeleteOnlineBotsVisual(int countToDelete);
  void CloseRoom();
  void SetAnotherPlayerMaster();
  engine::Vector3 GetHunterSpawnpoint() const;
  engine::Vector3 GetRunnerRandomSpawnpoint() const;
  // Where the own avatar starts: a spawn point, at random, that no other
  // avatar of the room holds (see FreeSpawnPoints); with none free, the one
  // farthest from the others.
  engine::Vector3 GetStartSpawnPointInOnline() const;
  void PlacePlayerOnSpawnpoint() {}
  void UpdateCanStartGameButton() {}

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  void OnPlayerEnteredRoom(const netrelay::Player& player) override;
  void OnPlayerLeftRoom(const netrelay::Player& player) override;
  void OnMasterClientSwitched(const netrelay::Player& newMaster) override;
  void OnLeftRoom() override;
  void OnDisconnected(netrelay::DisconnectCause cause) override;

 private:
  engine::Routine RoomStart(bool resumeQueueAfterSpawn);
  engine::Routine DeleteMissingPlayersNextFrame();
  std::string AvatarPath() const;
  // The positions the room's other networked creations hold: where they stand
  // when they are in the scene, else where they were created (the room's cache
  // as the join brought it; their own messages wait in the held queue).
  std::vector<engine::Vector3> OtherCreationPositions() const;
  void SendBotsCount();
};
