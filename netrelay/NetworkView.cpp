/*
 * Gives an object its network identity and carries remote calls and observed state between it and
 * its client. A view built while a creation scope is open takes its id, creator and owner through
 * that scope; a scene view uses sceneViewId and asks the client for its owner. Awake registers the
 * view with its client and OnDestroy takes it out. Incoming calls reach ReceiveRpc, which runs the
 * view's own handlers and then matching component methods. WriteState and ReadState pass one value
 * stream through the observed components in order.
 */
#include "netrelay/NetworkView.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Client.h"
#include "netrelay/ClientInternal.h"
#include "netrelay/Network.h"
#include "netrelay/Protocol.h"
#include "netrelay/Registration.h"
#include "netrelay/Rpc.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

CreationScope*& CurrentCreationScope() {
  thread_local CreationScope* scope = nullptr;
  return scope;
}

NetworkView::NetworkView() {
  CreationScope* s = CurrentCreationScope();
  if (!s || !s->open) return;
  created_ = true;
  client_ = s->client;
  bound_ = true;
  // Views take ids in construction order, so the object must build its views in the same order on
  // each client. With two ids sent, the first view gets index 0, the second index 1, and a third
  // has no id and is counted as missing.
  if (s->remote) {
    if (s->next < s->remote->viewIds.size()) {
      ApplyCreation(*s->remote, s->next);
    } else {
      ++s->missing;
    }
  } else {
    int id = s->client ? s->client->ClaimViewId() : 0;
    if (id == 0) {
      ++s->missing;
    } else {
      s->claimed.push_back(id);
    }
    viewId_ = id;
    creator_ = owner_ = s->localActor;
    path_ = s->path;
  }
  ++s->next;
}

void NetworkView::ApplyCreation(const Creation& creation, size_t index) {
  created_ = true;
  viewId_ = index < creation.viewIds.size() ? creation.viewIds[index] : 0;
  creator_ = creation.creator;
  owner_ = creation.owner;
  path_ = creation.path;
}

std::shared_ptr<Client> NetworkView::client() const {
  if (auto c = client_.lock()) return c;
  // A view tied to a client that has gone gets null, not the default client, where its id would
  // mean something else. Only a scene view that was not explicitly bound falls through.
  if (bound_ || created_ || IsLocalCopy()) return nullptr;
  return Network::DefaultClientShared();
}

void NetworkView::BindClient(const std::shared_ptr<Client>& c) {
  // Leave the old client before client_ is replaced, or the view would stay registered there.
  // Before Awake the new client is only stored, and Awake does the registering.
  if (auto old = client_.lock()) old->UnregisterView(this);
  client_ = c;
  bound_ = true;
  if (c && awokenRegistered()) c->RegisterView(this);
}

int NetworkView::ViewID() const { return created_ ? viewId_ : sceneViewId; }
int NetworkView::CreatorActorNumber() const { return created_ ? creator_ : 0; }

int NetworkView::OwnerActorNumber() const {
  if (created_) return owner_;
  auto c = client();
  return c ? c->SceneViewOwner(sceneViewId) : 0;
}

Player NetworkView::Owner() const {
  auto c = client();
  int owner = OwnerActorNumber();
  return c && owner ? c->GetPlayer(owner) : Player{};
}

bool NetworkView::HasOwner() const { return static_cast<bool>(Owner()); }
std::string NetworkView::OwnerNickname() const { return Owner().nickname; }

bool NetworkView::IsOwnerActive() const {
  Player p = Owner();
  return p && !p.isInactive;
}

int NetworkView::ControllerActorNumber() const {
  auto c = client();
  const Room* room = c ? c->CurrentRoom() : nullptr;
  if (!room) return 0;
  int owner = OwnerActorNumber();
  // Example: owner 3 is active, so 3 controls. Once 3 is inactive or no longer in the room,
  // control falls to the master client, say 1. A view with owner 0 goes straight to the master.
  if (owner != 0) {
    const Player* p = room->GetPlayer(owner);
    if (p && !p->isInactive) return owner;
  }
  return room->masterClientId;
}

bool NetworkView::IsMine() const {
  auto c = client();
  if (!c || !c->InRoom()) return false;
  int controller = ControllerActorNumber();
  return controller != 0 && controller == c->LocalPlayer().actorNumber;
}

bool NetworkView::SendRpc(const std::string& method, RpcTarget target, int actorNumber, Value::Array args) {
  auto c = client();
  if (!c) {
    Log::Warning("NetRelay: remote call '" + method + "' through a view without a client is not sent");
    return false;
  }
  return c->SendRpc(*this, method, target, actorNumber, std::move(args));
}

void NetworkView::AddRpcHandler(const std::string& method, Handler handler) {
  handlers_[method].push_back(std::move(handler));
}

bool NetworkView::TransferOwnership(int actorNumber) {
  auto c = client();
  return c && c->TransferOwnership(*this, actorNumber);
}

void NetworkView::AddObserved(engine::Component* component) {
  if (!component || !dynamic_cast<IObserved*>(component)) {
    Log::Warning("NetRelay: a component that is not observable was given to a network view");
    return;
  }
  // Collect first, so the duplicate check below sees the components found automatically and a
  // later collection cannot add this one twice.
  CollectObserved();
  for (auto& r : observed_) {
    if (r.get() == component) return;
  }
  observed_.emplace_back(component);
}

