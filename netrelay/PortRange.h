#pragma once
// The ports a relay node's workers listen on: the first worker on the node's
// port, each next one on the port after, so a node of N workers takes the
// range port..port+N-1. When part of that range lies among the system's
// ephemeral ports, any client socket of the machine may hold one of them, and
// the node cannot start.

#include <optional>
#include <string>
#include <utility>

namespace netrelay {

// The system's ephemeral port range (from which client sockets take their
// ports), when the system tells it.
std::optional<std::pair<int, int>> EphemeralPortRange();

// Why the workers' ports first..first+count-1 on host cannot all be bound now:
// the ports in use, the range, and whether it meets the ephemeral ports.
// Empty when every one of them is free.
std::string PortRangeProblem(const std::string& host, int first, int count);

}  // namespace netrelay
