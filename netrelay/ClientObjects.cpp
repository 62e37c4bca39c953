// Networked objects of the client: creation, destruction, ownership, remote
// calls, observed state, voice routing and the networked scene load.

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "netrelay/Client.h"
#include "netrelay/ClientInternal.h"
#include "netrelay/NetworkView.h"
#include "netrelay/Voice.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {
constexpr size_t kMaxRpcArgs = 32;
// WriteStates sends the number of states as a U16, so this must not be raised above 65535.
constexpr size_t kMaxStatesPerMessage = 128;
// RequestMoreViewIds asks for another block only below this: 5 free ids are still enough, 4 are
// not.
constexpr int kLowOnViewIds = 5;

// Sets the creation in progress for the views made inside one instantiation.
class ScopeGuard {
 public:
  // Keeping the previous scope makes instantiations nest: when an inner one ends, the outer
  // creation is current again instead of none.
  explicit ScopeGuard(CreationScope* scope) : previous_(CurrentCreationScope()) { CurrentCreationScope() = scope; }
  ~ScopeGuard() { CurrentCreationScope() = previous_; }

 private:
  CreationScope* previous_;
};
}  // namespace

// ---------------------------------------------------------------- views

void Client::RegisterView(NetworkView* view) {
  int id = view->ViewID();
  if (id <= 0) return;
  // An id seen for the first time gets an empty slot here. A slot whose view is gone is empty too
  // and may be refilled; only a different view that still exists blocks it, so the first to
  // register keeps the id.
  auto& slot = views_[id];
  if (NetworkView* other = slot.get(); other && other != view) {
    Log::Error(Cat("NetRelay: view id ", id, " of '", view->gameObject()->name, "' is taken by '",
                   other->gameObject()->name, "'; it stays off the network"));
    return;
  }
  slot = view;
}

void Client::UnregisterView(NetworkView* view) {
  auto it = views_.find(view->ViewID());
  // A view that RegisterView turned away carries the same id as the one that holds the slot.
  // Without the comparison its removal would take the rightful holder off the network.
  if (it != views_.end() && (!it->second || it->second.get() == view)) views_.erase(it);
}

// A view whose destruction was requested counts as absent, although its entry may still be in the
// map.
NetworkView* Client::FindView(int viewId) const {
  auto it = views_.find(viewId);
  if (it == views_.end()) return nullptr;
  NetworkView* v = it->second.get();
  return v && !v->IsDestroyRequested() ? v : nullptr;
}

std::vector<NetworkView*> Client::Views() const {
  std::vector<NetworkView*> out;
  for (auto& [id, ref] : views_) {
    if (NetworkView* v = ref.get(); v && !v->IsDestroyRequested()) out.push_back(v);
  }
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->ViewID() < b->ViewID(); });
  return out;
}

std::vector<Creation> Client::RoomCreations() const {
  std::vector<Creation> out;
  for (const auto& [id, c] : creations_) out.push_back(c);
  return out;
}

// 0 means that no owner was recorded for this scene view; TransferOwnership can also record 0
// itself.
int Client::SceneViewOwner(int viewId) const {
  auto it = sceneOwners_.find(viewId);
  return it == sceneOwners_.end() ? 0 : it->second;
}

int Client::ClaimViewId() {
  for (int first : viewBlocks_) {
    for (int id = first; id < first + kViewIdBlockSize; ++id) {
      // Both checks matter: an id may be marked unused while a live view still answers to it. When
      // every block is exhausted the result is 0, which RegisterView does not accept as an id.
      if (!usedViewIds_.count(id) && !FindView(id)) {
        usedViewIds_.insert(id);
        return id;
      }
    }
  }
  return 0;
}

void Client::RequestMoreViewIds() {
  // One request at a time. The flag is set only when the send succeeds, so a failed request can be
  // tried again at the next call.
  if (viewIdsRequested_ || !InRoom()) return;
  int free = 0;
  for (int first : viewBlocks_) {
    for (int id = first; id < first + kViewIdBlockSize; ++id) {
      if (!usedViewIds_.count(id)) ++free;
    }
  }
  if (free >= kLowOnViewIds) return;
  MessageWriter m(Msg::RequestViewIds);
  if (Send(m)) viewIdsRequested_ = true;
}

