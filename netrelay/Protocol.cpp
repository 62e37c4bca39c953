/*
 * Builds and checks the messages that client and server exchange, and converts the shared records
 * to and from bytes. A message starts with version, type and body length; MessageWriter reserves
 * the length and Finish fills it in, while ParseHeader checks all of it before a body is read.
 * Each Write has a Read that takes the same fields in the same order, so the two must change
 * together. The readers treat input as untrusted: they check ranges, names and counts and return
 * false at the first bad field.
 */
#include "netrelay/Protocol.h"

namespace netrelay {

// Client types start at 1 and server types at 64, so one byte tells the direction. A type added
// after Ping, or after Redirect below, is refused until the bound here moves with it.
bool IsClientMessage(uint8_t t) { return t >= 1 && t <= static_cast<uint8_t>(Msg::Ping); }
bool IsServerMessage(uint8_t t) { return t >= 64 && t <= static_cast<uint8_t>(Msg::Redirect); }

const char* MsgName(uint8_t t) {
  // With no default label, compilers can warn when an enumerator lacks its case. Bytes that match
  // none fall through to "Unknown", so any received byte may be passed in.
  switch (static_cast<Msg>(t)) {
    case Msg::Hello: return "Hello";
    case Msg::JoinLobby: return "JoinLobby";
    case Msg::LeaveLobby: return "LeaveLobby";
    case Msg::JoinRandom: return "JoinRandom";
    case Msg::JoinRoom: return "JoinRoom";
    case Msg::CreateRoom: return "CreateRoom";
    case Msg::Rejoin: return "Rejoin";
    case Msg::LeaveRoom: return "LeaveRoom";
    case Msg::SetNickname: return "SetNickname";
    case Msg::SetMaster: return "SetMaster";
    case Msg::SetRoomProperties: return "SetRoomProperties";
    case Msg::SetRoomFlags: return "SetRoomFlags";
    case Msg::RequestViewIds: return "RequestViewIds";
    case Msg::Instantiate: return "Instantiate";
    case Msg::Destroy: return "Destroy";
    case Msg::TransferOwnership: return "TransferOwnership";
    case Msg::Rpc: return "Rpc";
    case Msg::Serialize: return "Serialize";
    case Msg::Voice: return "Voice";
    case Msg::SetLevel: return "SetLevel";
    case Msg::Ping: return "Ping";
    case Msg::Welcome: return "Welcome";
    case Msg::Refused: return "Refused";
    case Msg::LobbyJoined: return "LobbyJoined";
    case Msg::LobbyLeft: return "LobbyLeft";
    case Msg::RoomList: return "RoomList";
    case Msg::LobbyStats: return "LobbyStats";
    case Msg::JoinedRoom: return "JoinedRoom";
    case Msg::JoinFailed: return "JoinFailed";
    case Msg::LeftRoom: return "LeftRoom";
    case Msg::PlayerJoined: return "PlayerJoined";
    case Msg::PlayerLeft: return "PlayerLeft";
    case Msg::PlayerChanged: return "PlayerChanged";
    case Msg::MasterChanged: return "MasterChanged";
    case Msg::RoomChanged: return "RoomChanged";
    case Msg::ViewIdBlock: return "ViewIdBlock";
    case Msg::EvInstantiate: return "EvInstantiate";
    case Msg::EvDestroy: return "EvDestroy";
    case Msg::EvOwnership: return "EvOwnership";
    case Msg::EvRpc: return "EvRpc";
    case Msg::EvSerialize: return "EvSerialize";
    case Msg::EvVoice: return "EvVoice";
    case Msg::EvLevel: return "EvLevel";
    case Msg::Pong: return "Pong";
    case Msg::Redirect: return "Redirect";
  }
  return "Unknown";
}

MessageWriter::MessageWriter(Msg type) {
  U8(kProtocolVersion);
  U8(static_cast<uint8_t>(type));
  // Holds the place of the body length, which is not known until the body has been written.
  U32(0);
}

std::vector<uint8_t>& MessageWriter::Finish() {
  // The length sits at offset 2, after the version and type bytes, and counts the body without the
  // header. The returned reference points into this writer, so the writer must outlive its use.
  PatchU32(2, static_cast<uint32_t>(size() - kHeaderSize));
  return buffer();
}

MessageWriter HelloMessage(const std::string& appVersion, const std::string& nickname, const std::string& userId,
                           bool wantStats) {
  MessageWriter m(Msg::Hello);
  m.Str(appVersion);
  m.Str(nickname);
  m.Str(userId);
  m.Bool(wantStats);
  return m;
}

// On success out.body points into data without a copy, so the caller must keep those bytes alive
// while reading. On failure out is untouched and error says why.
bool ParseHeader(const uint8_t* data, size_t size, ParsedMessage& out, std::string& error) {
  // Has to come first: the checks below index header bytes that a shorter message does not have.
  if (size < kHeaderSize) {
    error = "message of " + std::to_string(size) + " bytes is shorter than its header";
    return false;
  }
  if (size > WireLimits::kMaxMessage) {
    error = "message of " + std::to_string(size) + " bytes is too large";
    return false;
  }
  if (data[0] != kProtocolVersion) {
    error = "protocol version " + std::to_string(data[0]) + " (this side speaks " + std::to_string(kProtocolVersion) + ")";
    return false;
  }
  // The length is little-endian whatever the machine: bytes 2C 01 00 00 give 300. The casts keep
  // the shift by 24 out of signed int.
  uint32_t len = static_cast<uint32_t>(data[2]) | (static_cast<uint32_t>(data[3]) << 8) |
                 (static_cast<uint32_t>(data[4]) << 16) | (static_cast<uint32_t>(data[5]) << 24);
  // An exact match refuses both a cut-off message and one with extra bytes at its end.
  if (len != size - kHeaderSize) {
    error = "body length " + std::to_string(len) + " does not match the " + std::to_string(size - kHeaderSize) +
            " bytes received";
    return false;
  }
  out.type = data[1];
  out.body = data + kHeaderSize;
  out.bodySize = len;
  return true;
}

// ---------------------------------------------------------------- names

bool ReadName(Reader& r, std::string& s, const char* what, bool allowEmpty) {
  if (!r.Str(s, WireLimits::kMaxName, TextKind::Name)) return false;
  if (!allowEmpty && s.empty()) return r.Fail(std::string("empty ") + what);
  return true;
}

bool IsSafeResourcePath(const std::string& path) {
  if (path.empty() || path.size() > WireLimits::kMaxPath) return false;
  if (path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  // Walks the parts between slashes. For "Agents/Scout" they are 0..6 and 7..12, then start
  // becomes 13, past the size of 12, and the loop ends. "a//b" fails on its empty middle part.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + start, end - start);
    // Only a whole part of dots is refused, as it would step through directories; a name such as
    // "a..b" passes.
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  // An allow-list, so backslashes, colons, control characters and all non-ASCII bytes are refused.
  for (char c : path) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.' || c == '/' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

// Letters, digits and underscores only; a leading digit is accepted, so this is looser than a C++
// identifier.
bool IsValidMethodName(const std::string& name) {
  if (name.empty() || name.size() > WireLimits::kMaxName) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// ---------------------------------------------------------------- records

void Write(Writer& w, const PlayerWire& p) {
  w.I32(p.actor);
  w.Str(p.nickname);
  w.Str(p.userId);
  w.Bool(p.inactive);
}

bool Read(Reader& r, PlayerWire& p) {
  // The && chain reads the fields in the order they were written and stops at the first failure,
  // which can leave p partly filled. An empty nickname is accepted.
  return r.IntIn(p.actor, 1, kMaxActorNumber, "actor number") && ReadName(r, p.nickname, "nickname", true) &&
         r.Str(p.userId, WireLimits::kMaxUserId) && r.Bool(p.inactive);
}

void Write(Writer& w, const RoomOptions& o) {
  // Clamped to what 16 bits hold, so -3 is sent as 0 and 70000 as 65535 instead of wrapping round.
  w.U16(static_cast<uint16_t>(o.maxPlayers < 0 ? 0 : (o.maxPlayers > 0xFFFF ? 0xFFFF : o.maxPlayers)));
  w.Bool(o.isVisible);
  w.Bool(o.isOpen);
  w.I32(o.playerTtlMs);
  w.I32(o.emptyRoomTtlMs);
  w.Bool(o.cleanupCacheOnLeave);
  w.Bool(o.publishUserId);
  w.Props(o.customRoomProperties);
  w.U16(static_cast<uint16_t>(o.customRoomPropertiesForLobby.size()));
  for (auto& k : o.customRoomPropertiesForLobby) w.Str(k);
}

bool Read(Reader& r, RoomOptions& o) {
  uint16_t maxPlayers;
  if (!r.U16(maxPlayers)) return false;
  o.maxPlayers = maxPlayers;
  if (!(r.Bool(o.isVisible) && r.Bool(o.isOpen))) return false;
  int32_t ttl, emptyTtl;
  // A player's time to live may be -1, an empty room's may not be negative; both are at most one
  // day, 86,400,000 ms.
  if (!(r.IntIn(ttl, -1, 24 * 3600 * 1000, "player time to live") &&
        r.IntIn(emptyTtl, 0, 24 * 3600 * 1000, "empty-room time to live")))
    return false;
  o.playerTtlMs = ttl;
  o.emptyRoomTtlMs = emptyTtl;
  if (!(r.Bool(o.cleanupCacheOnLeave) && r.Bool(o.publishUserId) && r.Props(o.customRoomProperties))) return false;
  uint16_t n;
  // The count is checked against its limit before the loop, so a forged number cannot drive a long
  // run of reads.
  if (!r.Count(n, WireLimits::kMaxProperties, "lobby property keys")) return false;
  o.customRoomPropertiesForLobby.clear();
  for (uint16_t i = 0; i < n; ++i) {
    std::string k;
    if (!ReadName(r, k, "lobby property key")) return false;
    o.customRoomPropertiesForLobby.push_back(std::move(k));
  }
  return true;
}

void Write(Writer& w, const RoomInfo& i) {
  w.Str(i.name);
  w.U16(static_cast<uint16_t>(i.playerCount));
  w.U16(static_cast<uint16_t>(i.maxPlayers));
  w.Bool(i.isOpen);
  w.Props(i.customProperties);
}

bool Read(Reader& r, RoomInfo& i) {
  uint16_t players, maxPlayers;
  // Read into locals first, so the two counts in i change only when the whole record was read.
  if (!(ReadName(r, i.name, "room name") && r.U16(players) && r.U16(maxPlayers) && r.Bool(i.isOpen) &&
        r.Props(i.customProperties)))
    return false;
  i.playerCount = players;
  i.maxPlayers = maxPlayers;
  return true;
}

void Write(Writer& w, const LobbyStatistics& s) {
  w.Str(s.name);
  w.I32(s.playerCount);
  w.I32(s.roomCount);
}

bool Read(Reader& r, LobbyStatistics& s) {
  int32_t players, rooms;
  // Unlike a room name, a lobby name may be empty.
  if (!(ReadName(r, s.name, "lobby name", true) && r.IntIn(players, 0, kMaxActorNumber, "player count") &&
        r.IntIn(rooms, 0, kMaxActorNumber, "room count")))
    return false;
  s.playerCount = players;
  s.roomCount = rooms;
  return true;
}

void Write(Writer& w, const Creation& c) {
  w.U8(static_cast<uint8_t>(c.viewIds.size()));
  for (int32_t id : c.viewIds) w.I32(id);
  w.I32(c.creator);
  w.I32(c.owner);
  w.Str(c.path);
  w.Vec3(c.position);
  w.Quat(c.rotation);
  w.U8(c.group);
  w.Val(c.data);
}

bool Read(Reader& r, Creation& c) {
  uint8_t n;
  if (!r.U8(n)) return false;
  // A creation needs at least one view id, and the upper limit bounds the loop and the pairwise
  // comparison below.
  if (n == 0 || n > kMaxViewsPerCreation) return r.Fail("creation with " + std::to_string(n) + " views");
  c.viewIds.clear();
  for (uint8_t i = 0; i < n; ++i) {
    int32_t id;
    if (!r.IntIn(id, kFirstCreatedViewId, kMaxViewId, "view id")) return false;
    // Compares with the ids accepted so far: for A, B, A the third is refused. One id must not
    // stand for two views of the same creation.
    for (int32_t other : c.viewIds) {
      if (other == id) return r.Fail("view id given twice");
    }
    c.viewIds.push_back(id);
  }
  if (!(r.IntIn(c.creator, 0, kMaxActorNumber, "creator") && r.IntIn(c.owner, 0, kMaxActorNumber, "owner") &&
        r.Str(c.path, WireLimits::kMaxPath)))
    return false;
  // Checked here while decoding, so a creation whose path breaks the rules never reaches the code
  // that uses the record.
  if (!IsSafeResourcePath(c.path)) return r.Fail("unsafe resource path '" + c.path + "'");
  return r.Vec3(c.position) && r.Quat(c.rotation) && r.U8(c.group) && r.Val(c.data);
}

}  // namespace netrelay
