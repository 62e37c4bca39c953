#pragma once
// The client of the multiplayer service. The game uses one per process (the
// default client of netrelay::Network, which lives with the engine's world and
// so survives scene loads); tests and benchmarks make several.
//
// Requests go out at once; everything that comes back (notices, remote calls,
// networked creations, observed state, voice) waits in an incoming queue and is
// handled on the main thread in the client's per-frame step, only while the
// queue runs. The state that queries report (in a room, the player table, the
// master client) is the state of the messages handled so far.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "netrelay/Callbacks.h"
#include "netrelay/Protocol.h"
#include "netrelay/Types.h"

struct _ENetHost;
struct _ENetPeer;
namespace engine {
class Component;
class GameObject;
struct AsyncOperation;
}  // namespace engine

namespace netrelay {

class NetworkView;
class Server;
class VoiceSpeaker;
class Reader;

struct ConnectSettings {
  std::string host;  // empty: an embedded server on 127.0.0.1, on a free port
  int port = 5056;
  std::string appVersion = "1";
  std::string userId;  // empty: the server gives one
  bool enableLobbyStatistics = true;
  // engine::Settings "netrelay.host", "netrelay.port", "netrelay.appVersion",
  // "netrelay.lobbyStatistics".
  static ConnectSettings FromEngineSettings();
};

enum class ClientState {
  Disconnected,
  Connecting,         // transport or greeting under way
  ConnectedToMaster,  // greeted; in no room (maybe in a lobby)
  Joining,            // a join, random join, create or rejoin is under way
  Joined,             // in a room
  Leaving,
  Disconnecting,
};
const char* ToString(ClientState state);

class Client : public std::enable_shared_from_this<Client> {
 public:
  // A client stepped by the current world's network system.
  static std::shared_ptr<Client> Create();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // ---- connection
  ConnectSettings settings;
  // Connects with the stored settings. A request while connected (or
  // connecting) is harmless: nothing changes and true is returned.
  bool ConnectUsingSettings();
  bool Connect(const std::string& host, int port);
  void Disconnect();
  // Connects again and rejoins the room that was lost, as the same player.
  bool ReconnectAndRejoin();
  // Drops the connection as a network failure would. The server hears of it
  // at once and keeps the player inactive for the room's player time to live;
  // or, silently, it hears nothing and holds the connection as active until
  // its own time-out, as after an outage of the network or of the server.
  void SimulateConnectionLoss(bool silently = false);
  ClientState state() const { return state_; }
  bool IsConnected() const;  // greeted by the server and not disconnected
  DisconnectCause lastDisconnectCause() const { return lastCause_; }
  const std::string& UserId() const { return userId_; }
  const std::string& CloudRegion() const { return region_; }
  const std::vector<std::string>& EnabledRegions() const { return regions_; }
  // The embedded server this client started for an empty host, if any.
  Server* embeddedServer() const { return embedded_.get(); }

  // ---- lobbies
  bool JoinLobby(const std::string& name);
  bool LeaveLobby();
  bool InLobby() const { return inLobby_; }
  // The lobby of the last lobby-join request of this client's life: set by the
  // request, kept after the lobby is left, none before the first request.
  const std::optional<std::string>& CurrentLobby() const { return currentLobby_; }
  const std::vector<RoomInfo>& RoomList() const { return roomList_; }
  const std::vector<LobbyStatistics>& LobbyStatisticsList() const { return lobbyStats_; }

  // ---- matchmaking (false, with a warning, when not allowed now)
  // lobby: none means the lobby the client is in, else the default lobby ("").
  bool JoinRandomRoom(const Properties& expected = {}, int expectedMaxPlayers = 0,
                      MatchingMode matching = MatchingMode::FillRoom, std::optional<std::string> lobby = std::nullopt);
  bool JoinRoom(const std::string& name);
  // An empty name lets the server choose one.
  bool CreateRoom(const std::string& name, const RoomOptions& options,
                  std::optional<std::string> lobby = std::nullopt);
  // For good, or as an inactive player that may rejoin (rooms with a player time to live).
  bool LeaveRoom(bool becomeInactive = false);
  bool InRoom() const { return state_ == ClientState::Joined || state_ == ClientState::Leaving; }
  bool IsJoining() const { return state_ == ClientState::Joining; }
  const Room* CurrentRoom() const { return InRoom() ? &room_ : nullptr; }
  Player LocalPlayer() const;
  Player MasterClient() const;
  bool IsMasterClient() const;
  // A player of the current room (inactive ones too); an empty record when none.
  Player GetPlayer(int actorNumber) const;
  // Any player may ask; the server refuses when the master changed meanwhile.
  bool SetMasterClient(int actorNumber);
  // The master client's alone (the server refuses the others): false, with a
  // warning, for anybody else.
  bool SetRoomProperties(const Properties& changed);  // a Null value removes a key
  bool SetRoomOpen(bool open);
  bool SetRoomVisible(bool visible);

