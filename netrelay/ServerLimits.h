#pragma once
// What the relay server allows: connections, rooms and lobbies, the sizes of
// what a room keeps, the memory it may hold and the traffic each client may
// send. One set for the whole server; every client and every room is held to
// it, and each refusal is one rate-limited log line.

#include <cstdint>
#include <string>
#include <vector>

namespace netrelay {

struct ServerLimits {
  // ---- connections and places
  int maxClients = 4095;          // connections at once on each worker (the transport's most)
  // Many honest players share one address behind NAT: these are generous.
  int maxClientsPerAddress = 128;    // connections from one address on the node
  int maxHandshakesPerAddress = 32;  // connections from one address still in their handshake, on a worker
  int handshakeTimeoutMs = 3000;     // a handshake not finished by then is dropped
  int greetingTimeoutMs = 5000;      // a connection that has not greeted by then is dropped
  int maxRooms = 5000;            // rooms on the server
  int maxLobbies = 1000;          // lobbies on the server, the default lobby aside
  int maxRoomsPerClient = 4;      // rooms a client created that still exist
  int maxLobbiesPerClient = 4;    // lobbies a client brought into being that still exist
  int maxRoomsPerAddress = 256;   // the same for all clients of one address (every redirect is a new connection)
  int maxLobbiesPerAddress = 64;
  int maxPlayersPerRoom = 256;    // also the cap of rooms created without one
  int maxPlayerTtlMs = 300000;    // longer player times to live are cut to this
  int maxEmptyRoomTtlMs = 300000;

  // ---- what a room keeps (bytes as sent), so every answer fits one message
  int maxRoomPropertyBytes = 8192;    // all of a room's properties
  int maxLobbyPropertyBytes = 256;    // the properties a room shows in its lobby's room list
  int maxCreationDataBytes = 1024;    // the data of one networked creation
  int maxCachedCreationsPerRoom = 500;
  int maxRoomCacheBytes = 65536;      // a room's cached creations, as a joiner receives them

  // ---- memory the server holds for what clients send (estimated)
  int64_t maxRoomMemoryBytes = 1 << 20;      // a room's properties and cached creations
  int64_t maxClientMemoryBytes = 256 << 10;  // the cached creations one client made
  int64_t maxAddressMemoryBytes = 16 << 20;  // the cached creations the clients of one address made
  int64_t maxServerMemoryBytes = 256 << 20;  // all rooms together

  // ---- traffic of one client (token buckets: a rate and a burst)
  int messagesPerSecond = 200;
  int messageBurst = 400;
  int bytesPerSecond = 128 << 10;       // bytes the client sends
  int byteBurst = 512 << 10;
  int relayBytesPerSecond = 1 << 20;    // bytes the server sends on for it (calls, states, voice)
  int relayByteBurst = 4 << 20;
  // A client that keeps sending past its budget is disconnected: every message
  // over the budget takes a strike; strikes come back at a quarter of the
  // message rate.
  int strikesToDisconnect = 400;

  // ---- what waits to be sent to one client (a client that reads too slowly
  // is disconnected past it, so that it cannot grow the server's memory)
  int64_t maxWaitingBytes = 4 << 20;

  // ---- lobby statistics and room lists of changed lobbies go out at most this often
  int listIntervalMs = 1000;

  // ---- refusal log lines (rate-limited per client and for the server)
  int refusalLinesPerClientPerMinute = 10;
  int refusalLinesPerSecond = 20;

  // An empty text when these limits let every answer fit one message; else why not.
  std::string Check() const;
};

// One setting of ServerLimits as netrelay-server takes it on its command line.
struct LimitOption {
  const char* flag;  // "--max-rooms"
  const char* help;
  int ServerLimits::*intField = nullptr;
  int64_t ServerLimits::*longField = nullptr;
  int64_t Get(const ServerLimits& l) const { return intField ? l.*intField : l.*longField; }
  void Set(ServerLimits& l, int64_t v) const;
};
const std::vector<LimitOption>& LimitOptions();

}  // namespace netrelay
