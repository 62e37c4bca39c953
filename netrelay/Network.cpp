/*
 * Steps the world's network clients each frame and forwards the static Network calls to one
 * default client. The network system owns that client and makes it on first request, while its
 * step list holds clients only weakly, so being listed does not keep a client alive. Behaviours
 * register as callback targets of the same default client while they are enabled. Update runs
 * Service on the listed clients and LateUpdate runs LateService on them.
 */
#include "netrelay/Network.h"

#include "engine/Log.h"
#include "netrelay/NetworkView.h"

namespace netrelay {

// ---------------------------------------------------------------- system

NetworkSystem::~NetworkSystem() { default_.reset(); }

void NetworkSystem::Add(const std::shared_ptr<Client>& client) { clients_.push_back(client); }

void NetworkSystem::Remove(const Client* client) {
  // Entries whose client is already gone are swept out in the same pass. A client that is not
  // listed is no error.
  std::erase_if(clients_, [&](const std::weak_ptr<Client>& c) {
    auto locked = c.lock();
    return !locked || locked.get() == client;
  });
}

std::shared_ptr<Client> NetworkSystem::DefaultClient() {
  if (!default_) {
    default_ = Client::Create();
    // The engine settings are read only here, when the client is made; later calls return the same
    // client with whatever settings it has by then.
    default_->settings = ConnectSettings::FromEngineSettings();
  }
  return default_;
}

void NetworkSystem::Update() {
  std::erase_if(clients_, [](const std::weak_ptr<Client>& c) { return c.expired(); });
  // Servicing a client can run game code that adds or removes clients, which would invalidate
  // iterators into clients_, so the loop walks a copy. A client added during the pass is therefore
  // not stepped by it, and one removed during it may still be.
  auto list = clients_;
  for (auto& weak : list) {
    // The locked pointer keeps the client alive through its own Service call, even if a callback
    // drops the last other owner.
    if (auto c = weak.lock()) c->Service();
  }
}

void NetworkSystem::LateUpdate() {
  // Copied for the same reason as in Update. Expired entries are just skipped here and stay listed
  // until the next Update or Remove.
  auto list = clients_;
  for (auto& weak : list) {
    if (auto c = weak.lock()) c->LateService();
  }
}

// ---------------------------------------------------------------- behaviour

void NetworkBehaviour::OnEnable() {
  // Enabling a behaviour can be what creates the default client.
  if (auto c = Network::DefaultClientShared()) c->AddCallbackTarget(this);
}

void NetworkBehaviour::OnDisable() {
  engine::World* w = engine::World::Current();
  NetworkSystem* s = w ? w->FindSystem<NetworkSystem>() : nullptr;
  // Looks up the existing client only, so disabling a behaviour while the world is torn down does
  // not create a new client just to unregister from it. With no world, no system or no client
  // there is nothing to undo.
  if (auto c = s ? s->ExistingDefaultClient() : nullptr) c->RemoveCallbackTarget(this);
}

// ---------------------------------------------------------------- facade

std::shared_ptr<Client> Network::DefaultClientShared() {
  engine::World* w = engine::World::Current();
  if (!w) {
    engine::Log::Error("NetRelay: the multiplayer service needs a running engine world");
    // One fallback client shared by the whole process, so that DefaultClient still has an object
    // to return. It does not receive the engine settings here, and the error is logged on each
    // call that ends up in this branch.
    static std::shared_ptr<Client> orphan = Client::Create();
    return orphan;
  }
  return w->System<NetworkSystem>().DefaultClient();
}

// The temporary shared pointer dies on return; the reference stays valid because the network
// system, or the static fallback, still owns the client. Do not keep it beyond the life of the
// world.
Client& Network::DefaultClient() { return *DefaultClientShared(); }

bool Network::ConnectUsingSettings() { return DefaultClient().ConnectUsingSettings(); }
void Network::Disconnect() { DefaultClient().Disconnect(); }
bool Network::ReconnectAndRejoin() { return DefaultClient().ReconnectAndRejoin(); }
bool Network::IsConnected() { return DefaultClient().IsConnected(); }
ClientState Network::State() { return DefaultClient().state(); }
bool Network::InLobby() { return DefaultClient().InLobby(); }
bool Network::InRoom() { return DefaultClient().InRoom(); }
bool Network::IsJoining() { return DefaultClient().IsJoining(); }
bool Network::IsMasterClient() { return DefaultClient().IsMasterClient(); }
std::optional<std::string> Network::CurrentLobby() { return DefaultClient().CurrentLobby(); }
const Room* Network::CurrentRoom() { return DefaultClient().CurrentRoom(); }
Player Network::LocalPlayer() { return DefaultClient().LocalPlayer(); }
Player Network::MasterClient() { return DefaultClient().MasterClient(); }
std::string Network::NickName() { return DefaultClient().Nickname(); }
void Network::SetNickName(const std::string& nickname) { DefaultClient().SetNickname(nickname); }
std::string Network::UserId() { return DefaultClient().UserId(); }
std::string Network::CloudRegion() { return DefaultClient().CloudRegion(); }

bool Network::JoinLobby(const std::string& name) { return DefaultClient().JoinLobby(name); }
bool Network::LeaveLobby() { return DefaultClient().LeaveLobby(); }
bool Network::JoinRandomRoom(const Properties& expected, int expectedMaxPlayers, MatchingMode matching,
                             std::optional<std::string> lobby) {
  return DefaultClient().JoinRandomRoom(expected, expectedMaxPlayers, matching, std::move(lobby));
}
bool Network::JoinRoom(const std::string& name) { return DefaultClient().JoinRoom(name); }
bool Network::CreateRoom(const std::string& name, const RoomOptions& options, std::optional<std::string> lobby) {
  return DefaultClient().CreateRoom(name, options, std::move(lobby));
}
bool Network::LeaveRoom(bool becomeInactive) { return DefaultClient().LeaveRoom(becomeInactive); }
bool Network::SetMasterClient(int actorNumber) { return DefaultClient().SetMasterClient(actorNumber); }

void Network::SetMessageQueueRunning(bool running) { DefaultClient().SetMessageQueueRunning(running); }
bool Network::IsMessageQueueRunning() { return DefaultClient().IsMessageQueueRunning(); }
void Network::SendAllOutgoingCommands() { DefaultClient().SendOutgoingCommands(); }

engine::GameObject* Network::Instantiate(const std::string& path, const engine::Vector3& position,
                                         const engine::Quaternion& rotation, uint8_t group, Value data) {
  return DefaultClient().Instantiate(path, position, rotation, group, std::move(data));
}
bool Network::Destroy(engine::GameObject* object) { return DefaultClient().Destroy(object); }
NetworkView* Network::GetView(int viewId) { return DefaultClient().FindView(viewId); }

bool Network::LoadLevel(const std::string& sceneName) { return DefaultClient().LoadLevel(sceneName); }
float Network::LevelLoadingProgress() { return DefaultClient().LevelLoadingProgress(); }
int Network::GetPing() { return DefaultClient().GetPing(); }
int Network::ServerMeasuredPing() { return DefaultClient().ServerMeasuredPing(); }

}  // namespace netrelay
