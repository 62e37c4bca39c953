#pragma once
// The network view: the component that makes an object networked. A networked
// creation gets its view ids from the room; a scene object carries a fixed
// `sceneViewId` (1..999), the same on every client, and is controlled by the
// master client unless its ownership has been given to a player. A template
// copied locally (not through the network) keeps `sceneViewId` 0: it is a local
// copy, quietly off the network, with no owner and no client (offline play
// spawns the same character templates the rooms create).
//
// It implements INetworkView (netrelay/ViewInterfaces.h). Remote calls go out
// through a view and run, on each receiving client, the handlers of that name
// on the components of the view's object (netrelay/Rpc.h). Components of the
// object that implement IObserved are its observed state (netrelay/Observed.h).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "netrelay/Observed.h"
#include "netrelay/Types.h"
#include "netrelay/Value.h"
#include "netrelay/ViewInterfaces.h"

namespace netrelay {

class Client;
struct Creation;

enum class ViewSynchronization : int {
  Off = 0,
  Unreliable = 1,          // every state at the serialization rate
  UnreliableOnChange = 2,  // only states that differ from the last sent (and one a second)
};

class NetworkView : public engine::Component, public INetworkView {
 public:
  using Handler = std::function<void(const Value::Array& args, const MessageInfo& info)>;

  int sceneViewId = 0;      // scene objects: the view id fixed in the scene (1..999)
  int synchronization = 1;  // ViewSynchronization

  NetworkView();

  // INetworkView
  bool IsMine() const override;  // this client controls the view
  int ViewID() const override;
  bool HasOwner() const override;  // the owner is a player of the room
  int OwnerActorNumber() const override;
  int CreatorActorNumber() const override;
  std::string OwnerNickname() const override;

  // The owner if active in the room, otherwise the master client.
  int ControllerActorNumber() const;
  Player Owner() const;
  bool IsOwnerActive() const;
  bool IsSceneView() const { return !created_; }
  // Copied locally from a template: no networked creation, no scene view id.
  bool IsLocalCopy() const { return !created_ && !bound_ && sceneViewId == 0; }
  const std::string& resourcePath() const { return path_; }

  // The client the view belongs to (its creator's; scene views: the process's).
  std::shared_ptr<Client> client() const;
  void BindClient(const std::shared_ptr<Client>& client);

  // ---- remote calls
  template <class... A>
  bool RPC(const std::string& method, RpcTarget target, const A&... args) {
    return SendRpc(method, target, 0, Value::Array{Value(args)...});
  }
  template <class... A>
  bool RpcToPlayer(const std::string& method, int actorNumber, const A&... args) {
    return SendRpc(method, RpcTarget::Player, actorNumber, Value::Array{Value(args)...});
  }
  bool SendRpc(const std::string& method, RpcTarget target, int actorNumber, Value::Array args);
  // A handler of this view alone (tests, code-built objects), run before the
  // component handlers of that name.
  void AddRpcHandler(const std::string& method, Handler handler);

  // ---- ownership
  bool TransferOwnership(int actorNumber);

  // ---- observed state: the IObserved components of the object, and any added
  void AddObserved(engine::Component* component);

  void Awake() override;
  void OnDestroy() override;

  // Internal (the client).
  void ApplyCreation(const Creation& creation, size_t index);
  void SetOwner(int actorNumber) { owner_ = actorNumber; }
  void ReceiveRpc(const std::string& method, const Value::Array& args, const MessageInfo& info);
  // Writes the observed state; false when there is nothing to send.
  bool WriteState(Value::Array& out, const MessageInfo& info, double now);
  void ReadState(Value::Array values, const MessageInfo& info);

 private:
  void CollectObserved();
  bool awokenRegistered() const { return registered_; }

  int viewId_ = 0;
  int creator_ = 0;
  int owner_ = 0;
  bool created_ = false;
  std::string path_;
  std::weak_ptr<Client> client_;
  bool bound_ = false;
  bool registered_ = false;
  std::vector<engine::Ref<engine::Component>> observed_;
  bool observedCollected_ = false;
  std::map<std::string, std::vector<Handler>> handlers_;
  Value::Array lastSent_;
  double lastSentAt_ = -1e9;
};

}  // namespace netrelay
