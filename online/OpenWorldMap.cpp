/*
 * Moves the player from one room to another without passing through the menu, and carries the open
 * world's chat. A move is spread over callbacks: GoWorldMap or GoToGameRoom sets a flag and leaves
 * the room, OnConnectedToMaster reads the flag to join or create the next room, and OnJoinedRoom
 * loads its scene. ChangingWorldMap is tested before StartingGame throughout, and with neither set
 * these callbacks start nothing; ResetForNewRoom clears both. Chat lines are shown locally by the
 * sender and reach the others through an RPC.
 */
#include "online/OpenWorldMap.h"

#include <algorithm>
#include <limits>

#include "combat/PlayerController.h"
#include "core/Player.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/physics/Colliders.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Rpc.h"
#include "online/OpenWorldView.h"
#include "online/RoomManager.h"
#include "online/RoomNetHelper.h"
#include "online/RoomView.h"

using engine::Cat;
using engine::Log;
using netrelay::Network;

ENGINE_COMPONENT(OpenWorldMap) {
  FIELD(secondsCantUsePortals);
  FIELD(objectsToActivateInOpenWorld);
  METHOD(GoToGameRoom);
  METHOD(LeaveWorldMap);
}
// SendChatMessage calls this method by its name as a string, so a rename has to be made in both
// places.
NETRELAY_RPC(OpenWorldMap, SendChatMessageRPC);

ENGINE_COMPONENT(OpenWorldPortal) { FIELD(targetMap); }

void OpenWorldMap::Awake() { current = this; }

// timeCanUsePortals is a point in game time: set up at 10 s with a wait of 3 s, portals work once
// the clock is past 13. GoToGameRoom sets it to the largest float to block them, ResetForNewRoom
// to -1 to lift the wait.
bool OpenWorldMap::CanUsePortals() const { return engine::Time::timeAsDouble() > timeCanUsePortals; }

// The room's name is the map's enum number, so value 5 gives "5". Clients find each other's world
// rooms by this name alone; renumbering the enum changes which room a map leads to.
std::string OpenWorldMap::WorldRoomName(GameSceneType map) { return std::to_string(static_cast<int>(map)); }

MapPreferences OpenWorldMap::OpenWorldPreferences() {
  MapPreferences prefs;
  prefs.GameMode = GameModeType::OpenWorld;
  return prefs;
}

// Counts characters, not bytes, so a multi-byte character is never split: "é!" cut to 1 keeps the
// two bytes of "é".
std::string OpenWorldMap::CutToLength(const std::string& text, size_t max) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < max; ++count) engine::Utf8Next(text, i);
  return text.substr(0, i);
}

// ---------------------------------------------------------------- set-up

void OpenWorldMap::SetupMap() {
  view = GetComponent<netrelay::NetworkView>();
  SetOpenWorldObjects(true);
  timeCanUsePortals = static_cast<float>(engine::Time::timeAsDouble()) + secondsCantUsePortals;
}

void OpenWorldMap::SetOpenWorldObjects(bool isOpenWorld) {
  for (const auto& object : objectsToActivateInOpenWorld) {
    if (engine::GameObject* o = object.get()) o->SetActive(isOpenWorld);
  }
}

void OpenWorldMap::ProcessRoomChanges(const OpenWorldRoomInfo& roomInfo) {
  // During a hop the list stays as it was, and OnConnectedToMaster chooses between joining and
  // creating from it.
  if (ChangingWorldMap) return;
  auto it = std::find(mapsInLobby.begin(), mapsInLobby.end(), roomInfo.Name);
  // A count of 0 means the room is gone: "5" with 2 players is added once, and "5" with 0 is
  // erased.
  if (roomInfo.PlayersCount != 0) {
    if (it == mapsInLobby.end()) mapsInLobby.push_back(roomInfo.Name);
  } else if (it != mapsInLobby.end()) {
    mapsInLobby.erase(it);
  }
}

// Without this, the next arrival on the master server would start the finished move again.
// mapsInLobby is kept.
void OpenWorldMap::ResetForNewRoom() {
  ChangingWorldMap = false;
  StartingGame = false;
  mapToChange = GameSceneType::OnlineRoom;
  timeCanUsePortals = -1;
  roomToConnectAfterLeave.clear();
}

// ---------------------------------------------------------------- hop and start-game leave

void OpenWorldMap::GoWorldMap(GameSceneType map) {
  RoomManager* room = RoomManager::current.get();
  if (!room || room->IsLeavingRoom || !CanUsePortals()) return;
  // Target and flag are set before leaving, because the callbacks that follow the leave read them.
  mapToChange = map;
  ChangingWorldMap = true;
  room->LeaveRoom(false);
}

