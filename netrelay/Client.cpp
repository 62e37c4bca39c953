/*
 * Runs one connection of a client over ENet and turns what arrives into an ordered queue that the
 * main thread works through. Connect opens the transport, Pump greets the server once the link is
 * up and queues its messages, and Service hands them on one by one while the queue may run.
 * LateService then sends pings and observed state and flushes. Requests change little beyond
 * state_: their results come back through the queue, and so does a lost connection, which PushLost
 * appends behind the messages already waiting. A redirect is the exception: it swaps the transport
 * at once, under a request that stays in Joining.
 */
#include "netrelay/Client.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "netrelay/Enet.h"
#include "netrelay/Network.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Server.h"
#include "netrelay/Voice.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {

// The default clock. It is steady, so a change of the system time cannot bend a measured round
// trip.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A name the server accepts: 1..64 bytes of UTF-8 without control characters.
bool IsValidName(const std::string& s, bool allowEmpty) {
  if (s.empty()) return allowEmpty;
  if (s.size() > WireLimits::kMaxName || !IsValidUtf8(s)) return false;
  // Read as unsigned char, so that the bytes of a multi-byte character (0x80 and up) do not turn
  // negative and fail the test against 0x20.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}
}  // namespace

const char* ToString(ClientState state) {
  switch (state) {
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::Connecting: return "Connecting";
    case ClientState::ConnectedToMaster: return "ConnectedToMaster";
    case ClientState::Joining: return "Joining";
    case ClientState::Joined: return "Joined";
    case ClientState::Leaving: return "Leaving";
    case ClientState::Disconnecting: return "Disconnecting";
  }
  return "Unknown";
}

// The defaults leave the host empty, which makes Connect start an embedded server. The user id is
// not read from the settings and stays empty.
ConnectSettings ConnectSettings::FromEngineSettings() {
  ConnectSettings s;
  s.host = engine::Settings::GetString("netrelay.host", "");
  s.port = engine::Settings::GetInt("netrelay.port", 5056);
  s.appVersion = engine::Settings::GetString("netrelay.appVersion", "1");
  s.enableLobbyStatistics = engine::Settings::GetBool("netrelay.lobbyStatistics", true);
  return s;
}

std::shared_ptr<Client> Client::Create() {
  // The constructor is private, so std::make_shared cannot reach it. Without a current world
  // nothing steps the client, and its owner has to call Service and LateService itself.
  std::shared_ptr<Client> c(new Client());
  if (engine::World* w = engine::World::Current()) w->System<NetworkSystem>().Add(c);
  return c;
}

// startTime_ is the zero point of the time stamps that LateService puts into pings.
Client::Client() : clock(SteadySeconds) { startTime_ = Now(); }

// The transport goes first, so that the leave is sent while the embedded server still exists.
Client::~Client() {
  CloseTransport();
  embedded_.reset();
}

// clock is a public member and may be emptied, hence the fallback.
double Client::Now() const { return clock ? clock() : SteadySeconds(); }

// Without a world the schedule of pings and requests runs on the client's own clock.
double Client::FrameTime() const {
  engine::World* w = engine::World::Current();
  return w ? w->unscaledTime() : Now();
}

// ---------------------------------------------------------------- connection

bool Client::ConnectUsingSettings() { return Connect(settings.host, settings.port); }

// True means only that an attempt is under way or a connection exists; the greeting comes later. A
// failed start also queues a loss, so the game hears of it through OnDisconnected like any other.
bool Client::Connect(const std::string& host, int port) {
  if (state_ == ClientState::Disconnecting) {
    Log::Warning("NetRelay: connect asked while the last connection is still closing; ask again later");
    return false;
  }
  if (state_ != ClientState::Disconnected || host_) return true;  // already connected or connecting
  std::string target = host;
  int targetPort = port;
  if (host.empty()) {
    // An embedded server outlives its connection: a later connect with an empty host reuses it
    // while it still runs.
    if (!embedded_ || !embedded_->running()) {
      embedded_ = std::make_unique<Server>();
      ServerOptions o;
      o.host = "127.0.0.1";
      // Port 0 lets the system pick a free port; the chosen one is read back from the server
      // below.
      o.port = 0;
      o.appVersion = settings.appVersion;
      if (!embedded_->Start(o)) {
        embedded_.reset();
        PushLost(DisconnectCause::ConnectFailed);
        state_ = ClientState::Connecting;
        return false;
      }
    }
    target = "127.0.0.1";
    targetPort = embedded_->port();
  }
  // Stored as asked for, not as resolved: an empty host stays empty, so ReconnectAndRejoin takes
  // the embedded path again and looks up the port afresh.
  lastHost_ = host;
  lastPort_ = port;
  // Set before the transport starts. If that fails, the state stays Connecting until Service
  // dispatches the queued loss and OnLost sets Disconnected.
  state_ = ClientState::Connecting;
  if (!StartTransport(target, targetPort)) {
    PushLost(DisconnectCause::ConnectFailed);
    return false;
  }
  return true;
}

