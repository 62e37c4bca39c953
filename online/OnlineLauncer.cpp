/*
 * Takes the player from the menu's start into a room scene, one service callback at a time. Start
 * connects; joining a lobby leads to JoinRoom when roomToConnectInLobby holds a name, otherwise a
 * room list leads to JoinRandomRoom, whose failure creates a room. Both ways end in OnJoinedRoom,
 * which loads the scene with the messages paused. mapPreferencesForCreation carries the
 * preferences from CreateRoom to that load, and the two join calls clear it so that older ones are
 * not used.
 */
#include "online/OnlineLauncer.h"

#include "core/AudioService.h"
#include "core/Player.h"
#include "core/Services.h"
#include "core/Utilities.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/Text.h"
#include "netrelay/Network.h"
#include "online/RoomNetHelper.h"

using netrelay::Network;

ENGINE_COMPONENT(OnlineLauncer) {
  FIELD(openWorldCanConnect);
  METHOD(JoinOpenWorld);
}

void OnlineLauncer::Log(const std::string& message) { engine::Log::Info(LogPrefix + message); }
void OnlineLauncer::LogWarning(const std::string& message) { engine::Log::Warning(LogPrefix + message); }

// ---------------------------------------------------------------- start and connection

void OnlineLauncer::Start() {
  // Registered before the first connection attempt, so a disconnect from that one is retried too.
  // The flag is read at each disconnect: once mustUpdateGame is set, the chain of retries ends.
  onDisconnected.AddListener(
      [this] {
        if (!mustUpdateGame) StartCoroutine(ConnectToMasterWithDelay());
      },
      this);
  ConnectToMasterServer();
  if (Services::Get<AudioService>()) {
    if (Player* player = Player::instance.get()) player->SetUserDefaultVolume();
  } else {
    // The first menu of a run starts before the start-up has registered the services.
    StartCoroutine(ApplyVolumeWhenReady());
  }
  DevicePermissions::RequestMicrophonePermission();
}

// Waits until the service is there and looks the player up only afterwards; without a player the
// volume is left alone.
engine::Routine OnlineLauncer::ApplyVolumeWhenReady() {
  co_await engine::WaitUntil([] { return Services::Get<AudioService>() != nullptr; });
  if (Player* player = Player::instance.get()) player->SetUserDefaultVolume();
}

void OnlineLauncer::ConnectToMasterServer() { Network::ConnectUsingSettings(); }

engine::Routine OnlineLauncer::ConnectToMasterWithDelay() {
  co_await engine::WaitForSeconds(ReconnectSecondsDelay);
  ConnectToMasterServer();
}

void OnlineLauncer::OnConnectedToMaster() {
  Log("Connected To Master with ID: '" + Network::UserId() + "' ! (" + Network::CloudRegion() + ")");
  onConnected.Invoke();
}

void OnlineLauncer::OnDisconnected(netrelay::DisconnectCause cause) {
  LogWarning(engine::Cat("Disconnected with reason: ", netrelay::ToString(cause)));
  // The flag must be set before onDisconnected fires, because the listener added in Start reads
  // it; the other way round one more attempt would be started.
  if (cause == netrelay::DisconnectCause::AppVersionMismatch && !mustUpdateGame) {
    mustUpdateGame = true;
    LogWarning("The server plays another version of the game: no more attempts until the game is updated.");
  }
  onDisconnected.Invoke();
}

void OnlineLauncer::OnRegionListReceived(const std::vector<std::string>& regions) {
  std::string line = "All Available Regions: ";
  for (const std::string& code : regions) line += code + ";";
  Log(line);
}

// ---------------------------------------------------------------- lobbies

void OnlineLauncer::JoinOpenWorld() { JoinLobby(openWorldCanConnect, std::nullopt); }

void OnlineLauncer::JoinLobby(const std::string& name, std::optional<std::string> roomInLobby) {
  // Stored before the request, since OnJoinedLobby reads it. A call without a room name also
  // clears the name of an earlier call.
  roomToConnectInLobby = std::move(roomInLobby);
  Network::JoinLobby(name);
}

std::optional<std::string> OnlineLauncer::CurrentWorld() const {
  if (!IsInOpenWorld) return std::nullopt;
  return Network::CurrentLobby();
}

void OnlineLauncer::OnJoinedLobby() {
  IsInOpenWorld = true;
  Log("Joined Lobby '" + Network::CurrentLobby().value_or("") + "'!");
  if (roomToConnectInLobby && !roomToConnectInLobby->empty()) JoinRoom(*roomToConnectInLobby);
}

void OnlineLauncer::OnLeftLobby() {
  IsInOpenWorld = false;
  Log("Left Lobby.");
}

// Keeps the first open-world lobby with a free place. When a lobby is full, the next name is
// prepared and the search goes on: with a current world index of 0 that is "openworld_1", which a
// later open-world lobby in the list replaces. If no lobby name matches, openWorldCanConnect keeps
// its value.
void OnlineLauncer::OnLobbyStatisticsUpdate(const std::vector<netrelay::LobbyStatistics>& lobbies) {
  for (const netrelay::LobbyStatistics& lobby : lobbies) {
    if (lobby.name.find(OpenWorldLobbyPrefix) == std::string::npos) continue;
    openWorldCanConnect = lobby.name;
    if (lobby.playerCount < GameConstants::MaxPlayersInOpenWorldLobby) {
      engine::Log::Info(engine::Cat(">>> In Lobby ", lobby.playerCount, " players."));
      break;
    }
    // Full: the lobby after the one this client joined last.
    openWorldCanConnect = OpenWorldLobbyPrefix + std::to_string(RoomNetHelper::GetCurrentWorldIndex() + 1);
  }
  engine::Log::Info(">>> Can connect to Open World - '" + openWorldCanConnect + "'.");
}