void OpenWorldMap::GoToGameRoom() {
  StartingGame = true;
  // Blocks GoWorldMap from here on; a hop started now would set ChangingWorldMap, which takes
  // precedence over StartingGame.
  timeCanUsePortals = std::numeric_limits<float>::max();
  if (RoomManager* room = RoomManager::current.get()) room->LeaveRoom(false);
}

void OpenWorldMap::GoToGameRoom(const std::string& roomName) {
  // Must be stored before the leave starts. An empty name falls back to a random game room.
  roomToConnectAfterLeave = roomName;
  GoToGameRoom();
}

void OpenWorldMap::JoinRoom(const std::string& map) { Network::JoinRoom(map); }

void OpenWorldMap::CreateWorldRoom(GameSceneType map) {
  Network::CreateRoom(WorldRoomName(map), RoomNetHelper::GetRoomOptions(map, OpenWorldPreferences()),
                      Network::CurrentLobby());
}

void OpenWorldMap::CreateGameRoom() {
  Player* player = Player::instance.get();
  GameSceneType map = player ? player->CurrentSceneType : GameSceneType::OnlineRoom;
  MapPrefsSetup* setup = player ? player->MapSetup() : nullptr;
  MapPreferences prefs = setup ? setup->GetDefaultSetup(map) : MapPreferences{};
  Network::CreateRoom(RoomNetHelper::GenerateRoomName(), RoomNetHelper::GetRoomOptions(map, prefs),
                      Network::CurrentLobby());
}

void OpenWorldMap::OnConnectedToMaster() {
  if (ChangingWorldMap) {
    std::string name = WorldRoomName(mapToChange);
    // The list only saves a request that would fail. If it is out of date, OnJoinRoomFailed
    // creates the room and OnCreateRoomFailed joins it.
    if (std::find(mapsInLobby.begin(), mapsInLobby.end(), name) != mapsInLobby.end()) {
      JoinRoom(name);
    } else {
      CreateWorldRoom(mapToChange);
    }
  } else if (StartingGame) {
    if (!roomToConnectAfterLeave.empty()) {
      JoinRoom(roomToConnectAfterLeave);
    } else {
      Player* player = Player::instance.get();
      GameSceneType map = player ? player->CurrentSceneType : GameSceneType::OnlineRoom;
      // Only rooms made for the player's current map are wanted; if none fits, OnJoinRandomFailed
      // creates one.
      netrelay::Properties expected{
          {GameConstants::MapPropRoomKey, netrelay::Value(static_cast<uint8_t>(static_cast<int>(map)))}};
      Network::JoinRandomRoom(expected, 0, netrelay::MatchingMode::FillRoom, Network::CurrentLobby());
    }
  }
}

void OpenWorldMap::OnLeftRoom() { Log::Info(">>> LEFT ROOM"); }

void OpenWorldMap::OnJoinedRoom() {
  const netrelay::Room* room = Network::CurrentRoom();
  Log::Info(">>> JOINED ROOM '" + (room ? room->name : std::string()) + "'");
  if (ChangingWorldMap) {
    LoadRoomScene(mapToChange, OpenWorldPreferences());
  } else if (StartingGame) {
    Player* player = Player::instance.get();
    GameSceneType map = player ? player->CurrentSceneType : GameSceneType::OnlineRoom;
    MapPrefsSetup* setup = player ? player->MapSetup() : nullptr;
    LoadRoomScene(map, setup ? setup->GetDefaultSetup(map) : MapPreferences{});
  }
}

void OpenWorldMap::LoadRoomScene(GameSceneType map, const MapPreferences& prefs) {
  Player* player = Player::instance.get();
  if (!player) {
    Log::Error(">>> No player profile: the room scene cannot be loaded");
    return;
  }
  // Paused only once a player is known to exist: the early return above has no load callback to
  // resume the queue.
  Network::SetMessageQueueRunning(false);
  // The load can destroy this object, so the callback holds a Ref, which then tests false, rather
  // than a bare this.
  engine::Ref<OpenWorldMap> self(this);
  player->LoadScene(map, true, true,
                    [self] {
                      // The scene that was active stayed: the visit starts again in the new room
                      // (its start lets the messages run once the own avatar exists).
                      RoomManager* room = RoomManager::current.get();
                      if (self && room) {
                        room->RestartInNewRoom();
                      } else {
                        Network::SetMessageQueueRunning(true);
                      }
                    },
                    prefs);
}