void Client::DestroyLocalCreations() {
  // The loop runs over a copy because it erases from views_ on the way. Scene views stay, since
  // they belong to the scene and not to a creation.
  for (auto& [id, ref] : std::map<int, engine::Ref<NetworkView>>(views_.begin(), views_.end())) {
    NetworkView* v = ref.get();
    if (!v || v->IsSceneView()) continue;
    views_.erase(id);
    engine::Destroy(v->gameObject());
  }
}

// ---------------------------------------------------------------- creation

engine::GameObject* Client::Instantiate(const std::string& path, const engine::Vector3& position,
                                        const engine::Quaternion& rotation, uint8_t group, Value data) {
  if (state_ != ClientState::Joined) {
    Log::Error("NetRelay: networked creation of '" + path + "' outside a room");
    return nullptr;
  }
  if (!IsSafeResourcePath(path)) {
    Log::Error("NetRelay: '" + path + "' is not a resource path");
    return nullptr;
  }
  engine::World* world = engine::World::Current();
  engine::Prefab prefab = engine::Resources::Load(path);
  if (!world || !prefab) return nullptr;

  CreationScope scope;
  scope.client = shared_from_this();
  scope.localActor = localActor_;
  scope.path = path;
  engine::GameObject* o;
  {
    // The guard ends with this block, so an instantiation made later cannot claim ids on behalf of
    // this creation.
    ScopeGuard guard(&scope);
    o = world->Instantiate(prefab, position, rotation);
  }
  if (!o) {
    for (int id : scope.claimed) usedViewIds_.erase(id);
    return nullptr;
  }
  // A creation gets all its ids or none. If a template has three views and two ids are left,
  // claimed holds 2 and missing is 1: both ids go back, the object is destroyed and more ids are
  // requested.
  if (scope.claimed.empty() || scope.missing > 0) {
    Log::Error(scope.claimed.empty() && scope.missing == 0
                   ? "NetRelay: template '" + path + "' has no NetworkView and cannot be created on the network"
                   : "NetRelay: no free view ids for '" + path + "'; it is not created");
    for (int id : scope.claimed) {
      usedViewIds_.erase(id);
      // The slot is cleared along with the id, so a later view that claims the same id does not
      // collide with the one being destroyed.
      views_.erase(id);
    }
    engine::Destroy(o);
    RequestMoreViewIds();
    return nullptr;
  }
  Creation c;
  c.viewIds = scope.claimed;
  c.creator = c.owner = localActor_;
  c.path = path;
  c.position = position;
  c.rotation = rotation;
  c.group = group;
  c.data = std::move(data);
  // The first view id is the key of the whole creation. Destroy and TransferOwnership look it up
  // by that id, so another view of the same object does not lead to the record.
  creations_[c.viewIds.front()] = c;
  MessageWriter m(Msg::Instantiate);
  Write(m, c);
  Send(m);
  RequestMoreViewIds();
  return o;
}

void Client::InstantiateRemote(const Creation& creation) {
  if (state_ != ClientState::Joined && state_ != ClientState::Leaving) return;
  // The creation must have at least one view id, as front() is undefined on an empty list.
  if (!creations_.count(creation.viewIds.front())) return;  // destroyed meanwhile
  if (FindView(creation.viewIds.front())) return;           // already here
  engine::World* world = engine::World::Current();
  engine::Prefab prefab = engine::Resources::Load(creation.path);
  if (!world || !prefab) {
    Log::Error(Cat("NetRelay: networked creation ", creation.viewIds.front(), " of '", creation.path,
                   "' cannot be made here; its calls and state are dropped"));
    return;
  }
  CreationScope scope;
  scope.client = shared_from_this();
  // This points at the caller's object without copying it, so the creation has to stay unchanged
  // until the instantiation returns.
  scope.remote = &creation;
  engine::GameObject* o;
  {
    ScopeGuard guard(&scope);
    o = world->Instantiate(prefab, creation.position, creation.rotation);
  }
  // A mismatch is only reported and the object stays. With 3 ids in the creation and 2 views in
  // the local template, next ends at 2 and the third id has no view here.
  if (o && (scope.missing > 0 || scope.next < creation.viewIds.size())) {
    Log::Warning(Cat("NetRelay: template '", creation.path, "' has ", static_cast<int>(scope.next),
                     " network views here, the creation ", static_cast<int>(creation.viewIds.size())));
  }
}

