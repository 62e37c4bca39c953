/*
 * Runs one visit to a room, online or offline, from the choice of mode to the return to the menu.
 * RoomStart is the backbone: it settles the game mode, lets SetupRoom switch the open-world part
 * on or off, waits, and then spawns the avatar. RestartInNewRoom runs the same routine again when
 * the scene stays but the room changes. The network callbacks keep the player count, clear
 * ownerless avatars and decide whether a lost room means the menu, a rejoin or a hop of the hub.
 * The master client alone does the clean-up and sets the bot count the others accept.
 */
#include "online/RoomManager.h"

#include <algorithm>
#include <limits>

#include "combat/MobileInputCanvas.h"
#include "combat/OnlineHooks.h"
#include "combat/PlayerController.h"
#include "core/GameFactory.h"
#include "core/Player.h"
#include "core/Services.h"
#include "core/Utilities.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "netrelay/Client.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Rpc.h"
#include "online/BaseGameFlow.h"
#include "online/NicknamesRotator.h"
#include "online/OpenWorldMap.h"
#include "online/RoomPingChecker.h"
#include "online/RoomView.h"
#include "online/VoiceChatSettingsPopup.h"
#include "ui_kit/BasePopupUI.h"

using engine::Cat;
using engine::Log;
using netrelay::Network;

ENGINE_COMPONENT(RoomManager) {
  FIELD(botsCountInOffline);
  FIELD(namesRotator);
  FIELD(startHunterPoint);
  FIELD(spawnPoints);
  FIELD(SecondsForReconnection);
  FIELD(defaultAgentName);
  METHOD(GoMenu);
  METHOD(SpawnOnlineBot);
  METHOD(SpawnOnlineBotMaster);
  METHOD(CloseRoom);
  METHOD(SetAnotherPlayerMaster);
}
NETRELAY_RPC(RoomManager, SetMeMasterClient);
NETRELAY_RPC(RoomManager, SetBotsCountRPC);

// ---------------------------------------------------------------- static tests and hooks

std::shared_ptr<netrelay::Client> RoomManager::ExistingClient() {
  // Gives null without a world, a network system or a client, so the room tests built on it simply
  // answer no when offline.
  engine::World* w = engine::World::Current();
  netrelay::NetworkSystem* s = w ? w->FindSystem<netrelay::NetworkSystem>() : nullptr;
  return s ? s->ExistingDefaultClient() : nullptr;
}

bool RoomManager::InOnlineRoom() {
  auto c = ExistingClient();
  return c && c->IsConnected() && c->InRoom();
}

bool RoomManager::IsControllingRoom() {
  // Offline there is no other client to decide, so this one counts as in control. Past this test
  // the client is known to exist, which is why the next line uses it unchecked.
  if (!InOnlineRoom()) return true;
  return ExistingClient()->IsMasterClient();
}

void RoomManager::InstallOnlineHooks() {
  // The hooks are global and capture nothing: each looks up the current objects when it is called.
  // They therefore hold no pointer to this room, and installing them again from a later room
  // changes nothing for their callers.
  OnlineRoomHooks::InOnlineRoom = [] { return RoomManager::InOnlineRoom(); };
  OnlineRoomHooks::RoomExists = [] { return static_cast<bool>(RoomManager::current); };
  OnlineRoomHooks::AddPlayerToList = [](PlayerController& player) {
    if (BaseGameFlow* flow = BaseGameFlow::current.get()) flow->AddPlayerToList(player);
  };
  OnlineRoomHooks::RemovePlayerReference = [](PlayerController& player) {
    if (BaseGameFlow* flow = BaseGameFlow::current.get()) flow->RemovePlayerReference(player);
  };
  GameFactory::SpawnWithNetwork = [](const std::string& path, const engine::Vector3& position) {
    return Network::Instantiate(path, position, engine::math::Identity(), 0, {});
  };
}

int RoomManager::AllPlayersCount() const {
  if (InOnlineRoom()) {
    const netrelay::Room* room = Network::CurrentRoom();
    return room ? room->PlayerCount() : 0;
  }
  // The own player is added to the bots: 3 bots give 4. Online the room's own count is used
  // instead, and BotsCount is not part of it.
  return botsCountInOffline + 1;
}