  // ---- nickname (sent at connect and whenever it changes)
  void SetNickname(const std::string& nickname);
  const std::string& Nickname() const { return nickname_; }

  // ---- incoming queue
  void SetMessageQueueRunning(bool running) { queueRunning_ = running; }
  bool IsMessageQueueRunning() const { return queueRunning_; }
  size_t QueuedMessages() const { return incoming_.size(); }

  // ---- networked objects
  // Creates the template on every client of the room; this client is the
  // creator and first owner. Null (with an error) outside a room, for an
  // unknown template, or for one without a NetworkView.
  engine::GameObject* Instantiate(const std::string& path, const engine::Vector3& position,
                                  const engine::Quaternion& rotation, uint8_t group = 0, Value data = {});
  // Destroys a networked creation on every client (its controller or the master may).
  bool Destroy(NetworkView* view);
  bool Destroy(engine::GameObject* object);
  bool TransferOwnership(NetworkView& view, int actorNumber);
  NetworkView* FindView(int viewId) const;
  std::vector<NetworkView*> Views() const;
  // The room's networked creations as this client knows them (the room's
  // cache at the join, then every creation and destruction since).
  std::vector<Creation> RoomCreations() const;

  // ---- observed state
  int serializationRate = 10;  // states per second of every view this client controls
  // ---- remote calls (NetworkView::RPC is the usual way)
  bool SendRpc(const NetworkView& view, const std::string& method, RpcTarget target, int targetActor,
               Value::Array args);
  // Sends what is queued now instead of at the end of the frame.
  void SendOutgoingCommands();

  // ---- voice
  bool SendVoiceFrame(uint16_t sequence, const std::vector<uint8_t>& frame);
  void RegisterSpeaker(VoiceSpeaker* speaker);
  void UnregisterSpeaker(VoiceSpeaker* speaker);

  // ---- networked scene load: loads the scene for this client, holding the
  // incoming queue while it loads; with automaticallySyncScene the master's
  // load is passed on to the room.
  bool automaticallySyncScene = false;
  bool LoadLevel(const std::string& sceneName);
  // 0..1; 1 once the requested scene is in place.
  float LevelLoadingProgress() const;
  bool LevelLoadFailed() const;

  // ---- round trip to the server, in whole milliseconds (0 before the first answer)
  int GetPing() const { return ping_; }
  // The round trip as the server measures it for this client, as its answers
  // to the pings carry it. The server stamps the same figure of every player
  // on its remote calls, so this is the one to compare with theirs.
  int ServerMeasuredPing() const { return serverPing_; }
  // Seconds on a steady clock for measuring the round trip; tests may replace it.
  std::function<double()> clock;

  // ---- notices
  // A component that implements Callbacks (held weakly; ends with the component).
  void AddCallbackTarget(engine::Component* target);
  void RemoveCallbackTarget(const engine::Component* target);
  void AddCallbackTarget(const std::shared_ptr<Callbacks>& target);
  void RemoveCallbackTarget(const std::shared_ptr<Callbacks>& target);

  // ---- per frame (the network system calls these)
  void Service();      // receives and handles what the queue may let through
  void LateService();  // observed state, ping, flush
  // Nothing needs the network: no room or lobby, no connection or request
  // under way, no notice waiting, nobody listening (an offline level), and
  // nothing on its way over the link or inside the embedded server. An idle
  // client and its embedded server are not serviced (no system calls); the
  // link to the embedded server stays as it is until something needs it
  // again, and a link to a remote server is closed first.
  bool Idle() const;

  uint64_t droppedMessages() const { return dropped_; }

  // Internal: views register here.
  void RegisterView(NetworkView* view);
  void UnregisterView(NetworkView* view);
  int SceneViewOwner(int viewId) const;
  int ClaimViewId();  // for a creation in progress; 0 when none is free

 private:
  Client();
  struct Incoming {
    enum Kind { Message, Lost, Cached } kind = Message;
    std::vector<uint8_t> bytes;
    DisconnectCause cause = DisconnectCause::None;
    Creation creation;  // Cached: a creation the room held when this client joined
  };
  struct Target {
    engine::Ref<engine::Component> component;
    Callbacks* callbacks = nullptr;
    std::weak_ptr<Callbacks> shared;
    bool isShared = false;
  };