bool Client::Destroy(engine::GameObject* object) {
  if (!object) return false;
  return Destroy(object->GetComponent<NetworkView>());
}

bool Client::Destroy(NetworkView* view) {
  if (!view) return false;
  if (state_ != ClientState::Joined) {
    Log::Warning("NetRelay: networked destruction outside a room");
    return false;
  }
  int id = view->ViewID();
  auto it = creations_.find(id);
  if (view->IsSceneView() || it == creations_.end()) {
    Log::Warning(Cat("NetRelay: view ", id, " is no networked creation; destroy it locally"));
    return false;
  }
  // The owner may destroy the object, and so may the master client, whoever owns it.
  if (!view->IsMine() && !IsMasterClient()) {
    Log::Warning(Cat("NetRelay: view ", id, " belongs to player ", view->OwnerActorNumber(), " and is not destroyed"));
    return false;
  }
  MessageWriter m(Msg::Destroy);
  m.I32(id);
  Send(m);
  // The ids are released through the record, so this has to come before the record is erased.
  // Erasing it also makes a pending InstantiateRemote for this id do nothing.
  for (int vid : it->second.viewIds) usedViewIds_.erase(vid);
  creations_.erase(it);
  views_.erase(id);
  engine::Destroy(view->gameObject());
  return true;
}

bool Client::TransferOwnership(NetworkView& view, int actorNumber) {
  if (state_ != ClientState::Joined) return false;
  int id = view.ViewID();
  if (id <= 0) return false;
  // Actor 0 skips the player check, so a view can be handed over to no particular player.
  if (actorNumber != 0 && !room_.players.count(actorNumber)) {
    Log::Warning(Cat("NetRelay: player ", actorNumber, " is not in the room; view ", id, " keeps its owner"));
    return false;
  }
  MessageWriter m(Msg::TransferOwnership);
  m.I32(id);
  m.I32(actorNumber);
  if (!Send(m)) return false;
  // The new owner is applied here as soon as the message is sent, without waiting for an answer.
  // Scene views keep theirs in sceneOwners_, created ones in the view and in the creation record.
  if (view.IsSceneView()) {
    sceneOwners_[id] = actorNumber;
  } else {
    view.SetOwner(actorNumber);
    auto it = creations_.find(id);
    if (it != creations_.end()) it->second.owner = actorNumber;
  }
  return true;
}

// ---------------------------------------------------------------- calls and state

bool Client::SendRpc(const NetworkView& view, const std::string& method, RpcTarget target, int targetActor,
                     Value::Array args) {
  if (state_ != ClientState::Joined) {
    Log::Warning("NetRelay: remote call '" + method + "' outside a room is not sent");
    return false;
  }
  if (!IsValidMethodName(method) || args.size() > kMaxRpcArgs || view.ViewID() <= 0) {
    Log::Warning(Cat("NetRelay: remote call '", method, "' on view ", view.ViewID(), " is malformed and not sent"));
    return false;
  }
  if (target == RpcTarget::Player && !room_.players.count(targetActor)) {
    Log::Warning(Cat("NetRelay: remote call '", method, "' to player ", targetActor, ", who is not in the room"));
    return false;
  }
  MessageWriter m(Msg::Rpc);
  m.I32(view.ViewID());
  m.Str(method);
  m.U8(static_cast<uint8_t>(target));
  // The actor is written for every target, as 0 when unused, so the layout of the message stays
  // the same.
  m.I32(target == RpcTarget::Player ? targetActor : 0);
  m.Val(Value(std::move(args)));
  // The size is known only after encoding, and it covers the view id and method name as well as
  // the arguments.
  if (m.size() > WireLimits::kMaxMessage) {
    Log::Warning("NetRelay: remote call '" + method + "' is too large to send");
    return false;
  }
  return Send(m);
}