// ---------------------------------------------------------------- lifecycle

void RoomManager::Awake() {
  current = this;
  View = GetComponent<netrelay::NetworkView>();
  factory = Services::GetShared<GameFactory>();
  if (!factory) factory = std::make_shared<GameFactory>();
  InstallOnlineHooks();
}

void RoomManager::Start() { StartCoroutine(RoomStart(false)); }

void RoomManager::Update() {
  if (InOnlineRoom() && RoomView::current) RoomView::current->SetPingText(Network::GetPing());
}

std::string RoomManager::AvatarPath() const {
  std::string name = defaultAgentName;
  Player* player = Player::instance.get();
  const auto& roster = player ? player->data.AgentData : nullptr;
  int index = player ? player->data.currentAgent : 0;
  // The saved index may not fit the roster: with 5 agents, index 5 or -1 falls back to
  // defaultAgentName, as do an empty name and a missing profile. The spawn thus gets a path in
  // every case.
  if (!roster || index < 0 || index >= static_cast<int>(roster->size()) || (*roster)[index].name.empty()) {
    Log::Error(Cat(">>> No Agent at index ", index, " of the roster; the room's avatar is ", defaultAgentName));
  } else {
    name = (*roster)[static_cast<size_t>(index)].name;
  }
  return "Agents/" + name;
}

// The flag is false for the scene's first start and true from RestartInNewRoom, where the message
// queue is still held and this routine has to release it once the avatar is there.
engine::Routine RoomManager::RoomStart(bool resumeQueueAfterSpawn) {
  int mode = 0;
  if (InOnlineRoom()) {
    const netrelay::Room* room = Network::CurrentRoom();
    const netrelay::Value* value = room ? room->Property(GameConstants::GameModePropRoomKey) : nullptr;
    // The mode counts only if it is stored as a byte. A missing property and one of another type
    // both give null here and end as mode 255.
    const uint8_t* byte = value ? value->get_if<uint8_t>() : nullptr;
    if (byte) {
      mode = *byte;
    } else {
      Log::Error(">>> The room has no \"gameMode\" byte; it runs without a mode");
      mode = 255;
    }
  } else {
    Player* player = Player::instance.get();
    MapPrefsSetup* setup = player ? player->MapSetup() : nullptr;
    MapPreferences prefs = setup && setup->CurrentSetup() ? *setup->CurrentSetup() : MapPreferences{};
    // Keeps the low byte, so the offline mode lies in the same 0 to 255 range as the room's byte;
    // -1, for example, becomes 255.
    mode = static_cast<int>(prefs.GameMode) & 0xFF;
  }
  SetupRoom(static_cast<GameModeType>(mode));
  // Noted before the wait, so a connection lost during the spawn delay is still seen by
  // OnDisconnected as the loss of an online visit.
  onStartWasInOnlineRoom = InOnlineRoom();

  co_await engine::WaitForSeconds(SpawnDelaySeconds);

  // Asked anew after the delay, since the room may have been lost meanwhile; the avatar is then
  // spawned as a local object.
  if (InOnlineRoom()) {
    // Created for every client of the room; this client owns it.
    if (factory) factory->SpawnOnlineObject(AvatarPath(), GetStartSpawnPointInOnline());
    if (IsOpenWorld() && OpenWorldMap::current) OpenWorldMap::current->InitRoomsInfo();
    // Whole seconds, rounded down: 15500 ms gives 15. This is the time WaitForReconnection has, so
    // anything below 1000 ms means no attempt to rejoin.
    if (const netrelay::Room* room = Network::CurrentRoom()) SecondsForReconnection = room->playerTtlMs / 1000;
  } else {
    if (factory) factory->SpawnLocalObject(AvatarPath(), GetStartSpawnPointInOnline());
    if (RoomView::current) RoomView::current->DisableVoiceChatButtons();
  }
  if (resumeQueueAfterSpawn) {
    co_await engine::NextFrame();  // the avatar's start has registered it
    Network::SetMessageQueueRunning(true);
  }
  if (NicknamesRotator* rotator = namesRotator.get()) rotator->Init();
  if (RoomView::current) RoomView::current->SetPlayerCountView(AllPlayersCount());
  MobileInputCanvas::SetActive(true);
  MobileInputCanvas::SetMovementAvailable(true);
  if (Player* player = Player::instance.get()) player->SetUserDefaultVolume();
}