// Opens a socket and begins the handshake without waiting for it. Each failure after the host
// exists closes it again, so false leaves no host_ or peer_ behind; queueing the loss is the
// caller's part.
bool Client::StartTransport(const std::string& host, int port) {
  if (!EnsureEnet()) return false;
  if (port <= 0 || port > 65535) {
    Log::Error(Cat("NetRelay: port ", port, " is not a port number"));
    return false;
  }
  // A null address makes a host that accepts no connections; its single peer slot is for the
  // server.
  host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (!host_) {
    Log::Error("NetRelay: cannot open a network socket");
    return false;
  }
  host_->maximumPacketSize = WireLimits::kMaxMessage;
  ENetAddress address;
  if (enet_address_set_host(&address, host.c_str()) != 0) {
    Log::Error("NetRelay: cannot resolve the server address '" + host + "'");
    CloseTransport();
    return false;
  }
  address.port = static_cast<enet_uint16>(port);
  // The protocol version travels as the connect data, so the server can judge it before any
  // message is exchanged.
  peer_ = enet_host_connect(host_, &address, kChannelCount, kProtocolVersion);
  if (!peer_) {
    Log::Error("NetRelay: cannot start a connection to " + host);
    CloseTransport();
    return false;
  }
  // Zero keeps ENet's default retry limit. A link whose reliable packets go unacknowledged is
  // given up after 5 seconds at the earliest and 10 at the latest.
  enet_peer_timeout(peer_, 0, 5000, 10000);
  enet_host_flush(host_);
  // Kept for FollowRedirect, where an empty host means the address in use now.
  transportHost_ = host;
  transportPort_ = port;
  Log::Info(Cat("NetRelay: connecting to ", host, ":", port));
  return true;
}

namespace {
constexpr int kMaxRedirects = 3;  // a request that is sent on more often than this fails
}

// The count of redirects belongs to one request, so each new one starts at zero. Callers do this
// after a successful Send, which leaves the earlier record alone when nothing went out.
void Client::BeginRequest(JoinOp op) {
  requestOp_ = op;
  redirects_ = 0;
}

// Leaves the current server and connects to the one named in the message, without any notice to
// the game: state_ stays Joining throughout. A message that does not parse, or comes when no join
// is under way, changes nothing here but is reported through Bad.
void Client::FollowRedirect(const std::vector<uint8_t>& bytes) {
  ParsedMessage msg;
  std::string error;
  uint8_t op;
  std::string host, room;
  uint16_t port;
  if (!ParseHeader(bytes.data(), bytes.size(), msg, error)) return Bad(error);
  Reader r(msg.body, msg.bodySize);
  if (!(r.U8(op) && r.Str(host, WireLimits::kMaxName) && r.U16(port) && ReadName(r, room, "room name") && r.End()))
    return Bad("Redirect: " + r.error());
  if (state_ != ClientState::Joining || port == 0) return Bad("Redirect: not asked for");
  // With a limit of 3, the first three redirects are followed and the fourth ends the request.
  if (++redirects_ > kMaxRedirects) {
    Log::Warning(Cat("NetRelay: the server sent the request on more than ", kMaxRedirects, " times; given up"));
    // Set before the notice, so that a handler may start another matchmaking request at once.
    state_ = ClientState::ConnectedToMaster;
    NotifyJoinFailed(requestOp_, ErrorCode::InvalidOperation, "The room could not be reached");
    return;
  }
  std::string target = host.empty() ? transportHost_ : host;
  Log::Info(Cat("NetRelay: room '", room, "' is on ", target, ":", static_cast<int>(port), "; going there"));
  // The old connection goes quietly: this client is not leaving the service.
  if (peer_ && transportUp_) enet_peer_disconnect_now(peer_, kReasonLeave);
  // Destroying the host yields no disconnect event, so no loss is queued for the old link.
  if (host_) enet_host_destroy(host_);
  host_ = nullptr;
  peer_ = nullptr;
  transportUp_ = false;
  inLobby_ = false;
  // Makes Pump handle the next Welcome at once. With the queue paused the greeting would otherwise
  // wait, and the request with it.
  followOnWelcome_ = true;
  followRoom_ = room;
  lastHost_ = target;  // a rejoin after a drop goes straight to the room's host
  lastPort_ = port;
  if (!StartTransport(target, port)) {
    followOnWelcome_ = false;
    PushLost(DisconnectCause::ConnectFailed);
  }
}

