#pragma once
// The relay server: lobbies with statistics, rooms with names unique across
// lobbies, matchmaking, player time to live and rejoin, the master client,
// cached networked creations, remote calls, observed state and voice relayed
// with the sender stamped by the server, and a round trip per client. Every
// client is held to the limits of ServerLimits.
//
// With one worker the server runs where its Service() is called: the game's
// embedded server is stepped by the client system once per frame; tests step
// it in the same thread as their clients. With several, each runs in a thread
// of its own from Start to Stop, and the queries below are safe from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netrelay/ServerLimits.h"
#include "netrelay/Types.h"

namespace netrelay {

// The longest send tick: one frame of the game.
constexpr int kMaxSendTickMs = 16;
constexpr int kMaxWorkers = 64;

struct ServerOptions {
  std::string host = "0.0.0.0";  // address to listen on
  int port = 5056;               // 0: any free port (read it back with port())
  std::string region = "local";  // the one region this server reports
  std::string appVersion = "1";  // the game version it plays; other versions are refused at the greeting
  // What goes to one client leaves together, at most this often: fewer, fuller
  // datagrams. 0 hands every message to the transport at once (the embedded
  // server, and tests that step frames rather than time).
  int sendTickMs = 0;
  // Worker threads, each with its own host on its own port: port, port + 1...
  // (with port 0, any free ones). A room lives on one of them; a client that
  // asks for it elsewhere is sent there. With one, the caller steps the server
  // (Service); with more, Start runs them in threads of their own.
  int workers = 1;
  // A cluster: the Redis server ("HOST:PORT") whose directory the nodes share.
  // Empty: this node runs alone.
  std::string directory;
  // The address of this node that clients of other nodes are sent to (empty:
  // the listening address, or 127.0.0.1 when that is every address).
  std::string publicHost;
  ServerLimits limits;
};

struct ServerClientInfo {
  uint32_t id = 0;
  std::string nickname;
  std::string room;  // empty when on the master server
  int actor = 0;
  int roundTripMs = 0;  // as the transport measures it
  size_t memory = 0;    // estimated bytes its creations hold in rooms
  int worker = 0;       // the worker it is connected to
};

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Starts listening; false, with an error line, when the address cannot be
  // bound or the limits do not let every answer fit one message.
  bool Start(const ServerOptions& options = {});
  // Closes every connection and stops listening.
  void Stop();
  bool running() const;
  int port() const;  // the first worker's: where clients come in
  std::vector<int> workerPorts() const;
  const ServerOptions& options() const;

  // One pass: handles everything that has arrived (waiting up to timeoutMs for
  // the first event), expires inactive players and empty rooms, sends the
  // statistics and room lists that changed, and flushes.
  void Service(int timeoutMs = 0);
  // A server serviced in the caller's thread with nothing on its way to or
  // from any client: it may be left unserviced for a while (see PeerQuiet).
  bool Quiet() const;

  // Milliseconds for the times to live, the budgets and the list interval
  // (steady clock by default).
  void SetClock(std::function<uint64_t()> nowMs);
  // The round trip the server reports for a client (the election of a faster
  // master uses it); the transport's measurement by default.
  void SetRoundTripSource(std::function<int(const ServerClientInfo&)> source);

  size_t ClientCount() const;
  size_t RoomCount() const;
  std::vector<std::string> RoomNames() const;
  std::vector<LobbyStatistics> LobbyStats() const;
  std::vector<ServerClientInfo> Clients() const;
  // The message path without a transport, for the fuzz target and its replay:
  // a connection of its own (answers to it go nowhere), the messages it sends
  // handled as if they had come over the network, and its going away.
  uint32_t AddLocalClientForTesting();
  void HandleMessageForTesting(uint32_t client, const uint8_t* data, size_t size);
  void DropClientForTesting(uint32_t client);

  uint64_t droppedMessages() const;  // bad or refused messages
  size_t MemoryInUse() const;         // estimated bytes of what rooms keep for clients
  uint64_t relayedMessages() const;  // remote calls, states and voice frames delivered
  uint64_t sentDatagrams() const;    // UDP datagrams the transport sent

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace netrelay