void RoomManager::SetupRoom(GameModeType gameMode) {
  GameMode = gameMode;
  OpenWorldMap* map = OpenWorldMap::current.get();
  if (map) {
    map->SetOpenWorldObjects(IsOpenWorld());
    // Disabled outside the open world, so the map does not react to room callbacks meant for this
    // class.
    map->SetEnabled(IsOpenWorld());
  }
  if (!IsOpenWorld()) return;
  if (InOnlineRoom()) {
    if (map) map->SetupMap();
  } else {
    // The open world exists only as an online room; without one the visit ends in the menu.
    GoMenu();
  }
}

void RoomManager::RestartInNewRoom() {
  Log::Info(">>> A new room in the same scene: the visit starts again");
  // Must come before the new start. A RoomStart left over from the old room could spawn a second
  // avatar, and a leftover WaitForReconnection could still send the player to the menu.
  StopAllCoroutines();
  IsLeavingRoom = false;
  IsRejoining = false;
  watchAdOnLeaveRoom = false;
  RoomClosed = false;
  BotsCount = 0;
  // Everything tied to the old room is cleared before RoomStart runs: the map's hop state, list
  // entries whose avatars are gone, ping values and the voice popup's departed players.
  if (OpenWorldMap* map = OpenWorldMap::current.get()) map->ResetForNewRoom();
  if (BaseGameFlow* flow = BaseGameFlow::current.get()) flow->RemoveNullPlayers();
  if (RoomPingChecker* checker = RoomPingChecker::current.get()) checker->viewsPing.clear();
  if (RoomView* view = RoomView::current.get()) {
    if (VoiceChatSettingsPopup* popup = view->voiceSettingsPopup.get()) popup->RemoveDepartedPlayers();
  }
  StartCoroutine(RoomStart(true));
}

// ---------------------------------------------------------------- spawn points

engine::Vector3 RoomManager::GetHunterSpawnpoint() const {
  engine::Transform* t = startHunterPoint.get();
  return t ? t->position() : engine::Vector3(0);
}

engine::Vector3 RoomManager::GetRunnerRandomSpawnpoint() const {
  if (spawnPoints.empty()) {
    Log::Error(">>> The room has no spawn points; the avatar starts at the origin");
    return engine::Vector3(0);
  }
  engine::Transform* t = ArrayExtensions::GetRandom(spawnPoints).get();
  // An entry whose transform is gone also yields the origin, without a log line.
  return t ? t->position() : engine::Vector3(0);
}

engine::Vector3 RoomManager::GetStartSpawnPointInOnline() const {
  // Picks at random among the points at least SpawnClearance away from every other avatar, and
  // falls back to the point farthest from them. With a clearance of 2 and nearest distances of 1,
  // 3 and 5, the choice is between the last two; with 0.5 and 1 it is the second point. When
  // nobody else is there, any point will do.
  std::vector<engine::Vector3> taken = OtherCreationPositions();
  if (taken.empty()) return GetRunnerRandomSpawnpoint();
  auto nearestOther = [&taken](const engine::Vector3& p) {
    float nearest = std::numeric_limits<float>::max();
    for (const engine::Vector3& t : taken) nearest = std::min(nearest, engine::math::Distance(p, t));
    return nearest;
  };
  std::vector<engine::Transform*> free;
  engine::Transform* farthest = nullptr;
  // Below any real distance, so the first existing point becomes the farthest even if somebody
  // stands exactly on it.
  float farthestDistance = -1;
  for (const auto& ref : spawnPoints) {
    engine::Transform* point = ref.get();
    if (!point) continue;
    float d = nearestOther(point->position());
    if (d >= SpawnClearance) free.push_back(point);
    if (d > farthestDistance) {
      farthestDistance = d;
      farthest = point;
    }
  }
  if (!free.empty()) return ArrayExtensions::GetRandom(free)->position();
  if (!farthest) return GetRunnerRandomSpawnpoint();  // logs the missing spawn points
  Log::Warning(">>> Every spawn point of the room is taken; the avatar starts at the one farthest from the others");
  return farthest->position();
}

