/*
 * Starts ENet once per process, turns finished message bytes into packets and queues them on
 * peers, and tells when a link or a whole host has nothing in flight. Both send functions build
 * their packet through MakePacket and destroy it themselves when ENet has not taken it over.
 */
#include "netrelay/Enet.h"

#include <enet/enet.h>

#include <cstdlib>
#include <mutex>

#include "engine/Log.h"
#include "netrelay/Protocol.h"

namespace netrelay {

bool EnsureEnet() {
  static std::once_flag once;
  static bool ok = false;
  // Threads that arrive during the first call wait here, so ok is settled before it is read. A
  // failed start is remembered, not retried.
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) {
      std::atexit(enet_deinitialize);
    } else {
      engine::Log::Error("NetRelay: the network library failed to start");
    }
  });
  return ok;
}

ENetPacket* MakePacket(uint8_t channel, const std::vector<uint8_t>& bytes) {
  enet_uint32 flags = channel == kChannelReliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  return enet_packet_create(bytes.data(), bytes.size(), flags);
}

bool PeerQuiet(const ENetPeer* peer) {
  return enet_list_empty(&peer->sentReliableCommands) && enet_list_empty(&peer->outgoingCommands) &&
         enet_list_empty(&peer->sentUnreliableCommands);
}

bool HostQuiet(const ENetHost* host) {
  for (size_t i = 0; i < host->peerCount; ++i) {
    const ENetPeer& p = host->peers[i];
    // Unused slots count as quiet, but a peer still connecting or disconnecting makes the host
    // busy.
    if (p.state != ENET_PEER_STATE_DISCONNECTED && (p.state != ENET_PEER_STATE_CONNECTED || !PeerQuiet(&p))) return false;
  }
  return true;
}

void SendPacket(ENetPeer* peer, uint8_t channel, const std::vector<uint8_t>& bytes) {
  if (!peer) return;
  ENetPacket* p = MakePacket(channel, bytes);
  if (!p) return;
  // ENet owns the packet only once it is queued; after a failure it is still ours to free.
  if (enet_peer_send(peer, channel, p) != 0) enet_packet_destroy(p);
}

void SendPacketToMany(const std::vector<ENetPeer*>& peers, uint8_t channel, const std::vector<uint8_t>& bytes) {
  if (peers.empty()) return;
  ENetPacket* p = MakePacket(channel, bytes);
  if (!p) return;
  for (ENetPeer* peer : peers) {
    if (peer) enet_peer_send(peer, channel, p);
  }
  // Each queued send raises the reference count, so zero means that no peer took the packet.
  if (p->referenceCount == 0) enet_packet_destroy(p);
}

std::string AddressText(uint32_t host, uint16_t port) {
  ENetAddress a;
  a.host = host;
  a.port = port;
  char buf[64];
  if (enet_address_get_host_ip(&a, buf, sizeof buf) != 0) return "?:" + std::to_string(port);
  return std::string(buf) + ":" + std::to_string(port);
}

}  // namespace netrelay