void NetworkView::CollectObserved() {
  // One pass, on first need. Components added to the object afterwards are observed only through
  // AddObserved.
  if (observedCollected_) return;
  observedCollected_ = true;
  for (auto& c : gameObject()->components()) {
    if (dynamic_cast<IObserved*>(c.get())) observed_.emplace_back(c.get());
  }
}

void NetworkView::Awake() {
  // Closing the scope at the first Awake keeps views built by code that runs from here on from
  // taking ids meant for this creation.
  if (CreationScope* s = CurrentCreationScope()) s->open = false;
  registered_ = true;
  if (IsLocalCopy()) return;  // a template copied locally (offline play): off the network
  if (!created_ && (sceneViewId < 1 || sceneViewId > kMaxSceneViewId)) {
    Log::Error(Cat("NetRelay: the scene view on '", gameObject()->name, "' has sceneViewId ", sceneViewId,
                   " (1 to ", kMaxSceneViewId, " expected); it stays off the network"));
    return;
  }
  if (created_ && viewId_ == 0) return;  // the creation has reported it
  if (!created_ && !bound_) client_ = Network::DefaultClientShared();
  if (auto c = client()) c->RegisterView(this);
}

void NetworkView::OnDestroy() {
  if (auto c = client_.lock()) {
    c->UnregisterView(this);
  } else if (!bound_ && !created_) {
    // Never makes a client: the world may be closing.
    engine::World* w = engine::World::Current();
    NetworkSystem* s = w ? w->FindSystem<NetworkSystem>() : nullptr;
    if (auto d = s ? s->ExistingDefaultClient() : nullptr) d->UnregisterView(this);
  }
}

void NetworkView::ReceiveRpc(const std::string& method, const Value::Array& args, const MessageInfo& info) {
  bool handled = false;
  auto it = handlers_.find(method);
  if (it != handlers_.end()) {
    // A copy, since a handler may add another for the same name and make the vector reallocate
    // under the loop.
    auto list = it->second;
    for (auto& h : list) {
      handled = true;
      try {
        h(args, info);
      } catch (const std::exception& e) {
        Log::Error("NetRelay: remote call '" + method + "' failed: " + e.what());
      }
    }
  }
  const std::vector<RpcMethod>* methods = RpcRegistry::Find(method);
  if (methods) {
    std::vector<engine::Ref<engine::Component>> comps;
    for (auto& c : gameObject()->components()) comps.emplace_back(c.get());
    for (auto& ref : comps) {
      engine::Component* c = ref.get();
      // An earlier call may have destroyed this component, so it is looked at again just before
      // its turn.
      if (!c || c->IsDestroyRequested()) continue;
      for (const RpcMethod& m : *methods) {
        std::string error;
        bool ran = false;
        try {
          ran = m.invoke(*c, args, info, error);
        } catch (const std::exception& e) {
          Log::Error("NetRelay: remote call '" + method + "' failed: " + e.what());
          // A method that throws still counts as run: no other method of this component is tried,
          // and the no-handler warning stays quiet.
          ran = true;
        }
        if (!ran) continue;
        handled = true;
        if (!error.empty()) {
          Log::Warning(Cat("NetRelay: remote call '", method, "' from player ", info.sender.actorNumber, " on view ",
                           ViewID(), " is dropped: ", error));
        }
        break;  // one handler per component
      }
    }
  }
  if (!handled) {
    Log::Warning(Cat("NetRelay: remote call '", method, "' on view ", ViewID(), " ('", gameObject()->name,
                     "') has no handler; dropped"));
  }
}

bool NetworkView::WriteState(Value::Array& out, const MessageInfo& info, double now) {
  if (synchronization == static_cast<int>(ViewSynchronization::Off)) return false;
  CollectObserved();
  if (observed_.empty()) return false;
  SerializeStream stream(true);
  for (auto& ref : observed_) {
    engine::Component* c = ref.get();
    if (!c || c->IsDestroyRequested()) continue;
    try {
      dynamic_cast<IObserved*>(c)->OnNetworkSerializeView(stream, info);
    } catch (const std::exception& e) {
      Log::Error(Cat("NetRelay: writing the state of view ", ViewID(), " failed: ", e.what()));
    }
  }
  if (stream.Count() == 0) return false;
  // Example: a state sent at 10.0 and still unchanged is held back at 10.4 but goes out again at
  // 11.0, so a lost unreliable packet does not leave receivers behind for good.
  if (synchronization == static_cast<int>(ViewSynchronization::UnreliableOnChange) && stream.values() == lastSent_ &&
      now - lastSentAt_ < 1.0)
    return false;
  lastSent_ = stream.values();
  lastSentAt_ = now;
  out = stream.values();
  return true;
}

void NetworkView::ReadState(Value::Array values, const MessageInfo& info) {
  CollectObserved();
  // Values carry no component markers, so sender and receiver must observe the same components in
  // the same order, or one would read another's values.
  SerializeStream stream(std::move(values));
  for (auto& ref : observed_) {
    engine::Component* c = ref.get();
    if (!c || c->IsDestroyRequested()) continue;
    try {
      dynamic_cast<IObserved*>(c)->OnNetworkSerializeView(stream, info);
    } catch (const std::exception& e) {
      Log::Error(Cat("NetRelay: reading the state of view ", ViewID(), " failed: ", e.what()));
    }
  }
}

}  // namespace netrelay

NETRELAY_COMPONENT(NetworkView) {
  FIELD(sceneViewId);
  FIELD(synchronization);
}
