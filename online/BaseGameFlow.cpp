/*
 * Keeps the room's list of avatars and its shared clock. Avatars enter through AddPlayerToList and
 * leave through RemovePlayerReference, which also inform the room's voice settings and other
 * per-player helpers. References that have gone null are pruned at the end of a frame, once a
 * lookup or an outside caller has set playersIsDirty. CurrentTime travels from the master client
 * to the others through OnNetworkSerializeView, and the open-world flow counts it down in
 * UpdateEndState.
 */
#include "online/BaseGameFlow.h"

#include <algorithm>

#include "combat/PlayerController.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/anim/ParticleSystem.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "online/NicknamesRotator.h"
#include "online/RoomManager.h"
#include "online/RoomPingChecker.h"
#include "online/RoomView.h"
#include "online/VoiceChatHelper.h"

using netrelay::Network;

ENGINE_COMPONENT(BaseGameFlow) {
  FIELD(particlesToStartOnEnding);
  METHOD(SetPlayersDirty);
  METHOD(RemoveNullPlayers);
}
ENGINE_COMPONENT(OpenWorldFlow) { BASE(BaseGameFlow); }

void BaseGameFlow::Awake() {
  current = this;
  View = GetComponent<netrelay::NetworkView>();
}

// Each of the two classes has its own static current, so the base's is set through its Awake and
// this class's here; the base call also finds View.
void OpenWorldFlow::Awake() {
  BaseGameFlow::Awake();
  current = this;
}

std::vector<PlayerController*> BaseGameFlow::Players() const {
  std::vector<PlayerController*> out;
  for (const auto& p : playersInRoom) {
    if (PlayerController* pc = p.get()) out.push_back(pc);
  }
  return out;
}

void BaseGameFlow::AddPlayerToList(PlayerController& player) {
  playersInRoom.emplace_back(&player);
  if (RoomView* view = RoomView::current.get()) view->AddToVoiceSettings(player);
  // The own avatar gets neither a name tag nor a voice set-up here; those serve the other players.
  if (!player.IsMyPlayer()) {
    RoomManager* room = RoomManager::current.get();
    if (NicknamesRotator* rotator = room ? room->namesRotator.get() : nullptr) rotator->AddNameCanvas(player);
    if (VoiceChatHelper* voice = VoiceChatHelper::current.get()) voice->PrepareNewPlayer(&player);
  }
}

void BaseGameFlow::RemovePlayerReference(PlayerController& player) {
  if (RoomView* view = RoomView::current.get()) view->DeleteFromVoiceSettings(player);
  if (RoomPingChecker* checker = RoomPingChecker::current.get()) checker->RemovePlayer(player);
  auto it = std::find_if(playersInRoom.begin(), playersInRoom.end(),
                         [&](const engine::Ref<PlayerController>& p) { return p.get() == &player; });
  if (it != playersInRoom.end()) playersInRoom.erase(it);
}

PlayerController* BaseGameFlow::GetPlayerByActor(int actorNumber) {
  for (const auto& entry : playersInRoom) {
    PlayerController* pc = entry.get();
    if (!pc) {
      // Erasing here would invalidate the loop, so the list is only marked and LateUpdate prunes
      // it.
      playersIsDirty = true;
      continue;
    }
    if (pc->ActorNumber == actorNumber) return pc;
  }
  return nullptr;
}

void BaseGameFlow::DeletePlayer(PlayerController* player) {
  if (!player || !RoomManager::IsControllingRoom()) return;
  if (RoomManager::InOnlineRoom()) {
    Network::Destroy(player->gameObject());
  } else {
    engine::Destroy(player->gameObject());
  }
}

void BaseGameFlow::RemoveNullPlayers() {
  // Runs from the back so that an erase shifts only entries already tested: in [A, null, B],
  // removing index 1 moves B to 1 and the loop goes on with 0.
  for (size_t i = playersInRoom.size(); i-- > 0;) {
    if (!playersInRoom[i]) playersInRoom.erase(playersInRoom.begin() + static_cast<long>(i));
  }
}

void BaseGameFlow::LateUpdate() {
  if (!playersIsDirty) return;
  playersIsDirty = false;
  RemoveNullPlayers();
}

void BaseGameFlow::OnNetworkSerializeView(netrelay::SerializeStream& stream, const netrelay::MessageInfo& info) {
  if (!RoomManager::InOnlineRoom() || DontSendTime()) return;
  if (stream.IsWriting()) {
    if (Network::IsMasterClient()) stream.SendNext(netrelay::Value(CurrentTime));
    return;
  }
  // The time is the master's: a state from anybody else is not taken.
  if (info.sender.actorNumber != Network::MasterClient().actorNumber) return;
  // Read into a local first, so that a failed read leaves CurrentTime as it was.
  float value = 0;
  if (stream.Serialize(value)) CurrentTime = value;
}

void BaseGameFlow::SendUsersToGameHistory() {
  if (!RoomManager::InOnlineRoom()) return;
  const netrelay::Room* room = Network::CurrentRoom();
  if (!room || room->PlayerCount() <= 1) return;
  std::vector<std::string> userIds;
  for (const auto& [actor, player] : room->players) userIds.push_back(player.userId);
  // The game keeps no history of its rooms yet.
}

// The last step may pass zero: 0.01 less a frame of 0.02 gives -0.01, and the flag is set on the
// next call.
void OpenWorldFlow::UpdateEndState() {
  if (CurrentTime > 0) {
    CurrentTime -= engine::Time::deltaTime();
  } else if (!showedEndedTag) {
    showedEndedTag = true;
  }
}
