/*
 * Each frame Update takes one of two paths by role, both paced by the timer in CanSendCheckPing. A
 * client that is not the master sends its avatar's view id by RPC, and AddPlayerPing on the master
 * stores a figure for that avatar in viewsPing. The master's own turn scans that list and may ask
 * the network layer for a new master. Update does nothing until the client is in an online room
 * and its own avatar exists.
 */
#include "online/RoomPingChecker.h"

#include <algorithm>

#include "combat/PlayerController.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Rpc.h"
#include "online/RoomManager.h"

using engine::Cat;
using engine::Log;
using netrelay::Network;

ENGINE_COMPONENT(RoomPingChecker) {
  FIELD(minPingToChangeMaster);
  FIELD(minDifferenceToChangeMaster);
  FIELD(delayToSendCheckPing);
}
NETRELAY_RPC(RoomPingChecker, AddPlayerPing);

void RoomPingChecker::Awake() {
  current = this;
  View = GetComponent<netrelay::NetworkView>();
}

int RoomPingChecker::CurrentPing() const { return Network::ServerMeasuredPing(); }

void RoomPingChecker::Update() {
  if (!RoomManager::InOnlineRoom() || !PlayerController::Local) return;
  if (Network::IsMasterClient()) {
    CheckForChangingMaster();
  } else {
    TrySendPingToMaster();
  }
}

// Claims the turn as well as testing it, so call it once per attempt: with a delay of 5, a call at
// 12.3 s succeeds and the next can succeed from 17.3 s. The turn is spent even if the caller then
// returns early.
bool RoomPingChecker::CanSendCheckPing() {
  float t = engine::Time::time();
  if (t < nextTimeToSendCheckPing) return false;
  nextTimeToSendCheckPing = t + delayToSendCheckPing;
  return true;
}

void RoomPingChecker::TrySendPingToMaster() {
  if (!CanSendCheckPing()) return;
  PlayerController* local = PlayerController::Local.get();
  if (!local || !local->View || !View) return;
  // The RPC carries 16-bit integers, so the ping is held to 0..32767 before the cast.
  int ping = std::clamp(CurrentPing(), 0, 32767);
  View->RPC("AddPlayerPing", netrelay::RpcTarget::MasterClient, static_cast<int16_t>(local->View->ViewID()),
            static_cast<int16_t>(ping));
}

void RoomPingChecker::AddPlayerPing(int16_t viewId, int16_t, const netrelay::MessageInfo& info) {
  // Reports are the master's to judge. The figure that counts is the sender's
  // round trip as the server measures it, not the one the sender claims.
  int ping = info.senderRoundTripMs;
  // A negative figure must not enter the list, where it would win as the lowest.
  if (!Network::IsMasterClient() || ping < 0) return;
  netrelay::NetworkView* view = Network::GetView(viewId);
  PlayerController* avatar = view ? view->GetComponent<PlayerController>() : nullptr;
  // The view must belong to the caller, so a client can report for its own avatar only.
  if (!avatar || view->OwnerActorNumber() != info.sender.actorNumber) return;
  for (auto& [player, reported] : viewsPing) {
    if (player.get() == avatar) {
      reported = ping;
      return;
    }
  }
  viewsPing.emplace_back(avatar, ping);
}

void RoomPingChecker::CheckForChangingMaster() {
  if (!CanSendCheckPing()) return;
  int p = CurrentPing();
  if (minPingToChangeMaster > static_cast<float>(p)) return;
  PlayerController* best = PlayerController::Local.get();
  int bestPing = p;
  bool anyGone = false;
  for (const auto& [player, reported] : viewsPing) {
    PlayerController* avatar = player.get();
    if (!avatar) {
      anyGone = true;
      Log::Info("player is null: skipping!");
      continue;
    }
    if (reported < bestPing) {
      best = avatar;
      bestPing = reported;
    }
  }
  // Gone avatars are erased after the loop, since erasing inside it would invalidate its
  // iterators.
  if (anyGone) {
    std::erase_if(viewsPing, [](const auto& entry) { return !entry.first; });
  }
  auto* bestView = best ? best->GetComponent<netrelay::NetworkView>() : nullptr;
  if (!bestView) return;
  int owner = bestView->OwnerActorNumber();
  if (owner == Network::MasterClient().actorNumber) return;
  int d = p - bestPing;
  // With p at 120 and the limit at 20, a report of 95 gives 25 and hands over; 100 gives exactly
  // 20 and does not.
  if (static_cast<float>(d) > minDifferenceToChangeMaster) {
    Log::Info(Cat(">>> Handing the master client to player ", owner, " (", bestPing, " ms against ", p, " ms)"));
    Network::SetMasterClient(owner);
  }
}

void RoomPingChecker::RemovePlayer(PlayerController& player) {
  std::erase_if(viewsPing, [&](const auto& entry) { return entry.first.get() == &player; });
}

int RoomPingChecker::ReportOf(const PlayerController* player) const {
  for (const auto& [p, reported] : viewsPing) {
    if (p.get() == player) return reported;
  }
  return -1;
}
