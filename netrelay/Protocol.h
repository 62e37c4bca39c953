#pragma once
// The messages between clients and the server. Every message is
//   [u8 protocol version][u8 message type][u32 body length][body]
// and the body length must match the packet exactly. Types 1..63 go from a
// client to the server, 64..127 from the server to clients; each side refuses
// the other side's types, so a client cannot send a relayed event (with a sender
// of its choosing): the server builds every relayed event itself and stamps it
// with the actor number of the connection it came from.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "netrelay/Types.h"
#include "netrelay/Wire.h"

namespace netrelay {

constexpr uint8_t kProtocolVersion = 3;
constexpr size_t kHeaderSize = 6;

// ENet channels.
constexpr uint8_t kChannelReliable = 0;  // operations, notices, remote calls, creations (ordered)
constexpr uint8_t kChannelState = 1;     // observed state (unreliable, newest wins)
constexpr uint8_t kChannelVoice = 2;     // voice frames (unreliable)
constexpr uint8_t kChannelCount = 3;

// View ids: 1..999 are scene views (fixed in scene data); networked creations
// take ids from blocks the room hands each player, so ids stay below 32768 and
// fit the 16-bit view ids of the game's remote calls.
constexpr int kMaxSceneViewId = 999;
constexpr int kFirstCreatedViewId = 1000;
constexpr int kViewIdBlockSize = 20;
constexpr int kMaxViewId = 32767;
constexpr size_t kMaxViewsPerCreation = 16;
constexpr int kMaxActorNumber = 1 << 30;
// Entries of one answer: a lobby's room list (the oldest rooms when it has
// more) and the lobby statistics.
constexpr size_t kMaxRoomsInList = 500;
constexpr size_t kMaxLobbiesInStats = 4096;

enum class Msg : uint8_t {
  // client -> server
  Hello = 1,
  JoinLobby = 2,
  LeaveLobby = 3,
  JoinRandom = 4,
  JoinRoom = 5,
  CreateRoom = 6,
  Rejoin = 7,
  LeaveRoom = 8,
  SetNickname = 9,
  SetMaster = 10,
  SetRoomProperties = 11,
  SetRoomFlags = 12,
  RequestViewIds = 13,
  Instantiate = 14,
  Destroy = 15,
  TransferOwnership = 16,
  Rpc = 17,
  Serialize = 18,
  Voice = 19,
  SetLevel = 20,
  Ping = 21,
  // server -> client
  Welcome = 64,
  Refused = 65,
  LobbyJoined = 66,
  LobbyLeft = 67,
  RoomList = 68,
  LobbyStats = 69,
  JoinedRoom = 70,
  JoinFailed = 71,
  LeftRoom = 72,
  PlayerJoined = 73,
  PlayerLeft = 74,
  PlayerChanged = 75,
  MasterChanged = 76,
  RoomChanged = 77,
  ViewIdBlock = 78,
  EvInstantiate = 79,
  EvDestroy = 80,
  EvOwnership = 81,
  EvRpc = 82,
  EvSerialize = 83,
  EvVoice = 84,
  EvLevel = 85,
  Pong = 86,
  // The room asked for lives on another worker or node: connect there and ask
  // again ([u8 JoinOp][str host, empty: the same host][u16 port][str room]).
  Redirect = 87,
};

bool IsClientMessage(uint8_t type);
bool IsServerMessage(uint8_t type);
const char* MsgName(uint8_t type);

// Which request a join failure answers.
enum class JoinOp : uint8_t { Join = 0, JoinRandom = 1, Create = 2, Rejoin = 3 };

// Builds one message: the header, then the body written through the Writer.
class MessageWriter : public Writer {
 public:
  explicit MessageWriter(Msg type);
  // The finished packet (patches the body length).
  std::vector<uint8_t>& Finish();
};

// Checks the header of a packet; on success type is the message type and body
// a reader over exactly the body.
struct ParsedMessage {
  uint8_t type = 0;
  const uint8_t* body = nullptr;
  size_t bodySize = 0;
};
bool ParseHeader(const uint8_t* data, size_t size, ParsedMessage& out, std::string& error);

// The greeting a client opens every connection with (an empty user id: the
// server gives one).
MessageWriter HelloMessage(const std::string& appVersion, const std::string& nickname, const std::string& userId,
                           bool wantStats);

// ---------------------------------------------------------------- records

struct PlayerWire {
  int32_t actor = 0;
  std::string nickname;
  std::string userId;
  bool inactive = false;
};
void Write(Writer& w, const PlayerWire& p);
bool Read(Reader& r, PlayerWire& p);

void Write(Writer& w, const RoomOptions& o);
bool Read(Reader& r, RoomOptions& o);

void Write(Writer& w, const RoomInfo& i);
bool Read(Reader& r, RoomInfo& i);

void Write(Writer& w, const LobbyStatistics& s);
bool Read(Reader& r, LobbyStatistics& s);

// A networked creation as the room caches it.
struct Creation {
  std::vector<int32_t> viewIds;  // the first is the root view
  int32_t creator = 0;
  int32_t owner = 0;
  std::string path;  // resource path of the object template
  engine::Vector3 position{0};
  engine::Quaternion rotation{1, 0, 0, 0};
  uint8_t group = 0;
  Value data;  // creation data, Null when none
};
void Write(Writer& w, const Creation& c);
bool Read(Reader& r, Creation& c);

// A lobby, room or player name: 1..64 bytes, no control characters.
bool ReadName(Reader& r, std::string& s, const char* what, bool allowEmpty = false);
// A resource path of the shape the engine accepts (relative, no "..").
bool IsSafeResourcePath(const std::string& path);
// A method name: 1..64 bytes of letters, digits and '_'.
bool IsValidMethodName(const std::string& name);

}  // namespace netrelay