void OpenWorldMap::OnJoinRoomFailed(int code, const std::string& message) {
  Log::Info(">>> JOIN ROOM FAILED: " + message);
  if (ChangingWorldMap) {
    // The room can empty between the listing and the join, and then this client opens it again.
    // Other failures lead to the menu, since the old room has already been left.
    if (code == netrelay::ErrorCode::RoomNotFound) {
      CreateWorldRoom(mapToChange);
    } else if (RoomManager* room = RoomManager::current.get()) {
      room->GoMenu();
    }
  } else if (StartingGame) {
    // The stored game room is gone: back to the menu rather than stay roomless.
    if (RoomManager* room = RoomManager::current.get()) room->GoMenu();
  }
}

void OpenWorldMap::OnJoinRandomFailed(int, const std::string& message) {
  Log::Info(">>> JOIN RANDOM ROOM FAILED: " + message);
  if (StartingGame) CreateGameRoom();
}

void OpenWorldMap::OnCreateRoomFailed(int, const std::string& message) {
  Log::Info(">>> CREATE ROOM FAILED: " + message);
  if (ChangingWorldMap) {
    // Two players can hop to the same empty map at once: one creates the room, the other's
    // creation fails and it joins by the same name. A game room's name is generated, so there is
    // nothing to join in that case.
    JoinRoom(WorldRoomName(mapToChange));
  } else if (StartingGame) {
    if (RoomManager* room = RoomManager::current.get()) room->GoMenu();
  }
}

// ---------------------------------------------------------------- chat

void OpenWorldMap::SendChatMessage(const std::string& message) {
  if (message.empty()) return;
  // Cut before sending, so the own display and the other players get the same text.
  std::string line = CutToLength(message, MaxChatMessageLength);
  // Covers a chat line sent before SetupMap has fetched the view.
  if (!view) view = GetComponent<netrelay::NetworkView>();
  if (view) {
    // The name the room holds for this player (the server keeps names unique in a room).
    view->RPC("SendChatMessageRPC", netrelay::RpcTarget::Others, Network::LocalPlayer().nickname, line);
  } else {
    Log::Error(">>> The open world has no network view: the chat line is not sent");
  }
  RoomView* display = RoomView::current.get();
  // RpcTarget::Others leaves the sender out, so the own line is added here, even when there was no
  // view to send it through.
  if (OpenWorldView* chat = display ? display->openWorldView.get() : nullptr) chat->AddMyMessageForAll(line);
}

void OpenWorldMap::SendChatMessageRPC(const std::string& name, const std::string& message,
                                      const netrelay::MessageInfo& info) {
  // The sender is the player the server stamped on the call; the line shows
  // the name the room holds for it, unique in the room.
  const std::string& sender = info.sender.nickname;
  if (name != sender) {
    Log::Warning(Cat(">>> A chat line from player ", info.sender.actorNumber, " under another name is ignored"));
    return;
  }
  std::string line = message;
  // The limit is applied again on arrival, because the length of a received line depends on the
  // sending client.
  if (engine::Utf8Length(line) > MaxChatMessageLength) {
    Log::Warning(Cat(">>> A chat line from player ", info.sender.actorNumber, " is cut to ",
                     static_cast<int>(MaxChatMessageLength), " characters"));
    line = CutToLength(line, MaxChatMessageLength);
  }
  // One line: control characters (line breaks...) show as blanks.
  for (char& c : line) {
    // Going byte by byte keeps UTF-8 intact, since the bytes of multi-byte characters are 0x80 or
    // above. The cast matters where char is signed: 0xC3 would be negative, count as below 0x20
    // and be blanked.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  RoomView* display = RoomView::current.get();
  if (OpenWorldView* chat = display ? display->openWorldView.get() : nullptr) chat->AddChatMessageForAll(sender, line);
}

// ---------------------------------------------------------------- portal

void OpenWorldPortal::OnTriggerEnter(engine::Collider& other) {
  // The collider may sit on a child of the avatar, so the search goes up the parents. Avatars of
  // other players also enter the trigger on this client, and only the own one may start a hop.
  // Entering again while leaving does nothing, as GoWorldMap refuses it.
  PlayerController* avatar = other.gameObject()->GetComponentInParent<PlayerController>();
  if (!avatar || !avatar->IsMyPlayer()) return;
  if (OpenWorldMap* map = OpenWorldMap::current.get()) map->GoWorldMap(static_cast<GameSceneType>(targetMap));
}