std::vector<engine::Vector3> RoomManager::OtherCreationPositions() const {
  std::vector<engine::Vector3> out;
  auto client = ExistingClient();
  if (!client || !client->InRoom()) return out;
  const int self = client->LocalPlayer().actorNumber;
  for (const netrelay::Creation& c : client->RoomCreations()) {
    // Own objects do not block a spawn point, and a creation without views cannot be looked up.
    if (c.creator == self || c.viewIds.empty()) continue;
    netrelay::NetworkView* view = client->FindView(c.viewIds.front());
    // The live position is preferred, because an avatar may have walked away from where it was
    // created. The creation position serves when its view is not found on this client.
    out.push_back(view ? view->gameObject()->transform()->position() : c.position);
  }
  return out;
}

// ---------------------------------------------------------------- players

void RoomManager::OnPlayerEnteredRoom(const netrelay::Player&) {
  if (RoomView::current) RoomView::current->SetPlayerCountView(AllPlayersCount());
  if (IsControllingRoom()) StartCoroutine(DeleteMissingPlayersNextFrame());
}

engine::Routine RoomManager::DeleteMissingPlayersNextFrame() {
  // An avatar that arrived with the same batch of messages registers in its
  // start, before the next frame: it is not taken for a missing one.
  co_await engine::NextFrame();
  // The role may have moved to another client during that frame, so it is checked again.
  if (IsControllingRoom()) DeleteMissingPlayers();
}

void RoomManager::OnPlayerLeftRoom(const netrelay::Player& player) {
  // An inactive player may still rejoin, so the avatar stays; it is deleted only when the player
  // has left for good.
  if (!player.isInactive) {
    BaseGameFlow* flow = BaseGameFlow::current.get();
    // The avatar can be non-null only if flow is, so the branch uses flow without a second test.
    if (PlayerController* avatar = flow ? flow->GetPlayerByActor(player.actorNumber) : nullptr) {
      flow->DeletePlayer(avatar);
    } else if (IsControllingRoom()) {
      // Its avatar may have come with the same messages and not registered yet:
      // left without an owner, it goes in the master's clean-up a frame later.
      StartCoroutine(DeleteMissingPlayersNextFrame());
    }
  }
  if (RoomView::current) RoomView::current->SetPlayerCountView(AllPlayersCount());
}

void RoomManager::OnMasterClientSwitched(const netrelay::Player& newMaster) {
  Log::Info(">>> MASTER CLIENT SWITCHED - new: " + newMaster.nickname);
  // The new master takes over the hub's clean-up, including avatars whose owner was the master
  // that just left.
  if (IsOpenWorld() && IsControllingRoom()) StartCoroutine(DeleteMissingPlayersNextFrame());
}

void RoomManager::DeleteMissingPlayers() {
  engine::World* world = engine::World::Current();
  BaseGameFlow* flow = BaseGameFlow::current.get();
  if (!world || !flow || !InOnlineRoom()) return;
  int master = Network::MasterClient().actorNumber;
  // Collected first and deleted in a second pass, so the search result and the player list are not
  // changed while they are being read.
  std::vector<engine::Ref<PlayerController>> toDelete;
  for (PlayerController* avatar : world->FindObjectsOfType<PlayerController>(true)) {
    // An avatar already on its way out (an earlier clean-up of this frame) is
    // not given away or destroyed a second time.
    if (avatar->gameObject()->IsDestroyRequested()) continue;
    auto* view = avatar->GetComponent<netrelay::NetworkView>();
    if (!view || view->IsLocalCopy()) continue;  // not a networked avatar
    bool listed = std::any_of(flow->playersInRoom.begin(), flow->playersInRoom.end(),
                              [&](const engine::Ref<PlayerController>& p) { return p.get() == avatar; });
    // An avatar stays only if its creator still owns it and the game flow lists it. If player 3
    // created it, left, and ownership passed to player 1, then 3 and 1 differ and it goes, listed
    // or not.
    if (view->CreatorActorNumber() == view->OwnerActorNumber() && listed) continue;
    // Ownership goes to the master before the deletion, as this clean-up is started on the
    // controlling client.
    view->TransferOwnership(master);
    toDelete.emplace_back(avatar);
  }
  for (auto it = toDelete.rbegin(); it != toDelete.rend(); ++it) {
    PlayerController* avatar = it->get();
    // The Ref is read again because deleting one avatar may have taken another of the list with
    // it.
    if (!avatar) continue;
    auto* view = avatar->GetComponent<netrelay::NetworkView>();
    Log::Info(Cat("Crt: ", view->CreatorActorNumber(), " | Own: ", view->OwnerActorNumber(),
                  " -> isMine: ", view->IsMine(), " | ownActive: ", view->IsOwnerActive()));
    flow->DeletePlayer(avatar);
  }
}

