/*
 * Explains why a node's workers cannot all listen on their consecutive ports. PortRangeProblem
 * tries to bind a UDP socket on each port in turn, collects those that fail and builds one message
 * from them, adding a hint when the range overlaps the system's ephemeral ports. The answer holds
 * only for the moment of the test, since the probe sockets are closed again.
 */
#include "netrelay/PortRange.h"

#include <enet/enet.h>

#include <fstream>
#include <vector>

#include "engine/Text.h"

namespace netrelay {

using engine::Cat;

std::optional<std::pair<int, int>> EphemeralPortRange() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0, high = 0;
  // Where this Linux file is absent the read fails and the range is simply unknown.
  if (!(in >> low >> high) || low <= 0 || high < low) return std::nullopt;
  return std::make_pair(low, high);
}

namespace {
// A UDP socket on the address and port can be bound now (and is let go at once).
bool CanBind(const ENetAddress& address) {
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) return true;  // no socket to try with: the start itself will tell
  bool ok = enet_socket_bind(s, &address) == 0;
  enet_socket_destroy(s);
  return ok;
}
}  // namespace

std::string PortRangeProblem(const std::string& host, int first, int count) {
  ENetAddress address;
  // An empty range or a host that does not resolve also gives the empty answer, as no port was
  // tried.
  if (count < 1 || enet_address_set_host(&address, host.c_str()) != 0) return "";
  int last = first + count - 1;
  std::vector<int> busy;
  for (int port = first; port <= last; ++port) {
    address.port = static_cast<enet_uint16>(port);
    if (!CanBind(address)) busy.push_back(port);
  }
  if (busy.empty()) return "";
  std::string ports;
  for (int port : busy) ports += (ports.empty() ? "" : ", ") + std::to_string(port);
  std::string why = Cat(busy.size() == 1 ? "port " : "ports ", ports, busy.size() == 1 ? " is" : " are",
                        " in use on ", host, "; the ", count, count == 1 ? " worker listens" : " workers listen",
                        " on ", first, count == 1 ? std::string() : Cat("..", last),
                        count == 1 ? "" : " (--port and the ports after it)");
  // Two inclusive ranges meet when each starts no later than the other ends: 32760..32769 meets
  // 32768..60999, while 32760..32767 does not.
  if (auto ephemeral = EphemeralPortRange(); ephemeral && first <= ephemeral->second && last >= ephemeral->first) {
    why += Cat(", which meets the system's ephemeral ports ", ephemeral->first, "..", ephemeral->second,
               ", where any client socket may take one");
  }
  return why + Cat(": choose a --port whose ", count == 1 ? "port is" : "whole range is", " free");
}

}  // namespace netrelay