void Client::WriteStates() {
  // A rate of zero or less turns state sending off and also protects the division below.
  if (state_ != ClientState::Joined || serializationRate <= 0) return;
  double now = FrameTime();
  if (now < nextStateAt_) return;
  // Counted from now and not from the missed due time, so a long frame causes no burst. At a rate
  // of 10, a send due at 5.00 but reached at 5.03 is followed by one at 5.13.
  nextStateAt_ = now + 1.0 / serializationRate;
  MessageInfo info;
  info.sender = LocalPlayer();
  std::vector<std::pair<int, Value::Array>> states;
  for (auto& [id, ref] : views_) {
    NetworkView* v = ref.get();
    if (!v || v->IsDestroyRequested() || !v->IsMine()) continue;
    info.viewId = id;
    Value::Array values;
    // A view whose WriteState returns false is left out of this round.
    if (v->WriteState(values, info, now)) states.emplace_back(id, std::move(values));
  }
  // 300 states go out as messages of 128, 128 and 44; with no states nothing is sent.
  for (size_t start = 0; start < states.size(); start += kMaxStatesPerMessage) {
    size_t end = std::min(states.size(), start + kMaxStatesPerMessage);
    MessageWriter m(Msg::Serialize);
    m.U16(static_cast<uint16_t>(end - start));
    for (size_t i = start; i < end; ++i) {
      m.I32(states[i].first);
      m.Val(Value(std::move(states[i].second)));
    }
    Send(m, kChannelState);
  }
}

// ---------------------------------------------------------------- voice

bool Client::SendVoiceFrame(uint16_t sequence, const std::vector<uint8_t>& frame) {
  if (state_ != ClientState::Joined || frame.empty() || frame.size() > 1275) return false;
  MessageWriter m(Msg::Voice);
  m.U16(sequence);
  m.ByteArray(frame);
  return Send(m, kChannelVoice);
}

void Client::RegisterSpeaker(VoiceSpeaker* speaker) {
  // Speakers that no longer exist are dropped first, so the list does not grow with dead entries.
  // Registering the same speaker twice has no effect.
  std::erase_if(speakers_, [](const engine::Ref<VoiceSpeaker>& r) { return !r; });
  for (auto& r : speakers_) {
    if (r.get() == speaker) return;
  }
  speakers_.emplace_back(speaker);
}

void Client::UnregisterSpeaker(VoiceSpeaker* speaker) {
  std::erase_if(speakers_, [&](const engine::Ref<VoiceSpeaker>& r) { return !r || r.get() == speaker; });
}

// ---------------------------------------------------------------- scene load

bool Client::LoadLevel(const std::string& sceneName) {
  engine::World* world = engine::World::Current();
  // Both flags are set before the attempt, so a failure of an earlier load does not carry over
  // into this one.
  levelRequested_ = true;
  levelFailed_ = false;
  levelLoad_ = world ? world->LoadSceneAsync(sceneName) : nullptr;
  if (!levelLoad_) {
    levelFailed_ = true;
    Log::Error("NetRelay: the scene '" + sceneName + "' cannot be loaded");
    return false;
  }
  holdForLoad_ = true;
  // Reached only once the load has started here, so a scene that this client cannot begin to load
  // is not announced to the others.
  if (automaticallySyncScene && IsMasterClient()) {
    MessageWriter m(Msg::SetLevel);
    m.Str(sceneName);
    Send(m);
  }
  return true;
}

void Client::CheckLevelLoad() {
  // The hold ends on failure as well as success. levelLoad_ is kept, so progress and failure can
  // still be read afterwards.
  if (!holdForLoad_ || !levelLoad_ || !levelLoad_->isDone) return;
  holdForLoad_ = false;
  if (levelLoad_->failed) levelFailed_ = true;
}

float Client::LevelLoadingProgress() const {
  if (!levelLoad_) return 0;
  if (levelLoad_->isDone && !levelLoad_->failed) return 1;
  // Scaled so that 1 is reserved for a load that finished without failing: a progress of 0.5 reads
  // as 0.45, and 1.0 before completion as 0.9.
  return levelLoad_->progress * 0.9f;
}

// The load itself is asked too, so a failure shows even before CheckLevelLoad has recorded it.
bool Client::LevelLoadFailed() const { return levelFailed_ || (levelLoad_ && levelLoad_->isDone && levelLoad_->failed); }

}  // namespace netrelay