void OnlineLauncer::OnRoomListUpdate(const std::vector<netrelay::RoomInfo>&) {
  // With a named room wanted, a random join here would compete with the one OnJoinedLobby starts.
  if (roomToConnectInLobby && !roomToConnectInLobby->empty()) return;
  // One request at a time: a list that comes while a join is under way asks nothing.
  if (!Network::InLobby() || Network::InRoom() || Network::IsJoining()) return;
  JoinRandomRoom(GameModeType::NONE);
}

// ---------------------------------------------------------------- matchmaking

void OnlineLauncer::JoinRandomRoom(GameModeType gameMode) {
  if (Network::InRoom()) return;
  netrelay::Properties expected;
  // NONE leaves the filter empty, so the game mode does not narrow the search.
  if (gameMode != GameModeType::NONE) {
    expected[GameConstants::GameModePropRoomKey] = netrelay::Value(static_cast<uint8_t>(static_cast<int>(gameMode)));
  }
  mapPreferencesForCreation.reset();
  Network::JoinRandomRoom(expected, 0, netrelay::MatchingMode::Random, CurrentWorld());
}

void OnlineLauncer::JoinRoom(const std::string& roomName) {
  if (Network::InRoom()) return;
  mapPreferencesForCreation.reset();
  // CreateRoom lowers its names in the same way, so "MyRoom" asked for here finds the room created
  // as "myroom".
  Network::JoinRoom(RoomNetHelper::ToLowerInvariant(roomName));
}

void OnlineLauncer::CreateRoom(std::optional<std::string> roomName, GameSceneType map,
                               std::optional<MapPreferences> mapPrefs) {
  if (Network::InRoom()) return;
  // Missing preferences come from the player's setup for this map, or are default-built when there
  // is none; GetRoomOptions below needs a value.
  if (!mapPrefs) {
    Player* player = Player::instance.get();
    MapPrefsSetup* setup = player ? player->MapSetup() : nullptr;
    mapPrefs = setup ? setup->GetDefaultSetup(map) : MapPreferences{};
  }
  if (!roomName || roomName->empty()) roomName = RoomNetHelper::GenerateRoomName();
  // Kept before the request goes out, because TryLoadScene reads it once the room is joined.
  mapPreferencesForCreation = mapPrefs;
  Network::CreateRoom(RoomNetHelper::ToLowerInvariant(*roomName), RoomNetHelper::GetRoomOptions(map, *mapPrefs),
                      CurrentWorld());
}

void OnlineLauncer::OnJoinedRoom() {
  Log("Joined Room!");
  if (Player* player = Player::instance.get()) Network::SetNickName(player->data.playerOnlineData.Nickname);
  TryLoadScene();
}

void OnlineLauncer::TryLoadScene() {
  // Nothing that arrives (avatars, calls, state) is handled until the room
  // scene has loaded and settled and its own avatar exists.
  Network::SetMessageQueueRunning(false);
  Player* player = Player::instance.get();
  if (!player) {
    engine::Log::Error(">>> No player profile: the room scene cannot be loaded");
    // No scene load will run the callback that resumes the queue, so it is resumed here; otherwise
    // the messages would stay held back.
    Network::SetMessageQueueRunning(true);
  } else {
    player->LoadScene(GameSceneType::OnlineRoom, true, true, [] { Network::SetMessageQueueRunning(true); },
                      mapPreferencesForCreation);
  }
  onJoinedCallback.Invoke();
}

// ---------------------------------------------------------------- failures

void OnlineLauncer::OnJoinRandomFailed(int, const std::string&) {
  LogWarning("Join Random Failed. Calling CreateRoom.");
  LogWarning("else - Block.");
  // The attempt goes on, so onJoinedCallback is not fired here: it follows from OnJoinedRoom or
  // OnCreateRoomFailed.
  CreateRoom(std::nullopt, GameSceneType::OnlineRoom, std::nullopt);
}

void OnlineLauncer::OnJoinRoomFailed(int, const std::string& message) {
  LogWarning("Join Room Failed with message: " + message);
  // An empty std::function throws when called, hence the test.
  if (LauncherMenuHooks::ShowCantJoinRoomWithId) {
    LauncherMenuHooks::ShowCantJoinRoomWithId();
  } else {
    engine::Log::Warning(std::string(">>> No menu view for the toast: ") + GameConstants::NotifyText::NotFoundRoom);
  }
  onJoinedCallback.Invoke();
}

void OnlineLauncer::OnCreateRoomFailed(int, const std::string& message) {
  LogWarning("Creation Room Failed with message: " + message);
  if (LauncherMenuHooks::Notify) {
    LauncherMenuHooks::Notify(GameConstants::NotifyText::SomethingWrongCreateRoom);
  } else {
    engine::Log::Warning(std::string(">>> No menu view for the toast: ") +
                         GameConstants::NotifyText::SomethingWrongCreateRoom);
  }
  onJoinedCallback.Invoke();
}
