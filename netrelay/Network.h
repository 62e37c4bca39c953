#pragma once
// The process's connection to the multiplayer service, as the game calls it:
// one default client per engine world (the run), stepped once per frame by the
// network system, so it survives scene loads.
//
//   netrelay::Network::ConnectUsingSettings();
//   netrelay::Network::JoinLobby("openworld_0");
//   netrelay::Network::Instantiate("Agents/Scout", pos, rot);
//
// Everything here acts on Network::DefaultClient(); see Client for the rules.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"
#include "netrelay/Client.h"

namespace netrelay {

// Steps every client of the world: receive and handle in Update, observed state
// and sending in LateUpdate.
class NetworkSystem : public engine::EngineSystem {
 public:
  ~NetworkSystem() override;
  void Update() override;
  void LateUpdate() override;
  int Order() const override { return -50; }

  std::shared_ptr<Client> DefaultClient();
  // The default client when one has been made (never makes one).
  std::shared_ptr<Client> ExistingDefaultClient() const { return default_; }
  void Add(const std::shared_ptr<Client>& client);
  // The client is no longer stepped by the world (its owner steps it).
  void Remove(const Client* client);

 private:
  std::shared_ptr<Client> default_;
  std::vector<std::weak_ptr<Client>> clients_;
};

class Network {
 public:
  static Client& DefaultClient();
  static std::shared_ptr<Client> DefaultClientShared();

  static bool ConnectUsingSettings();  // settings from engine::Settings on the first call
  static void Disconnect();
  static bool ReconnectAndRejoin();
  static bool IsConnected();
  static bool IsConnectedAndReady() { return IsConnected(); }
  static ClientState State();
  static bool InLobby();
  static bool InRoom();
  static bool IsJoining();
  static bool IsMasterClient();
  static std::optional<std::string> CurrentLobby();
  static const Room* CurrentRoom();
  static Player LocalPlayer();
  static Player MasterClient();
  static std::string NickName();
  static void SetNickName(const std::string& nickname);
  static std::string UserId();
  static std::string CloudRegion();

  static bool JoinLobby(const std::string& name);
  static bool LeaveLobby();
  static bool JoinRandomRoom(const Properties& expected = {}, int expectedMaxPlayers = 0,
                             MatchingMode matching = MatchingMode::FillRoom,
                             std::optional<std::string> lobby = std::nullopt);
  static bool JoinRoom(const std::string& name);
  static bool CreateRoom(const std::string& name, const RoomOptions& options,
                         std::optional<std::string> lobby = std::nullopt);
  static bool LeaveRoom(bool becomeInactive = false);
  static bool SetMasterClient(int actorNumber);

  static void SetMessageQueueRunning(bool running);
  static bool IsMessageQueueRunning();
  static void SendAllOutgoingCommands();

  static engine::GameObject* Instantiate(const std::string& path, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, uint8_t group = 0, Value data = {});
  static bool Destroy(engine::GameObject* object);
  static NetworkView* GetView(int viewId);

  static bool LoadLevel(const std::string& sceneName);
  static float LevelLoadingProgress();
  static int GetPing();
  static int ServerMeasuredPing();
};

}  // namespace netrelay