  bool StartTransport(const std::string& host, int port);
  // Idle but for what may still be on its way over the link.
  bool Unneeded() const;
  // The server sends this client to the worker or node that hosts the room it
  // asked for: connect there and ask again, as one request.
  void FollowRedirect(const std::vector<uint8_t>& bytes);
  void SendFollowUp();
  void BeginRequest(JoinOp op);
  // Tells the game that a matchmaking request failed, as the kind of request it made.
  void NotifyJoinFailed(JoinOp op, int code, const std::string& message);
  void CloseTransport();
  void Pump();
  void Dispatch(Incoming& item);
  void PushLost(DisconnectCause cause);
  void HandleMessage(const std::vector<uint8_t>& bytes);
  bool Handle(uint8_t type, Reader& r);
  void Bad(const std::string& reason);
  bool Send(MessageWriter& m, uint8_t channel = kChannelReliable);
  bool Ready(const char* what) const;
  bool CanMatchmake(const char* what) const;
  bool MayChangeRoom(const char* what) const;
  void Notify(const std::function<void(Callbacks&)>& call);
  void OnLost(DisconnectCause cause);
  void ClearRoom(bool destroyObjects);
  void DestroyLocalCreations();
  void InstantiateRemote(const Creation& creation);
  void WriteStates();
  void CheckLevelLoad();
  Player Record(int actorNumber) const;
  void RequestMoreViewIds();
  double Now() const;
  double FrameTime() const;  // unscaled frame time: the schedule of pings and states

  // handlers
  bool OnWelcome(Reader& r);
  bool OnRefused(Reader& r);
  bool OnLobbyJoined(Reader& r);
  bool OnLobbyLeft(Reader& r);
  bool OnRoomList(Reader& r);
  bool OnLobbyStats(Reader& r);
  bool OnJoinedRoom(Reader& r);
  bool OnJoinFailed(Reader& r);
  bool OnLeftRoom(Reader& r);
  bool OnPlayerJoined(Reader& r);
  bool OnPlayerLeft(Reader& r);
  bool OnPlayerChanged(Reader& r);
  bool OnMasterChanged(Reader& r);
  bool OnRoomChanged(Reader& r);
  bool OnViewIdBlock(Reader& r);
  bool OnEvInstantiate(Reader& r);
  bool OnEvDestroy(Reader& r);
  bool OnEvOwnership(Reader& r);
  bool OnEvRpc(Reader& r);
  bool OnEvSerialize(Reader& r);
  bool OnEvVoice(Reader& r);
  bool OnEvLevel(Reader& r);
  bool OnPong(Reader& r);

  // transport
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  bool transportUp_ = false;
  bool rejoinOnWelcome_ = false;
  std::string transportHost_;  // where the transport goes now
  int transportPort_ = 0;
  // The matchmaking request under way, for a redirect to ask again.
  JoinOp requestOp_ = JoinOp::Join;
  int redirects_ = 0;
  bool followOnWelcome_ = false;
  std::string followRoom_;
  std::string createLobby_;
  RoomOptions createOptions_;
  std::string lastHost_;
  int lastPort_ = 0;
  std::unique_ptr<Server> embedded_;
  std::deque<Incoming> incoming_;
  bool queueRunning_ = true;
  bool holdForLoad_ = false;
  uint64_t dropped_ = 0;
  int badLogged_ = 0;

  // state as handled
  ClientState state_ = ClientState::Disconnected;
  DisconnectCause lastCause_ = DisconnectCause::None;
  std::string userId_;
  std::string region_;
  std::vector<std::string> regions_;
  std::string nickname_;
  bool inLobby_ = false;
  std::optional<std::string> currentLobby_;
  std::vector<RoomInfo> roomList_;
  std::vector<LobbyStatistics> lobbyStats_;
  Room room_;
  int localActor_ = 0;
  uint64_t rejoinToken_ = 0;
  std::string rejoinRoom_;
  int rejoinActor_ = 0;

  // views
  std::unordered_map<int, engine::Ref<NetworkView>> views_;
  std::map<int, Creation> creations_;  // the room's networked creations by root view id
  std::set<int> usedViewIds_;
  std::vector<int> viewBlocks_;
  bool viewIdsRequested_ = false;
  std::map<int, int> sceneOwners_;
  double nextStateAt_ = 0;

  std::vector<engine::Ref<VoiceSpeaker>> speakers_;
  std::vector<Target> targets_;

  std::shared_ptr<engine::AsyncOperation> levelLoad_;
  bool levelRequested_ = false;
  bool levelFailed_ = false;

  int ping_ = 0;
  int serverPing_ = 0;
  bool pingMeasured_ = false;
  // When the last message other than a ping went out (frame time): its answer
  // may still be on the way from a remote server.
  double lastRequestAt_ = -1e9;
  double nextPingAt_ = 0;
  double startTime_ = 0;
};

}  // namespace netrelay