// Repeats the request on the new server from what was stored when it was first made, with the room
// name the redirect gave.
void Client::SendFollowUp() {
  followOnWelcome_ = false;
  switch (requestOp_) {
    case JoinOp::Create: {
      MessageWriter m(Msg::CreateRoom);
      // The redirect's name replaces the one asked for, which may have been empty to let the
      // server choose.
      m.Str(followRoom_);
      m.Str(createLobby_);
      Write(m, createOptions_);
      Send(m);
      break;
    }
    case JoinOp::Rejoin: {
      MessageWriter m(Msg::Rejoin);
      // A rejoin is identified by the stored room, actor number and token, not by the redirect's
      // room name.
      m.Str(rejoinRoom_);
      m.I32(rejoinActor_);
      m.U64(rejoinToken_);
      Send(m);
      break;
    }
    case JoinOp::Join:
    // A random join turns into a join by name, because the redirect has already settled which room
    // it is.
    case JoinOp::JoinRandom: {
      MessageWriter m(Msg::JoinRoom);
      m.Str(followRoom_);
      Send(m);
      break;
    }
  }
}

// Ends the link without queueing a loss; a caller that wants the game to know calls PushLost
// itself. Calling it with nothing open does nothing.
void Client::CloseTransport() {
  if (peer_ && transportUp_) enet_peer_disconnect_now(peer_, kReasonLeave);
  if (host_) {
    enet_host_flush(host_);
    enet_host_destroy(host_);
  }
  host_ = nullptr;
  peer_ = nullptr;
  transportUp_ = false;
}

// With the link up this is a polite close: the state turns Disconnecting, and the loss is queued
// when Pump sees ENet's disconnect event. Without a host it does nothing.
void Client::Disconnect() {
  if (peer_ && transportUp_) {
    state_ = ClientState::Disconnecting;
    enet_peer_disconnect(peer_, kReasonLeave);
    enet_host_flush(host_);
    return;
  }
  if (host_) {
    // The handshake is not finished and the host is destroyed here, so no event will follow and
    // the loss has to be queued by hand.
    CloseTransport();
    state_ = ClientState::Disconnecting;
    PushLost(DisconnectCause::ClientDisconnect);
  }
}

// Works only after the loss has been dispatched, since OnLost is what sets Disconnected. A call
// made while the loss still waits in the queue returns false.
bool Client::ReconnectAndRejoin() {
  if (rejoinRoom_.empty()) {
    Log::Warning("NetRelay: no room to rejoin");
    return false;
  }
  if (state_ != ClientState::Disconnected) return false;
  // Raised before Connect so that it is in place for the greeting, and withdrawn if the attempt
  // cannot start. OnLost clears it too, so a failed attempt does not turn a later plain connect
  // into a rejoin.
  rejoinOnWelcome_ = true;
  if (!Connect(lastHost_, lastPort_)) {
    rejoinOnWelcome_ = false;
    return false;
  }
  return true;
}

