#pragma once
// A load generator for the relay: rooms of players, each player a bare wire
// connection that greets the server, meets the others of its room (following
// the server's redirects to the worker or node that hosts the room), makes one
// networked object and sends its observed state to the others at a set rate,
// as the game's avatars do. It reports the players the server held (in their
// room and heard by every other player of it), the delivered states per
// second, the delay of the states from sender to receiver and the connections
// that timed out.
//
// The target is a relay server on the loopback, or a bare forwarder that
// passes every packet to the other players of its room with no checks at all:
// the baseline, so that the delay the relay adds shows beside it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace relay_load {

struct LoadSettings {
  std::string host = "127.0.0.1";
  std::vector<int> ports;      // where players enter: player i uses ports[room % size]
  bool bareForwarder = false;  // the target forwards packets as they come (no greeting, no rooms)
  int rooms = 1;
  int playersPerRoom = 20;
  double statesPerSecond = 10;  // each player's rate
  int stateBytes = 77;          // one state message as it leaves the player
  double warmUpSeconds = 1;
  double measureSeconds = 2;
  double setUpSeconds = 30;  // at most, for connecting and meeting in the rooms
  int threads = 4;           // of the load generator itself
  // Players come from different loopback addresses (127.1.x.y), this many on
  // each, as households and offices behind NAT: the server's per-address
  // limits see what they would see of real players.
  int playersPerAddress = 16;
  std::function<void()> beforeLeaving;  // runs while every player is still in its room
};

struct LoadResult {
  int players = 0;
  int playersHeld = 0;    // players in their room that every other player of it heard
  int timedOut = 0;       // connections lost, or never made, before the end
  long long statesHeard = 0;  // deliveries measured
  double deliveredPerSecond = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  double p999Ms = 0;
  double maxMs = 0;
  std::map<int, int> roomsOnPort;  // rooms by the port that hosts them (after redirects)
};

// Runs the load against the target (which runs in other threads or processes).
LoadResult RunLoad(const LoadSettings& settings);

// One line: players, held, delivered/s, p50/p99/p99.9 and timed-out connections.
std::string Describe(const LoadResult& r);

// The baseline target: an ENet host that forwards each packet to the other
// peers of the sender's room (peers grouped by their introduction,
// playersPerRoom each), stepped in its own thread until Stop.
class BareForwarder {
 public:
  explicit BareForwarder(int playersPerRoom);
  ~BareForwarder();
  int port() const { return port_; }
  uint64_t sentDatagrams() const;
  void Stop();

 private:
  struct State;
  State* state_;
  int port_ = 0;
};

}  // namespace relay_load