// ---------------------------------------------------------------- master role

void RoomManager::OnApplicationPause(bool paused) {
  // A client in the background cannot act as master, so the role is passed on when the app pauses.
  // Nothing happens on resume: the role is not taken back.
  if (!paused || !InOnlineRoom() || IsOpenWorld() || !IsControllingRoom()) return;
  const netrelay::Room* room = Network::CurrentRoom();
  if (!room || room->PlayerCount() == 1 || !View) return;
  int self = Network::LocalPlayer().actorNumber;
  for (const auto& [actor, player] : room->players) {
    // An inactive player cannot take the role: the first active other one does.
    if (actor == self || player.isInactive) continue;
    // Sent before the role changes hands, because the receiver ignores this call unless its sender
    // is the master.
    View->RpcToPlayer("SetMeMasterClient", actor);
    // The service takes a new master from the master only, so the role is
    // handed over here too; the player's own request then changes nothing.
    Network::SetMasterClient(actor);
    // Flushed at once, as the system may suspend the app before the next regular send.
    Network::SendAllOutgoingCommands();
    return;
  }
}

void RoomManager::SetMeMasterClient(const netrelay::MessageInfo& info) {
  // Only the master may hand its role over.
  if (info.sender.actorNumber != Network::MasterClient().actorNumber) {
    Log::Warning(Cat(">>> SetMeMasterClient from player ", info.sender.actorNumber,
                     ", who is not the master client, is ignored"));
    return;
  }
  Log::Info(">>> SETTING MASTER CLIENT...");
  Network::SetMasterClient(Network::LocalPlayer().actorNumber);
}

void RoomManager::SetAnotherPlayerMaster() {
  if (!InOnlineRoom() || !IsControllingRoom()) return;
  const netrelay::Room* room = Network::CurrentRoom();
  if (!room || room->PlayerCount() == 1) return;
  int self = Network::LocalPlayer().actorNumber;
  for (const auto& [actor, player] : room->players) {
    if (actor == self || player.isInactive) continue;
    // No call to the other player and no flush are needed here, unlike on pause, since the app
    // keeps running and sends the change in its normal turn.
    Network::SetMasterClient(actor);
    return;
  }
}

// ---------------------------------------------------------------- leaving and losing the room

void RoomManager::LeaveRoom(bool withAd) {
  // A second request while the first is under way is dropped, so the room is left once and the
  // first choice about the ad stands.
  if (IsLeavingRoom) return;
  // Set before the leave, because OnLeftRoom reads it: without the flag a wanted leave would look
  // like a lost room and start the rejoin.
  IsLeavingRoom = true;
  watchAdOnLeaveRoom = withAd;
  if (InOnlineRoom()) {
    Network::LeaveRoom(false);  // for good: the left-room notice leads to the menu
  } else {
    GoMenu();
  }
}

void RoomManager::GoMenu() {
  MobileInputCanvas::SetActive(false);
  Player* player = Player::instance.get();
  if (!player) {
    Log::Error(">>> No player profile: the menu cannot be loaded");
    return;
  }
  std::function<void()> completion;
  if (watchAdOnLeaveRoom) completion = [] {};  // no ad is shown on leaving
  // The menu is reached by loading the scene type named OnlineRoom.
  player->LoadScene(GameSceneType::OnlineRoom, false, false, completion, std::nullopt);
}