// The reason sent is a drop, not a leave; in the silent case the host is destroyed without a word
// to the server. Neither way gives an ENet event, so the loss is queued here.
void Client::SimulateConnectionLoss(bool silently) {
  if (!host_) return;
  if (peer_ && !silently) enet_peer_disconnect_now(peer_, kReasonDrop);
  if (!silently) enet_host_flush(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
  peer_ = nullptr;
  transportUp_ = false;
  PushLost(DisconnectCause::ConnectionLost);
}

bool Client::IsConnected() const {
  return state_ == ClientState::ConnectedToMaster || state_ == ClientState::Joining || state_ == ClientState::Joined ||
         state_ == ClientState::Leaving;
}

// False means nothing was sent, and callers leave their state as it was. True means only that the
// message was handed to ENet.
bool Client::Send(MessageWriter& m, uint8_t channel) {
  if (!peer_ || !transportUp_) return false;
  const std::vector<uint8_t>& bytes = m.Finish();
  // Byte 1 of a message is its type. Pings are left out: sent every second, they would keep
  // renewing the two-second wait in Unneeded, and an idle client would never let go of a remote
  // server.
  if (bytes.size() < kHeaderSize || bytes[1] != static_cast<uint8_t>(Msg::Ping)) lastRequestAt_ = FrameTime();
  SendPacket(peer_, channel, bytes);
  return true;
}

void Client::SendOutgoingCommands() {
  if (host_) enet_host_flush(host_);
  // Lets the embedded server take in what was just flushed now, not in the next frame.
  if (embedded_) embedded_->Service(0);
}

// Both tests are needed: after a drop the link is already down while state_ still says connected,
// until the queued loss is handled.
bool Client::Ready(const char* what) const {
  if (IsConnected() && transportUp_) return true;
  Log::Warning(Cat("NetRelay: ", what, " needs a connection to the server (state ", ToString(state_), ")"));
  return false;
}

// Only ConnectedToMaster passes, so there is at most one matchmaking request under way and none
// from inside a room.
bool Client::CanMatchmake(const char* what) const {
  if (!Ready(what)) return false;
  if (state_ != ClientState::ConnectedToMaster) {
    Log::Warning(Cat("NetRelay: ", what, " is not possible now (state ", ToString(state_), ")"));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- lobbies and rooms

bool Client::JoinLobby(const std::string& name) {
  if (!IsValidName(name, true)) {
    Log::Warning("NetRelay: '" + name + "' is not a lobby name");
    return false;
  }
  if (!CanMatchmake("joining a lobby")) return false;
  // Records the request, not its success; inLobby_ tells whether the client is really in a lobby.
  currentLobby_ = name;
  MessageWriter m(Msg::JoinLobby);
  m.Str(name);
  return Send(m);
}

bool Client::LeaveLobby() {
  if (!inLobby_ || !Ready("leaving a lobby")) return false;
  MessageWriter m(Msg::LeaveLobby);
  return Send(m);
}

bool Client::JoinRandomRoom(const Properties& expected, int expectedMaxPlayers, MatchingMode matching,
                            std::optional<std::string> lobby) {
  if (!CanMatchmake("a random join")) return false;
  // currentLobby_ survives leaving the lobby, so it counts only while inLobby_ holds. After
  // joining and leaving "a", a request without a lobby goes to the default one.
  std::string lobbyName = lobby ? *lobby : (inLobby_ && currentLobby_ ? *currentLobby_ : std::string());
  if (!IsValidName(lobbyName, true) || expected.size() > WireLimits::kMaxProperties) {
    Log::Warning("NetRelay: bad random-join request");
    return false;
  }
  MessageWriter m(Msg::JoinRandom);
  m.Str(lobbyName);
  m.Props(expected);
  // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap it to 4464.
  // Negative values become 0.
  m.U16(static_cast<uint16_t>(std::clamp(expectedMaxPlayers, 0, 0xFFFF)));
  m.U8(static_cast<uint8_t>(matching));
  if (!Send(m)) return false;
  BeginRequest(JoinOp::JoinRandom);
  state_ = ClientState::Joining;
  return true;
}

bool Client::JoinRoom(const std::string& name) {
  if (!IsValidName(name, false)) {
    Log::Warning("NetRelay: '" + name + "' is not a room name");
    return false;
  }
  if (!CanMatchmake("joining a room")) return false;
  MessageWriter m(Msg::JoinRoom);
  m.Str(name);
  if (!Send(m)) return false;
  BeginRequest(JoinOp::Join);
  state_ = ClientState::Joining;
  return true;
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& options, std::optional<std::string> lobby) {
  if (!IsValidName(name, true)) {
    Log::Warning("NetRelay: '" + name + "' is not a room name");
    return false;
  }
  if (!CanMatchmake("creating a room")) return false;
  std::string lobbyName = lobby ? *lobby : (inLobby_ && currentLobby_ ? *currentLobby_ : std::string());
  if (!IsValidName(lobbyName, true) || options.customRoomProperties.size() > WireLimits::kMaxProperties ||
      options.customRoomPropertiesForLobby.size() > WireLimits::kMaxProperties) {
    Log::Warning("NetRelay: bad room-creation request");
    return false;
  }
  MessageWriter m(Msg::CreateRoom);
  m.Str(name);
  m.Str(lobbyName);
  RoomOptions o = options;
  // Both times are capped at one day, 86400000 ms. The player time may go down to -1, the
  // empty-room time only to 0, so -5 becomes -1 and 0.
  o.playerTtlMs = std::clamp(o.playerTtlMs, -1, 24 * 3600 * 1000);
  o.emptyRoomTtlMs = std::clamp(o.emptyRoomTtlMs, 0, 24 * 3600 * 1000);
  Write(m, o);
  if (!Send(m)) return false;
  BeginRequest(JoinOp::Create);
  // The resolved lobby and the clamped options are kept for SendFollowUp. The lobby could not be
  // worked out again then, as a redirect clears inLobby_.
  createLobby_ = lobbyName;
  createOptions_ = o;
  state_ = ClientState::Joining;
  return true;
}

bool Client::LeaveRoom(bool becomeInactive) {
  if (state_ != ClientState::Joined) {
    Log::Warning(Cat("NetRelay: leaving a room is not possible now (state ", ToString(state_), ")"));
    return false;
  }
  MessageWriter m(Msg::LeaveRoom);
  m.Bool(becomeInactive);
  if (!Send(m)) return false;
  // Leaving still counts as in the room, so room_ and the player queries stay usable until the
  // server's answer is handled.
  state_ = ClientState::Leaving;
  return true;
}

// Returns a copy whose local and master flags are worked out at each call, so a change of master
// needs no update of the stored players. Outside a room the result is an empty record, whatever
// room_ still holds.
Player Client::Record(int actorNumber) const {
  Player p;
  const Player* known = room_.GetPlayer(actorNumber);
  if (!known || !InRoom()) return p;
  p = *known;
  p.isLocal = actorNumber == localActor_;
  p.isMasterClient = actorNumber == room_.masterClientId;
  return p;
}

Player Client::LocalPlayer() const {
  if (InRoom()) return Record(localActor_);
  // Outside a room there is no player table, so the record is built from the nickname and user id
  // alone.
  Player p;
  p.nickname = nickname_;
  p.userId = userId_;
  p.isLocal = true;
  return p;
}

Player Client::MasterClient() const { return Record(room_.masterClientId); }
// Actor 0 stands for no player; without that test, two unset numbers would match and make this
// client the master.
bool Client::IsMasterClient() const { return InRoom() && localActor_ != 0 && room_.masterClientId == localActor_; }
Player Client::GetPlayer(int actorNumber) const { return Record(actorNumber); }

bool Client::SetMasterClient(int actorNumber) {
  if (!InRoom() || !Ready("setting the master client")) return false;
  const Player* p = room_.GetPlayer(actorNumber);
  if (!p || p->isInactive) {
    Log::Warning(Cat("NetRelay: player ", actorNumber, " is not active in the room and cannot be the master client"));
    return false;
  }
  MessageWriter m(Msg::SetMaster);
  m.I32(actorNumber);
  // The master this client believes in goes along, so the server can tell when the request rests
  // on an outdated view.
  m.I32(room_.masterClientId);
  return Send(m);
}

bool Client::MayChangeRoom(const char* what) const {
  if (!InRoom() || !Ready(what)) return false;
  if (IsMasterClient()) return true;
  Log::Warning(Cat("NetRelay: only the master client may go on with ", what));
  return false;
}

// Sends the change and leaves room_ untouched. One bad key rejects the whole set before anything
// is sent.
bool Client::SetRoomProperties(const Properties& changed) {
  if (!MayChangeRoom("setting room properties")) return false;
  if (changed.size() > WireLimits::kMaxProperties) return false;
  for (auto& [k, v] : changed) {
    if (!IsValidName(k, false)) {
      Log::Warning("NetRelay: '" + k + "' is not a property key");
      return false;
    }
  }
  MessageWriter m(Msg::SetRoomProperties);
  m.Props(changed);
  return Send(m);
}

bool Client::SetRoomOpen(bool open) {
  if (!MayChangeRoom("closing or opening the room")) return false;
  // The message carries both flags, so the one not being changed is repeated from the room state
  // as last handled.
  MessageWriter m(Msg::SetRoomFlags);
  m.Bool(open);
  m.Bool(room_.isVisible);
  return Send(m);
}

bool Client::SetRoomVisible(bool visible) {
  if (!MayChangeRoom("hiding or showing the room")) return false;
  MessageWriter m(Msg::SetRoomFlags);
  m.Bool(room_.isOpen);
  m.Bool(visible);
  return Send(m);
}

// Invalid UTF-8 leaves the old name in place, while control characters are dropped and an overlong
// name is shortened.
void Client::SetNickname(const std::string& nickname) {
  std::string n;
  if (!IsValidUtf8(nickname)) {
    Log::Warning("NetRelay: a nickname that is not valid UTF-8 is ignored");
    return;
  }
  for (unsigned char c : nickname) {
    if (c >= 0x20 && c != 0x7F) n.push_back(static_cast<char>(c));
  }
  if (n.size() > WireLimits::kMaxName) {
    // Steps back while the first byte to be cut off continues a character, so no character is
    // split. With a limit of 64, a two-byte character at bytes 63 and 64 moves the cut to 63 and
    // is dropped whole.
    size_t cut = WireLimits::kMaxName;
    while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
    n.resize(cut);
  }
  nickname_ = n;
  if (InRoom()) {
    auto it = room_.players.find(localActor_);
    if (it != room_.players.end()) it->second.nickname = n;
  }
  // Before the link is up nothing needs sending, because the greeting in Pump reads nickname_
  // itself.
  if (transportUp_) {  // after the greeting on the same ordered channel
    MessageWriter m(Msg::SetNickname);
    m.Str(n);
    Send(m);
  }
}

// ---------------------------------------------------------------- callbacks

void Client::AddCallbackTarget(engine::Component* target) {
  // A cross-cast: Component and Callbacks are unrelated bases of the same object. The pointer is
  // kept next to the weak reference and used only while that still finds the component.
  auto* cb = dynamic_cast<Callbacks*>(target);
  if (!cb) {
    Log::Warning("NetRelay: a component that takes no notices was added as a notice target");
    return;
  }
  for (auto& t : targets_) {
    // Adding a component twice has no effect, so it gets each notice once.
    if (!t.isShared && t.component.get() == target) return;
  }
  Target t;
  t.component = target;
  t.callbacks = cb;
  targets_.push_back(std::move(t));
}

void Client::RemoveCallbackTarget(const engine::Component* target) {
  std::erase_if(targets_, [&](const Target& t) { return !t.isShared && t.component.get() == target; });
}

// Shared targets are not checked for duplicates: one added twice is called twice, and a single
// removal drops both entries.
void Client::AddCallbackTarget(const std::shared_ptr<Callbacks>& target) {
  if (!target) return;
  Target t;
  t.shared = target;
  t.isShared = true;
  targets_.push_back(std::move(t));
}

void Client::RemoveCallbackTarget(const std::shared_ptr<Callbacks>& target) {
  std::erase_if(targets_, [&](const Target& t) { return t.isShared && t.shared.lock() == target; });
}

void Client::Notify(const std::function<void(Callbacks&)>& call) {
  // Handlers may add or remove targets, which would invalidate a loop over targets_. A target
  // added during a notice first hears the next one; a live one removed during it still gets this
  // one.
  std::vector<Target> snapshot = targets_;
  for (auto& t : snapshot) {
    std::shared_ptr<Callbacks> keep;
    Callbacks* cb = nullptr;
    if (t.isShared) {
      // Holds the target alive through its own call, even if the handler lets go of the last other
      // owner.
      keep = t.shared.lock();
      cb = keep.get();
    } else if (t.component) {
      cb = t.callbacks;
    }
    if (!cb) continue;
    // One handler's exception is logged and does not keep the notice from the remaining targets.
    try {
      call(*cb);
    } catch (const std::exception& e) {
      Log::Error(std::string("NetRelay: a notice handler failed: ") + e.what());
    }
  }
  std::erase_if(targets_, [](const Target& t) { return t.isShared ? t.shared.expired() : !t.component; });
}

// ---------------------------------------------------------------- per frame

void Client::Pump() {
  if (embedded_) embedded_->Service(0);
  if (!host_) return;
  ENetEvent e;
  // host_ is tested on each turn because a disconnect clears it and a redirect replaces it inside
  // the loop.
  while (host_ && enet_host_service(host_, &e, 0) > 0) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        transportUp_ = true;
        // The greeting is the first message on a new link. state_ stays as it is: the transport is
        // up, but the server has not answered yet.
        MessageWriter m = HelloMessage(settings.appVersion, nickname_, settings.userId, settings.enableLobbyStatistics);
        Send(m);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const uint8_t* d = e.packet->data;
        size_t n = e.packet->dataLength;
        uint8_t type = n >= kHeaderSize ? d[1] : 0;
        // The round trip is measured as the answer arrives, not when the queue
        // lets it through; a redirect is followed at once, and so is the
        // greeting at its end, whatever the queue does.
        if (type == static_cast<uint8_t>(Msg::Pong) ||
            (followOnWelcome_ && type == static_cast<uint8_t>(Msg::Welcome))) {
          HandleMessage(std::vector<uint8_t>(d, d + n));
        } else if (type == static_cast<uint8_t>(Msg::Redirect)) {
          std::vector<uint8_t> bytes(d, d + n);
          // Freed here because the break below skips the shared release after the branches; each
          // packet is destroyed exactly once.
          enet_packet_destroy(e.packet);
          FollowRedirect(bytes);
          break;  // host_ is a new one now
        } else {
          Incoming item;
          item.bytes.assign(d, d + n);
          incoming_.push_back(std::move(item));
        }
        enet_packet_destroy(e.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        DisconnectCause cause;
        // Order matters. Specific refusals count whether or not the link came up; after them, a
        // link that never came up is a failed connect, even if the reason is a shutdown. A
        // server's own close wins over a disconnect this client had asked for.
        if (e.data == kReasonProtocol) {
          cause = DisconnectCause::ProtocolMismatch;
        } else if (e.data == kReasonAppVersion) {
          cause = DisconnectCause::AppVersionMismatch;
        } else if (e.data == kReasonOverBudget) {
          cause = DisconnectCause::OverBudget;
        } else if (e.data == kReasonTooFarBehind) {
          cause = DisconnectCause::TooFarBehind;
        } else if (!transportUp_) {
          cause = DisconnectCause::ConnectFailed;
        } else if (e.data == kReasonShutdown || e.data == kReasonNotHeld) {
          cause = DisconnectCause::ServerDisconnect;
        } else if (state_ == ClientState::Disconnecting) {
          cause = DisconnectCause::ClientDisconnect;
        } else {
          cause = DisconnectCause::ConnectionLost;
        }
        peer_ = nullptr;
        transportUp_ = false;
        // Queued after the messages received earlier, the loss reaches the game only once those
        // have been handled.
        enet_host_destroy(host_);
        host_ = nullptr;
        PushLost(cause);
        break;
      }
      default: break;
    }
  }
}

// The state test rules out rooms and anything under way. A request sent at 10.0 s keeps the client
// needed until 12.0 s; lastRequestAt_ starts far in the past, so a new client does not wait.
bool Client::Unneeded() const {
  // Long enough for a remote server's answer to any request.
  constexpr double kAnswerSeconds = 2.0;
  if (state_ != ClientState::ConnectedToMaster && state_ != ClientState::Disconnected) return false;
  if (inLobby_ || !incoming_.empty() || FrameTime() - lastRequestAt_ < kAnswerSeconds) return false;
  for (const Target& t : targets_) {
    if (t.isShared ? !t.shared.expired() : static_cast<bool>(t.component)) return false;
  }
  return true;
}

bool Client::Idle() const {
  if (!Unneeded()) return false;
  if (!embedded_ && state_ != ClientState::Disconnected) return false;  // it leaves a remote server first
  // A host whose link is not fully up is still connecting or closing and must be serviced to get
  // anywhere.
  if (host_ && !(transportUp_ && peer_ && PeerQuiet(peer_))) return false;
  return !embedded_ || embedded_->Quiet();
}

void Client::Service() {
  if (Idle()) return;
  // A remote server would drop a link left silent through an offline level and
  // the menu would find it dead only after a time-out: the client leaves it
  // now, and the menu connects again as it starts. The embedded server rests
  // with the client instead.
  if (!embedded_ && state_ == ClientState::ConnectedToMaster && Unneeded()) {
    Log::Info("NetRelay: nothing needs the server now; disconnecting until something does");
    Disconnect();
  }
  Pump();
  CheckLevelLoad();
  // The conditions are read again for each item, since a handler may pause the queue or start a
  // level load; the rest then waits for a later frame.
  while (!incoming_.empty() && queueRunning_ && !holdForLoad_) {
    // Taken out of the queue before it is handled, because a handler may itself append to the
    // queue.
    Incoming item = std::move(incoming_.front());
    incoming_.pop_front();
    Dispatch(item);
  }
}

void Client::LateService() {
  if (Idle()) return;
  if (transportUp_ && IsConnected()) {
    double frameTime = FrameTime();
    if (frameTime >= nextPingAt_) {
      // Counted from now, not from the planned time, so one long frame leads to one ping and no
      // burst to catch up.
      nextPingAt_ = frameTime + 1.0;
      MessageWriter m(Msg::Ping);
      // Milliseconds since the client was made, on the measuring clock and not the frame clock:
      // 2.5 seconds in, the stamp is 2500.
      m.U32(static_cast<uint32_t>((Now() - startTime_) * 1000.0));
      Send(m);
    }
    WriteStates();
  }
  // Outside the test above, so that a handshake or a disconnect under way is also pushed on.
  SendOutgoingCommands();
}

// Touches no state itself: queries keep their old answers until OnLost runs, which a paused queue
// puts off.
void Client::PushLost(DisconnectCause cause) {
  Incoming item;
  item.kind = Incoming::Lost;
  item.cause = cause;
  incoming_.push_back(std::move(item));
}

void Client::Dispatch(Incoming& item) {
  switch (item.kind) {
    case Incoming::Message: HandleMessage(item.bytes); break;
    case Incoming::Lost: OnLost(item.cause); break;
    // Creations the room held at the join pass through the queue too, so a pause or a level load
    // holds them back as it does live ones.
    case Incoming::Cached: InstantiateRemote(item.creation); break;
  }
}

void Client::OnLost(DisconnectCause cause) {
  // Read first, because InRoom depends on state_, which changes below.
  bool wasInRoom = InRoom();
  bool wasInLobby = inLobby_;
  inLobby_ = false;
  // State and flags are settled before the first notice: a handler may call Connect or
  // ReconnectAndRejoin right away, and clearing the flag afterwards would undo its request.
  rejoinOnWelcome_ = false;
  lastCause_ = cause;
  state_ = ClientState::Disconnected;
  Log::Info(Cat("NetRelay: disconnected (", ToString(cause), ")"));
  if (wasInRoom) {
    ClearRoom(false);  // the objects stay for a rejoin
    Notify([](Callbacks& c) { c.OnLeftRoom(); });
  }
  if (wasInLobby) Notify([](Callbacks& c) { c.OnLeftLobby(); });
  Notify([cause](Callbacks& c) { c.OnDisconnected(cause); });
}

}  // namespace netrelay
