#pragma once
// ENet set-up shared by the server and the client: the library is initialised
// once per process, and packets are made from finished messages.

#include <cstdint>
#include <string>
#include <vector>

struct _ENetPeer;
struct _ENetHost;
struct _ENetPacket;

namespace netrelay {

// Reasons carried in ENet's disconnect data.
enum DisconnectReason : uint32_t {
  kReasonNone = 0,
  kReasonShutdown = 1,
  kReasonProtocol = 2,
  kReasonLeave = 4,  // the client disconnects on purpose
  kReasonDrop = 5,   // the client simulates a lost connection
  kReasonAppVersion = 6,  // the server plays another version of the game
  kReasonOverBudget = 7,  // the client sent far more than its budget
  kReasonReplaced = 8,    // the player came back on another connection
};

// Initialises ENet the first time; false (with an error line) when it cannot.
bool EnsureEnet();

// A packet of finished message bytes: reliable on the reliable channel, unreliable elsewhere.
_ENetPacket* MakePacket(uint8_t channel, const std::vector<uint8_t>& bytes);
// Queues a packet to a peer: reliable on the reliable channel, unreliable elsewhere.
void SendPacket(_ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& bytes);
// Sends one packet to many peers (ENet shares the packet).
void SendPacketToMany(const std::vector<_ENetPeer*>& peers, uint8_t channel, const std::vector<uint8_t>& bytes);

// Nothing is on its way over this link: no command waits to be sent or to be
// acknowledged. A link left alone only while quiet has nothing that can time
// out when it is serviced again, however long the pause.
bool PeerQuiet(const _ENetPeer* peer);
// Every link of the host is quiet.
bool HostQuiet(const _ENetHost* host);

// "a.b.c.d" of an ENet address (host byte order as ENet keeps it).
std::string AddressText(uint32_t host, uint16_t port);

}  // namespace netrelay
