#pragma once
// The room's game flow: the list of avatars in the room and the one observed
// value, CurrentTime, which only the master client writes. Its only kind is the
// open world's, OpenWorldFlow, which has no game states.

#include <vector>

#include "core/MapPreferences.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "netrelay/Observed.h"

namespace engine {
class ParticleSystem;
}
namespace netrelay {
class NetworkView;
struct Player;
}  // namespace netrelay
class PlayerController;

class BaseGameFlow : public engine::Component, public netrelay::IObserved {
 public:
  static inline engine::Ref<BaseGameFlow> current;

  std::vector<engine::Ref<PlayerController>> playersInRoom;
  bool playersIsDirty = false;
  float CurrentTime = 0;
  bool IsPublicRoom = true;
  std::vector<engine::Ref<engine::ParticleSystem>> particlesToStartOnEnding;
  engine::Ref<netrelay::NetworkView> View;

  // The live avatars, in list order.
  std::vector<PlayerController*> Players() const;

  void OnNetworkSerializeView(netrelay::SerializeStream& stream, const netrelay::MessageInfo& info) override;
  void Awake() override;
  void LateUpdate() override;  // the end-of-frame pruning

  virtual void SetupMap(const MapPreferences& preferences) = 0;
  virtual void SendMapPreferencesNewPlayer(const netrelay::Player& player) = 0;
  virtual void OnPlayerRejoin(const netrelay::Player& player) {}
  virtual void RemovePlayerReference(PlayerController& player);
  virtual void PrepareStateWaitPlayers() = 0;
  virtual void PrepareStateChoosingHunter() = 0;
  virtual void PrepareStatePlayingTag() = 0;
  virtual void PrepareStateEnd() = 0;
  virtual void UpdateWaitPlayersState() = 0;
  virtual void UpdatePlayingState() = 0;
  virtual void UpdateEndState() = 0;
  virtual bool PlayerCanMove(PlayerController& player) = 0;
  virtual bool DontSendTime() const = 0;

  // Called by the avatar before its first frame (no test for duplicates).
  void AddPlayerToList(PlayerController& player);
  // Authority only: the avatar goes on every client (online) or here (offline).
  void DeletePlayer(PlayerController* player);
  PlayerController* GetPlayerByActor(int actorNumber);
  void SetPlayersDirty() { playersIsDirty = true; }
  void RemoveNullPlayers();
  // Gathers the players' user ids (in a room of more than one) for nothing yet.
  void SendUsersToGameHistory();
};

class OpenWorldFlow : public BaseGameFlow {
 public:
  static inline engine::Ref<OpenWorldFlow> current;
  bool showedEndedTag = false;

  void Awake() override;
  void SetupMap(const MapPreferences&) override {}
  void SendMapPreferencesNewPlayer(const netrelay::Player&) override {}
  void OnPlayerRejoin(const netrelay::Player&) override {}
  void PrepareStateWaitPlayers() override {}
  void PrepareStateChoosingHunter() override {}
  void PrepareStatePlayingTag() override {}
  void PrepareStateEnd() override {}
  void UpdateWaitPlayersState() override {}
  void UpdatePlayingState() override {}
  void UpdateEndState() override;
  bool PlayerCanMove(PlayerController&) override { return true; }
  bool DontSendTime() const override { return false; }
};
