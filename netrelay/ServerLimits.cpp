/*
 * Works out whether a set of server limits can be run with, and holds the table that ties each
 * command-line flag to its limit. Check() first walks the table for the lower bound, then tests
 * limits against each other and against the size of the largest answers they permit. Those sizes
 * are upper bounds added up by hand from the wire layout, so they must follow any change to it.
 * Set() stores a value without judging it, so Check() belongs after the last Set().
 */
#include "netrelay/ServerLimits.h"

#include <limits>

#include "engine/Text.h"
#include "netrelay/Protocol.h"

namespace netrelay {

namespace {

constexpr int64_t kName = 2 + WireLimits::kMaxName;  // a name with its length
// Every variable-length part is taken at its longest, so a full room costs exactly
// maxPlayersPerRoom times this.
constexpr int64_t kPlayerRecord = 4 + kName + 2 + WireLimits::kMaxUserId + 1;
// Both end ids count, hence the + 1. The division drops an incomplete last block: 950 ids in
// blocks of 100 would give 9.
constexpr int64_t kViewIdBlocks = (kMaxViewId + 1 - kFirstCreatedViewId) / kViewIdBlockSize;

// The largest joined-room answer these limits allow: the room, its options,
// its player table, the joiner's view ids, the scene views' owners, the cache.
int64_t WorstJoinedRoom(const ServerLimits& l) {
  // maxRoomPropertyBytes already measures properties as sent, so it is added as it stands. On top
  // comes space for kMaxProperties names, each of the greatest length.
  int64_t options = 2 + 1 + 1 + 4 + 4 + 1 + 1 + l.maxRoomPropertyBytes + 2 + WireLimits::kMaxProperties * kName;
  // Assumes the extremes all at once: a full player table, every view-id block listed at 4 bytes,
  // every scene view at 8, and a full cache, whose limit is also in bytes as sent. A field added
  // to the joined-room answer must be added here too, or Check() could accept limits whose answer
  // outgrows a message.
  return kHeaderSize + 1 + kName * 2 + 4 + 8 + 4 + options + 2 + l.maxPlayersPerRoom * kPlayerRecord + 2 +
         kViewIdBlocks * 4 + 2 + kMaxSceneViewId * 8 + 2 + l.maxRoomCacheBytes + kName;
}

int64_t WorstRoomList(const ServerLimits& l) {
  // The number of rooms comes from kMaxRoomsInList, not from maxRooms, so raising --max-rooms does
  // not lengthen this answer. The cast makes the product 64-bit.
  return kHeaderSize + kName + 2 + static_cast<int64_t>(kMaxRoomsInList) * (kName + 2 + 2 + 1 + l.maxLobbyPropertyBytes);
}

int64_t WorstLobbyStats(const ServerLimits& l) {
  // The extra record is the default lobby, which maxLobbies leaves out: a limit of 99 is sized as
  // 100 records. Widening comes before the addition, so the largest int cannot overflow here.
  return kHeaderSize + 2 + (static_cast<int64_t>(l.maxLobbies) + 1) * (kName + 4 + 4);
}

}  // namespace

// Returns the reason for the first rule broken, or an empty string when all hold.
std::string ServerLimits::Check() const {
  // Covers every limit in the table, so one for which 0 is a meaningful value cannot simply be
  // added there. Running first, it also keeps zero and negative sizes out of the sums below.
  for (const LimitOption& o : LimitOptions()) {
    if (o.Get(*this) < 1) return engine::Cat(o.flag, " must be at least 1");
  }
  if (maxLobbyPropertyBytes > maxRoomPropertyBytes) return "--max-lobby-property-bytes exceeds --max-room-property-bytes";
  if (maxLobbies + 1 > static_cast<int>(kMaxLobbiesInStats)) {
    return engine::Cat("--max-lobbies may be at most ", static_cast<int>(kMaxLobbiesInStats) - 1);
  }
  // A burst is the most a client can spend at once; below kMaxMessage, a message of the largest
  // permitted size could never fit in it.
  if (byteBurst < static_cast<int>(WireLimits::kMaxMessage) || relayByteBurst < static_cast<int>(WireLimits::kMaxMessage)) {
    return engine::Cat("--byte-burst and --relay-byte-burst must hold one message of ",
                       static_cast<int>(WireLimits::kMaxMessage), " bytes");
  }
  const long long max = static_cast<long long>(WireLimits::kMaxMessage);
  // Exactly two messages' worth passes.
  if (maxWaitingBytes < 2 * max) return engine::Cat("--max-waiting-bytes must hold two messages of ", max, " bytes");
  if (WorstJoinedRoom(*this) > max) {
    return engine::Cat("a room's state (", static_cast<long long>(WorstJoinedRoom(*this)), " bytes with these limits on",
                       " players, properties and cached creations) would not fit one message of ", max, " bytes");
  }
  if (WorstRoomList(*this) > max) return "a lobby's room list would not fit one message: lower --max-lobby-property-bytes";
  // Separate from the count test above: a number of lobbies within kMaxLobbiesInStats may still
  // need too many bytes when every name is at its longest.
  if (WorstLobbyStats(*this) > max) return "the lobby statistics would not fit one message: lower --max-lobbies";
  return "";
}

// The entry's non-null member pointer picks the field.
void LimitOption::Set(ServerLimits& l, int64_t v) const {
  if (intField) {
    // Too large a value is capped instead of wrapping: 3000000000 is stored as 2147483647. A 0 or
    // -1 is stored unchanged, and Check() then refuses it.
    l.*intField = static_cast<int>(std::min<int64_t>(v, std::numeric_limits<int>::max()));
  } else {
    l.*longField = v;
  }
}

const std::vector<LimitOption>& LimitOptions() {
  using L = ServerLimits;
  // Built once, on the first call, and the returned reference stays valid afterwards. An int limit
  // gives its member pointer third; a 64-bit limit puts nullptr there and its pointer fourth,
  // which is what Set() tests. The order of entries decides which flag Check() names when several
  // are below 1.
  static const std::vector<LimitOption> options = {
      {"--max-clients", "connections at once on each worker (at most 4095)", &L::maxClients},
      {"--max-clients-per-address", "connections from one address on the node (players behind NAT share one)",
       &L::maxClientsPerAddress},
      {"--max-handshakes-per-address", "connections from one address still in their handshake, on each worker",
       &L::maxHandshakesPerAddress},
      {"--handshake-timeout-ms", "a connection whose handshake is not done by then is dropped", &L::handshakeTimeoutMs},
      {"--greeting-timeout-ms", "a connection that has not greeted the server by then is dropped",
       &L::greetingTimeoutMs},
      {"--max-rooms", "rooms on the server", &L::maxRooms},
      {"--max-lobbies", "lobbies on the server, the default lobby aside", &L::maxLobbies},
      {"--max-rooms-per-client", "rooms one client created that still exist", &L::maxRoomsPerClient},
      {"--max-lobbies-per-client", "lobbies one client brought into being that still exist", &L::maxLobbiesPerClient},
      {"--max-rooms-per-address", "rooms the clients of one address created that still exist", &L::maxRoomsPerAddress},
      {"--max-lobbies-per-address", "lobbies the clients of one address brought into being that still exist",
       &L::maxLobbiesPerAddress},
      {"--max-players-per-room", "cap of every room", &L::maxPlayersPerRoom},
      {"--max-player-ttl-ms", "longest time a dropped player may take to rejoin", &L::maxPlayerTtlMs},
      {"--max-empty-room-ttl-ms", "longest time an empty room is kept", &L::maxEmptyRoomTtlMs},
      {"--max-room-property-bytes", "a room's properties, as sent", &L::maxRoomPropertyBytes},
      {"--max-lobby-property-bytes", "the properties a room shows in its lobby", &L::maxLobbyPropertyBytes},
      {"--max-creation-data-bytes", "the data of one networked creation", &L::maxCreationDataBytes},
      {"--max-cached-creations", "networked creations a room keeps for joiners", &L::maxCachedCreationsPerRoom},
      {"--max-room-cache-bytes", "a room's cached creations, as sent to a joiner", &L::maxRoomCacheBytes},
      {"--max-room-memory", "memory a room's properties and creations may hold (bytes)", nullptr,
       &L::maxRoomMemoryBytes},
      {"--max-client-memory", "memory one client's creations may hold (bytes)", nullptr, &L::maxClientMemoryBytes},
      {"--max-address-memory", "memory the creations of one address's clients may hold (bytes)", nullptr,
       &L::maxAddressMemoryBytes},
      {"--max-server-memory", "memory all rooms together may hold (bytes)", nullptr, &L::maxServerMemoryBytes},
      {"--max-waiting-bytes", "bytes that may wait to be sent to one client; a client that reads slower is"
       " disconnected", nullptr, &L::maxWaitingBytes},
      {"--messages-per-second", "messages a client may send each second", &L::messagesPerSecond},
      {"--message-burst", "messages a client may send at once", &L::messageBurst},
      {"--bytes-per-second", "bytes a client may send each second", &L::bytesPerSecond},
      {"--byte-burst", "bytes a client may send at once", &L::byteBurst},
      {"--relay-bytes-per-second", "bytes the server relays for one client each second", &L::relayBytesPerSecond},
      {"--relay-byte-burst", "bytes the server relays for one client at once", &L::relayByteBurst},
      {"--strikes-to-disconnect", "messages past its budget before a client is disconnected (forgiven slowly)",
       &L::strikesToDisconnect},
      {"--list-interval-ms", "lobby statistics and room lists go out at most this often", &L::listIntervalMs},
      {"--refusal-lines-per-client", "refusal log lines per client a minute", &L::refusalLinesPerClientPerMinute},
      {"--refusal-lines-per-second", "refusal log lines of the server a second", &L::refusalLinesPerSecond},
  };
  return options;
}

}  // namespace netrelay
