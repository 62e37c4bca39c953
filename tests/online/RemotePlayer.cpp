/*
 * Plays a second client by exchanging protocol messages over ENet, with no scene behind them.
 * Connect only starts the connection; Service then sees it through, sends the Hello and passes
 * received packets to Handle, which updates the public flags and lists. The request methods send
 * one message and return at once, so results show only after later Service calls. A join must be
 * handled before Instantiate, as the view ids come from its reply.
 */
#include "tests/online/RemotePlayer.h"

#include "netrelay/Enet.h"
#include "netrelay/Wire.h"

using namespace netrelay;

// The null address makes a host that only connects outwards, here with one peer and no bandwidth
// limits.
RemotePlayer::RemotePlayer() {
  EnsureEnet();
  host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
}

RemotePlayer::~RemotePlayer() {
  if (peer_) enet_peer_disconnect_now(peer_, kReasonLeave);
  if (host_) enet_host_destroy(host_);
}

// True means only that the attempt has begun; connected_ follows when Service meets the connect
// event.
bool RemotePlayer::Connect(int port, const std::string& nickname) {
  nickname_ = nickname;
  ENetAddress a;
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  peer_ = enet_host_connect(host_, &a, kChannelCount, kProtocolVersion);
  return peer_ != nullptr;
}

// ENet raises no local disconnect event after disconnect_now, so the state is cleared here and not
// left to Service.
void RemotePlayer::Drop() {
  if (peer_) enet_peer_disconnect_now(peer_, kReasonDrop);
  enet_host_flush(host_);
  peer_ = nullptr;
  connected_ = welcomed = inRoom = false;
}

void RemotePlayer::Send(MessageWriter& m) {
  if (!peer_) return;
  SendPacket(peer_, kChannelReliable, m.Finish());
  enet_host_flush(host_);
}

void RemotePlayer::Service() {
  ENetEvent e;
  // With a zero timeout the call returns at once when nothing waits, so the loop drains pending
  // events without blocking the test.
  while (host_ && enet_host_service(host_, &e, 0) > 0) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      connected_ = true;
      MessageWriter hello(Msg::Hello);
      hello.Str("1");
      hello.Str(nickname_);
      hello.Str("");
      hello.Bool(false);
      Send(hello);
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      connected_ = welcomed = inRoom = false;
      peer_ = nullptr;
    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      // Handle reads straight from the packet's buffer, so the packet is destroyed only
      // afterwards.
      Handle(e.packet->data, e.packet->dataLength);
      enet_packet_destroy(e.packet);
    }
  }
  if (host_) enet_host_flush(host_);
}

void RemotePlayer::Handle(const uint8_t* data, size_t size) {
  ParsedMessage msg;
  std::string error;
  if (!ParseHeader(data, size, msg, error)) return;
  Reader r(msg.body, msg.bodySize);
  switch (static_cast<Msg>(msg.type)) {
    case Msg::Welcome: welcomed = true; break;
    case Msg::JoinedRoom: {
      uint8_t op;
      std::string lobby;
      uint64_t token;
      int32_t a, m;
      RoomOptions options;
      uint16_t n;
      if (!(r.U8(op) && r.Str(roomName, 64) && r.Str(lobby, 64) && r.I32(a) && r.U64(token) && r.I32(m) &&
            Read(r, options) && r.U16(n)))
        return;
      // The player entries are not kept, but reading them moves the reader on to the view id
      // blocks behind them.
      for (uint16_t i = 0; i < n; ++i) {
        PlayerWire p;
        if (!Read(r, p)) return;
      }
      uint16_t blocks;
      if (!r.U16(blocks)) return;
      for (uint16_t i = 0; i < blocks; ++i) {
        int32_t first;
        if (!r.I32(first)) return;
        viewIdBlocks.push_back(first);
      }
      // Assigned after all reads have succeeded, so a reply cut short does not set inRoom.
      actor = a;
      master = m;
      inRoom = true;
      if (!viewIdBlocks.empty()) nextViewId_ = viewIdBlocks.front();
      break;
    }
    case Msg::JoinFailed: {
      uint8_t op;
      int32_t code;
      if (r.U8(op) && r.I32(code)) joinFailures.push_back(code);
      break;
    }
    case Msg::LeftRoom: inRoom = false; break;
    case Msg::MasterChanged: {
      int32_t m;
      if (r.I32(m)) {
        master = m;
        masterChanges.push_back(m);
      }
      break;
    }
    case Msg::ViewIdBlock: {
      int32_t first;
      if (r.I32(first)) viewIdBlocks.push_back(first);
      break;
    }
    case Msg::EvInstantiate: {
      Creation c;
      if (Read(r, c)) createdViews.push_back(c.viewIds.front());
      break;
    }
    case Msg::EvDestroy: {
      int32_t sender, view;
      if (r.I32(sender) && r.I32(view)) destroyedViews.push_back(view);
      break;
    }
    case Msg::EvRpc: {
      ReceivedCall call;
      int32_t sender, view;
      uint16_t senderRoundTrip;
      Value args;
      if (!(r.I32(sender) && r.U16(senderRoundTrip) && r.I32(view) && r.Str(call.method, 64) && r.Val(args))) return;
      call.sender = sender;
      call.viewId = view;
      // Arguments that are not an array leave args empty, and the call is still recorded.
      if (const auto* list = args.get_if<Value::Array>()) call.args = *list;
      calls.push_back(std::move(call));
      break;
    }
    default: break;
  }
}

void RemotePlayer::JoinRoom(const std::string& room) {
  MessageWriter m(Msg::JoinRoom);
  m.Str(room);
  Send(m);
}

void RemotePlayer::CreateRoom(const std::string& room, const RoomOptions& options, const std::string& lobby) {
  MessageWriter m(Msg::CreateRoom);
  m.Str(room);
  m.Str(lobby);
  Write(m, options);
  Send(m);
}

void RemotePlayer::LeaveRoom() {
  MessageWriter m(Msg::LeaveRoom);
  m.Bool(false);
  Send(m);
}

// If the first block starts at 2001, successive calls return 2001, then 2002. The id is picked
// here, without waiting for an answer.
int RemotePlayer::Instantiate(const std::string& path, const engine::Vector3& position) {
  Creation c;
  c.viewIds = {nextViewId_++};
  c.path = path;
  c.position = position;
  MessageWriter m(Msg::Instantiate);
  Write(m, c);
  Send(m);
  return c.viewIds.front();
}

void RemotePlayer::Rpc(int viewId, const std::string& method, RpcTarget target, Value::Array args, int targetActor) {
  MessageWriter m(Msg::Rpc);
  m.I32(viewId);
  m.Str(method);
  m.U8(static_cast<uint8_t>(target));
  m.I32(targetActor);
  m.Val(Value(std::move(args)));
  Send(m);
}

// The message also carries the master this player knows of, which is as fresh as the last message
// handled.
void RemotePlayer::AskForMaster(int a) {
  MessageWriter m(Msg::SetMaster);
  m.I32(a);
  m.I32(master);
  Send(m);
}

void RemotePlayer::GiveAway(int viewId, int newOwner) {
  MessageWriter m(Msg::TransferOwnership);
  m.I32(viewId);
  m.I32(newOwner);
  Send(m);
}

// Returns copies in order of arrival, so a result stays valid while Service adds more calls.
std::vector<ReceivedCall> RemotePlayer::CallsOf(const std::string& method) const {
  std::vector<ReceivedCall> out;
  for (const auto& c : calls) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}
