#pragma once
// A load generator for the relay: rooms of players, each player a bare wire
// connection that greets the server, meets the others of its room and sends a
// timed remote call to them at a set rate. It reports the players the server
// held (in their rooms and heard by every other player of the room) and the
// delay of the calls from sender to receiver.
//
// The target is a relay server on the loopback, or a bare forwarder that
// passes every packet to the other players of its room with no checks at all:
// the baseline, so that the delay the relay adds shows beside it.

#include <cstdint>
#include <string>
#include <vector>

namespace relay_load {

struct LoadSettings {
  std::string host = "127.0.0.1";
  int port = 0;               // the target's port
  bool bareForwarder = false;  // the target forwards packets as they come (no greeting, no rooms)
  int rooms = 1;
  int playersPerRoom = 20;
  double callsPerSecond = 10;  // each player's rate
  double warmUpSeconds = 1;
  double measureSeconds = 2;
};

struct LoadResult {
  int playersHeld = 0;       // players in their room that every other player of it heard
  long long callsHeard = 0;  // deliveries measured
  double p50Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

// Runs the load against the target (which runs in another thread or process).
LoadResult RunLoad(const LoadSettings& settings);

// The baseline target: an ENet host that forwards each packet to the other
// peers of the sender's room (peers grouped by arrival, playersPerRoom each),
// stepped in its own thread until Stop.
class BareForwarder {
 public:
  explicit BareForwarder(int playersPerRoom);
  ~BareForwarder();
  int port() const { return port_; }
  void Stop();

 private:
  struct State;
  State* state_;
  int port_ = 0;
};

}  // namespace relay_load