void RoomManager::OnLeftRoom() {
  Log::Info(">>>>> LEFT");
  OpenWorldMap* map = OpenWorldMap::current.get();
  // A hop or a game start leaves the room on purpose and continues in OpenWorldMap, so neither the
  // menu nor a rejoin may step in. This test comes first for that reason.
  if (map && (map->ChangingWorldMap || map->StartingGame)) return;  // the hub goes on
  if (IsLeavingRoom) {
    GoMenu();
  } else {
    StartCoroutine(WaitForReconnection());
  }
}

engine::Routine RoomManager::WaitForReconnection() {
  // Set first, so that disconnects reported during the attempts do not make OnDisconnected load
  // the menu.
  IsRejoining = true;
  if (RoomView::current && RoomView::current->popupReconnecting) RoomView::current->popupReconnecting->Show(true);
  // Counts rounds of one second each. With 2 there is a try, a wait, a second try and a wait, and
  // then 0 leads to the menu; with 0 the menu comes at once.
  int n = SecondsForReconnection;
  while (true) {
    if (n <= 0) {
      GoMenu();
      co_return;
    }
    // A client that is connected but not yet back in the room is left to finish; the round then
    // only waits.
    if (!Network::IsConnected()) Network::ReconnectAndRejoin();
    co_await engine::WaitForSeconds(1);
    if (InOnlineRoom()) {
      IsRejoining = false;
      if (RoomView::current && RoomView::current->popupReconnecting) RoomView::current->popupReconnecting->Show(false);
      co_return;
    }
    --n;
  }
}

void RoomManager::OnDisconnected(netrelay::DisconnectCause) {
  Log::Info(">>>>> DIS_CONNECTED");
  // During a rejoin the countdown decides when to give up, and a visit that began offline has no
  // connection to lose.
  if (!IsRejoining && onStartWasInOnlineRoom) GoMenu();
}

// ---------------------------------------------------------------- bots

void RoomManager::SendBotsCount() {
  // Goes to the others only, as this client has already changed its own count. The number travels
  // as a byte, matching the parameter of SetBotsCountRPC.
  if (View && InOnlineRoom()) View->RPC("SetBotsCountRPC", netrelay::RpcTarget::Others, static_cast<uint8_t>(BotsCount));
}

void RoomManager::SpawnOnlineBot() {
  // The same as having reached BotMaxCount: with a maximum of 5, a count of 4 allows one more bot
  // and 5 allows none.
  if (BotsCount > GameConstants::BotMaxCount - 1) return;
  ++BotsCount;
  std::string path = GameConstants::BotPath + std::to_string(engine::Random::Range(0, GameConstants::Bots::botCount));
  if (factory) factory->SpawnOnlineObject(path, GetRunnerRandomSpawnpoint());
  SendBotsCount();
}

void RoomManager::SpawnOnlineBotMaster() {
  if (BotsCount > GameConstants::BotMaxCount - 1) return;
  // Only the count, its display and the message to the others change here; no bot object is
  // created.
  ++BotsCount;
  if (RoomView::current) RoomView::current->SetPlayerCountView(AllPlayersCount());
  SendBotsCount();
}

void RoomManager::DeleteOnlineBotsVisual(int countToDelete) {
  BotsCount -= countToDelete;
  Log::Info(">>> DELETED BOT!");
  SendBotsCount();
}

void RoomManager::SetBotsCountRPC(uint8_t count, const netrelay::MessageInfo& info) {
  // The bot count is the master's to set.
  if (info.sender.actorNumber != Network::MasterClient().actorNumber) {
    Log::Warning(Cat(">>> SetBotsCountRPC from player ", info.sender.actorNumber,
                     ", who is not the master client, is ignored"));
    return;
  }
  // A received count is capped at the maximum: with a limit of 5, 200 becomes 5. As an unsigned
  // byte it cannot be negative.
  BotsCount = std::min<int>(count, GameConstants::BotMaxCount);
}

void RoomManager::CloseRoom() {
  // Closing happens once per room, until RestartInNewRoom clears the flag. An open-world room is
  // never closed here, so players can keep arriving through the portals.
  if (RoomClosed || IsOpenWorld()) return;
  RoomClosed = true;
  if (InOnlineRoom()) Network::DefaultClient().SetRoomOpen(false);
}
