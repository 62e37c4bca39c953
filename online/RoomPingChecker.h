#pragma once
// Moves the master role to a clearly faster player: every client that is not
// the master reports its ping to the master every 5 s ("AddPlayerPing"), and
// the master, when its own ping is at least 90 ms, asks the service to make the
// player with the lowest report the master when that report is more than
// 20 ms below its own. Every figure is the round trip the server measures: a
// report counts with the one stamped on the call for its sender, so nobody wins
// the role by claiming a ping it does not have, and the master's own is the one
// the server sends back with each answer to its pings, so that like is
// compared with like.

#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace netrelay {
class NetworkView;
struct MessageInfo;
}  // namespace netrelay
class PlayerController;

class RoomPingChecker : public engine::Component {
 public:
  static inline engine::Ref<RoomPingChecker> current;

  float minPingToChangeMaster = 90;
  float minDifferenceToChangeMaster = 20;
  float delayToSendCheckPing = 5;
  float nextTimeToSendCheckPing = 0;
  // The last report of each other avatar (the server's figure, ms), in the order first reported.
  std::vector<std::pair<engine::Ref<PlayerController>, int>> viewsPing;
  engine::Ref<netrelay::NetworkView> View;

  bool CanSendCheckPing();
  void TrySendPingToMaster();
  void CheckForChangingMaster();
  void AddPlayerPing(int16_t viewId, int16_t ping, const netrelay::MessageInfo& info);
  void RemovePlayer(PlayerController& player);
  // The report stored for the avatar, or -1.
  int ReportOf(const PlayerController* player) const;

  void Awake() override;
  void Update() override;

 private:
  int CurrentPing() const;
};
