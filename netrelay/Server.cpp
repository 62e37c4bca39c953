/*
 * Runs the server's network side: one worker per port, each with its own ENet host, connections
 * and rooms, and one directory that they share. A pass takes posted answers, services the host and
 * then does the timed work; a received packet goes through OnReceive and OnMessage, where budgets
 * and header are checked, to the handler picked by Handle. Replies go the other way through
 * SendToMany and Deliver, and wait in an outbox until SendTick unless the send tick is 0. A
 * worker's state is used under its mutex, and answers from other threads come in through Post
 * under a mutex of their own. Workers refer to the directory, so it is made before them and
 * destroyed after them.
 */
#include "netrelay/Server.h"

#include <enet/protocol.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/ClusterDirectory.h"
#include "netrelay/Enet.h"
#include "netrelay/PortRange.h"
#include "netrelay/ServerImpl.h"

namespace netrelay {

using engine::Cat;
using engine::Log;

namespace {
// Start-up gives up on an unreachable directory after this long.
constexpr int kDirectoryTimeoutMs = 2000;
// Handshakes are counted and given their short time this often.
constexpr uint64_t kHandshakeWatchMs = 100;
// The longest a worker of its own sleeps with nothing to do: the transport
// still resends and pings its peers on its own timers; without peers it has
// nothing to keep up.
constexpr int kLongestIdleWaitMs = 50;
constexpr int kLongestWaitWithoutPeersMs = 250;

// The worker whose host is being serviced in this thread (for the transport's
// datagram hook, which knows only the host).
thread_local Worker* tServicing = nullptr;

// Uses the steady clock, so a change of the system's wall clock cannot move deadlines or refill
// the token buckets.
uint64_t SteadyMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
}  // namespace

Server::Server() : impl_(std::make_unique<Impl>()) { impl_->clock = SteadyMs; }

// Stop returns at once when there are no workers, so this also holds for a server that was never
// started or is already stopped.
Server::~Server() { Stop(); }

// A running server is stopped first, so Start also serves as a restart. Options are checked before
// a socket is opened, and every failure leaves the server without workers, which is what running()
// reports.
bool Server::Start(const ServerOptions& options) {
  Stop();
  if (!EnsureEnet()) return false;
  Impl& s = *impl_;
  s.options = options;
  // ENet's peer ids have 12 bits, and 4095 (0xFFF) means "no peer yet", so one host holds at most
  // the peers 0..4094. The clamp comes before Check, so that the limits are compared with the
  // value really used: 5000 becomes 4095.
  if (s.options.limits.maxClients > 4095) s.options.limits.maxClients = 4095;
  if (std::string why = s.options.limits.Check(); !why.empty()) {
    Log::Error("NetRelay server: the limits do not work together: " + why);
    return false;
  }
  if (s.options.sendTickMs < 0 || s.options.sendTickMs > kMaxSendTickMs) {
    Log::Error(Cat("NetRelay server: a send tick of ", s.options.sendTickMs, " ms is outside 0..", kMaxSendTickMs,
                   " (one frame)"));
    return false;
  }
  if (s.options.workers < 1 || s.options.workers > kMaxWorkers) {
    Log::Error(Cat("NetRelay server: ", s.options.workers, " workers is outside 1..", kMaxWorkers));
    return false;
  }
  // Worker i listens on port + i: port 5000 with 4 workers needs 5000..5003, and 65534 with 3
  // workers would need 65536 and is refused. Port 0 passes, and then the system picks a port for
  // each worker.
  int lastPort = s.options.port + s.options.workers - 1;
  if (s.options.port < 0 || lastPort > 65535) {
    Log::Error(Cat("NetRelay server: port ", s.options.port, " is not a port number",
                   s.options.workers > 1 ? " with room for one port a worker after it" : ""));
    return false;
  }
  // Every worker's port, before any worker starts: a clear word for the whole range.
  if (s.options.port != 0) {
    if (std::string why = PortRangeProblem(s.options.host, s.options.port, s.options.workers); !why.empty()) {
      Log::Error("NetRelay server: cannot listen: " + why);
      return false;
    }
  }
  ClusterDirectory* cluster = nullptr;
  if (s.options.directory.empty()) {
    s.dir = std::make_unique<Directory>(s.options.workers);
  } else {
    std::string publicHost = s.options.publicHost;
    if (publicHost.empty()) publicHost = s.options.host == "0.0.0.0" ? "127.0.0.1" : s.options.host;
    // maxClients holds for each worker's host, so the node's capacity is the product: 4 workers of
    // 1000 clients give 4000.
    auto c = std::make_unique<ClusterDirectory>(s.options.workers, publicHost,
                                                s.options.workers * s.options.limits.maxClients);
    std::string why;
    if (!c->Connect(s.options.directory, kDirectoryTimeoutMs, why)) {
      Log::Error("NetRelay server: cannot reach the directory at " + s.options.directory + ": " + why);
      return false;
    }
    // Kept as a plain pointer because ownership moves to the base type below, while Join is needed
    // once the workers listen.
    cluster = c.get();
    s.dir = std::move(c);
  }
  for (int i = 0; i < s.options.workers; ++i) {
    auto w = std::make_unique<Worker>(s.options, *s.dir, i);
    w->clock = s.clock;
    w->roundTripSource = s.roundTripSource;
    // With port 0 the worker's copy stays 0 as well, and the port the system chose is read back
    // into boundPort.
    if (s.options.port != 0) w->options.port = s.options.port + i;
    bool ok = w->Start();
    // Ports are added in worker order, so workerPorts[i] belongs to worker i. The worker is stored
    // before its result is looked at: Stop does nothing on an empty list, so a first worker that
    // failed would otherwise leave the directory behind.
    s.dir->workerPorts.push_back(w->boundPort);
    s.workers.push_back(std::move(w));
    if (!ok) {
      Stop();
      return false;
    }
  }
  // The node joins the cluster only now, when every worker listens and workerPorts is complete, so
  // that no client is sent to a port that is not open yet.
  if (cluster) {
    cluster->Join();
    Log::Info("NetRelay server: node " + cluster->nodeId() + " of the cluster at " + s.options.directory);
  }
  Log::Info(Cat("NetRelay server: listening on ", s.options.host, ":", port(),
                s.options.workers > 1 ? Cat(" and ", s.options.workers - 1, " more ports after it (",
                                            s.options.workers, " workers)")
                                      : std::string(),
                " (region ", s.options.region, ", game version ", s.options.appVersion, ")"));
  // A single worker gets no thread: the caller drives it through Service. The flag is reset before
  // the first thread starts, since an earlier Stop leaves it true and the loops would end at once.
  if (s.options.workers > 1) {
    s.stopping = false;
    for (auto& w : s.workers) {
      s.threads.emplace_back([&s, w = w.get()] {
        while (!s.stopping.load()) w->Pass(w->IdleWaitMs());
      });
    }
  }
  return true;
}

bool Worker::Start() {
  ENetAddress address;
  if (enet_address_set_host(&address, options.host.c_str()) != 0) {
    Log::Error("NetRelay server: cannot resolve the address '" + options.host + "'");
    return false;
  }
  address.port = static_cast<enet_uint16>(options.port);
  // The two zeros leave the incoming and outgoing bandwidth unlimited for ENet; what a client may
  // send is held by the token buckets in its budget instead.
  host = enet_host_create(&address, static_cast<size_t>(limits().maxClients), kChannelCount, 0, 0);
  if (!host) {
    Log::Error(Cat("NetRelay server: cannot listen on ", options.host, ":", options.port));
    return false;
  }
  host->maximumPacketSize = WireLimits::kMaxMessage;
  // Half-open and connected peers of one address on this host; the node's
  // count of connections is kept on connect.
  host->duplicatePeers = static_cast<size_t>(limits().maxClientsPerAddress);
  host->intercept = &Worker::InterceptDatagram;
  ENetAddress bound;
  // Asks the socket for its real port, which matters when port 0 was requested; if that fails, the
  // requested number stands.
  boundPort = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : options.port;
  // Non-blocking, because HandleMail reads it on every pass, mostly with nothing pending. If it
  // cannot be made, wakeFd is negative and the worker still runs, but a posted answer then waits
  // until the current wait ends.
  wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::random_device rd;
  rng.seed((static_cast<uint64_t>(rd()) << 32) ^ rd());
  const ServerLimits& l = limits();
  // The burst is five seconds' worth of lines: at 10 lines a second, 50 may come at once.
  logLines = TokenBucket(l.refusalLinesPerSecond, l.refusalLinesPerSecond * 5.0, Now());
  return true;
}

// The order matters. The threads are joined first, so nothing services a host while it is torn
// down; a thread looks at the flag between passes, and its idle wait is at most 250 ms. The
// directory object itself goes last, because the workers hold a reference to it.
void Server::Stop() {
  Impl& s = *impl_;
  if (s.workers.empty()) return;
  s.stopping = true;
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  // The directory's thread first: its answers go to the workers.
  if (s.dir) s.dir->Close();
  for (auto& w : s.workers) w->Stop();
  s.workers.clear();
  s.dir.reset();
  Log::Info("NetRelay server: stopped");
}

// Connections are not taken through DropConn here: the rooms go down as a whole, so there are no
// departures to announce. Clearing host makes a second call do nothing, and Pass too.
void Worker::Stop() {
  if (!host) return;
  for (auto& [id, c] : conns) {
    DropOutbox(c);
    if (c.peer) enet_peer_disconnect_now(c.peer, kReasonShutdown);
  }
  waitingToSend.clear();
  enet_host_flush(host);
  enet_host_destroy(host);
  host = nullptr;
  conns.clear();
  rooms.clear();
  lobbyMembers.clear();
  expiring.clear();
}

bool Server::running() const { return !impl_->workers.empty(); }
int Server::port() const { return impl_->first() ? impl_->first()->boundPort : 0; }
const ServerOptions& Server::options() const { return impl_->options; }
std::vector<int> Server::workerPorts() const { return impl_->dir ? impl_->dir->workerPorts : std::vector<int>{}; }
// The workers keep copies of the clock, so both the server's and theirs are set. An empty function
// brings back the steady clock.
void Server::SetClock(std::function<uint64_t()> nowMs) {
  impl_->clock = nowMs ? std::move(nowMs) : SteadyMs;
  impl_->EachWorker([&](Worker& w) { w.clock = impl_->clock; });
}
void Server::SetRoundTripSource(std::function<int(const ServerClientInfo&)> source) {
  impl_->roundTripSource = std::move(source);
  impl_->EachWorker([&](Worker& w) { w.roundTripSource = impl_->roundTripSource; });
}

size_t Server::ClientCount() const {
  size_t n = 0;
  impl_->EachWorker([&](Worker& w) { n += w.conns.size(); });
  return n;
}
size_t Server::RoomCount() const { return impl_->dir ? impl_->dir->RoomCount() : 0; }
uint64_t Server::droppedMessages() const {
  uint64_t n = 0;
  impl_->EachWorker([&](Worker& w) { n += w.dropped; });
  return n;
}
uint64_t Server::relayedMessages() const {
  uint64_t n = 0;
  impl_->EachWorker([&](Worker& w) { n += w.relayed; });
  return n;
}
// Adds up ENet's own counters of UDP datagrams, which are 32 bits wide and start again at 0 after
// an overflow.
uint64_t Server::sentDatagrams() const {
  uint64_t n = 0;
  impl_->EachWorker([&](Worker& w) { n += w.host ? w.host->totalSentPackets : 0; });
  return n;
}
size_t Server::MemoryInUse() const { return impl_->dir ? impl_->dir->memory.load() : 0; }
std::vector<LobbyStatistics> Server::LobbyStats() const {
  return impl_->dir ? impl_->dir->Stats() : std::vector<LobbyStatistics>{};
}

std::vector<std::string> Server::RoomNames() const {
  std::vector<std::string> out;
  impl_->EachWorker([&](Worker& w) {
    for (auto& [name, r] : w.rooms) out.push_back(name);
  });
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<ServerClientInfo> Server::Clients() const {
  std::vector<ServerClientInfo> out;
  impl_->EachWorker([&](Worker& w) {
    for (auto& [id, c] : w.conns) out.push_back(w.InfoOf(c));
  });
  return out;
}

// With worker threads this only sleeps, so a caller's loop keeps its pace; otherwise the one
// worker's pass runs here, in the calling thread.
void Server::Service(int timeoutMs) {
  Impl& s = *impl_;
  if (s.workers.empty()) return;
  if (!s.threads.empty()) {
    // The workers run in their own threads.
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return;
  }
  s.first()->Pass(timeoutMs);
}

bool Server::Quiet() const {
  const Impl& s = *impl_;
  if (!s.threads.empty()) return false;
  for (const auto& w : s.workers) {
    std::lock_guard lock(w->mutex);
    if (w->host && !HostQuiet(w->host)) return false;
  }
  return true;
}

// One round of a worker. All waiting is done up front without the lock; after that nothing blocks
// on the network, and the lock is held to the end.
void Worker::Pass(int timeoutMs) {
  if (!host) return;
  int wait = timeoutMs < 0 ? 0 : timeoutMs;
  if (wait > 0) {
    // Wait outside the lock, so that queries from other threads are not held
    // up: for the network, or for an answer of the directory.
    pollfd fds[2] = {{host->socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // The result is not needed: data, a wake-up, a timeout and an interrupted call all lead to the
    // same pass, which copes with finding nothing. Without a wake descriptor only the socket is
    // watched.
    poll(fds, wakeFd >= 0 ? 2 : 1, wait);
  }
  std::lock_guard lock(mutex);
  HandleMail();
  // Set only around the service calls, in which ENet calls InterceptDatagram, and cleared right
  // after them.
  tServicing = this;
  ENetEvent e;
  while (enet_host_service(host, &e, 0) > 0) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT: OnConnect(e); break;
      case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(e); break;
      case ENET_EVENT_TYPE_RECEIVE:
        OnReceive(e);
        // ENet hands a received packet over to the caller, so it is freed here once OnReceive is
        // done with its bytes.
        enet_packet_destroy(e.packet);
        break;
      default: break;
    }
    SendTick(false);  // a busy pass still sends on time
  }
  tServicing = nullptr;
  // Answers that came in while the network was serviced are taken now instead of after the next
  // wait, so what they send can still leave in this pass.
  HandleMail();
  WatchHandshakes();
  DropUngreeted();
  Housekeeping();
  Broadcasts();
  SendTick(false);
  enet_host_flush(host);
}

Worker::~Worker() {
  if (wakeFd >= 0) close(wakeFd);
}

// May be called from any thread. The answer does not run here but in the worker's next HandleMail,
// under the worker's mutex, so it may touch the worker's state. It is queued before the wake-up is
// written, so the woken worker finds it.
void Worker::Post(std::function<void()> answer) {
  {
    std::lock_guard lock(mailMutex);
    mail.push_back(std::move(answer));
  }
  if (wakeFd >= 0) {
    uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {}  // a wake-up already pending is as good
  }
}

void Worker::HandleMail() {
  if (wakeFd >= 0) {
    // Before taking the mail: an answer posted after this wakes the next wait.
    uint64_t pending;
    if (read(wakeFd, &pending, sizeof pending) < 0) {}  // none pending
  }
  // The list is swapped out and the answers run without mailMutex: other threads can go on
  // posting, and an answer may itself call Post. What it posts waits for the next HandleMail.
  std::vector<std::function<void()>> answers;
  {
    std::lock_guard lock(mailMutex);
    answers.swap(mail);
  }
  for (auto& answer : answers) answer();
}

// Finds the nearest time at which something is due. At now = 1000 with peers the wait ends by
// 1050; a send due at 1016 shortens it to 16 ms.
int Worker::IdleWaitMs() {
  std::lock_guard lock(mutex);
  uint64_t now = Now();
  bool peers = host && (host->connectedPeers > 0 || handshakesUnderWay);
  uint64_t until = now + (peers ? kLongestIdleWaitMs : kLongestWaitWithoutPeersMs);
  if (!waitingToSend.empty()) until = std::min(until, nextSendAtMs);
  if (dir.statsVersion() != sentStatsVersion) until = std::min(until, nextListsAt);
  // Expiries and missing greetings are looked for at intervals, not timed exactly, so either may
  // be noticed up to about 100 ms late. This matters only without peers, as the wait is at most 50
  // ms with them.
  if (!expiring.empty() || !awaitingHello.empty()) until = std::min(until, now + kHandshakeWatchMs);
  // At least 1 ms, also for something overdue: with until = 990 and now = 1000 the result is 1.
  // Without the max the unsigned subtraction would wrap round.
  return static_cast<int>(std::max<uint64_t>(until, now + 1) - now);
}

// ---------------------------------------------------------------- the entry port

int Worker::InterceptDatagram(ENetHost* host, ENetEvent*) {
  // Returning 1 tells ENet that the datagram has been dealt with, so it is ignored without a
  // reply; 0 lets ENet process it as usual.
  Worker* w = tServicing;
  if (!w || w->host != host) return 0;
  return w->AdmitDatagram() ? 0 : 1;
}

bool Worker::AdmitDatagram() {
  if (host->receivedDataLength < sizeof(enet_uint16)) return true;  // the transport drops it
  // The first two bytes are the peer id in network order, with flags and session number in the top
  // four bits. The bytes 8F FF give 0x8FFF, and without those bits 0x0FFF = 4095, the id of a
  // sender that has no peer yet.
  enet_uint16 peerId = static_cast<enet_uint16>((host->receivedData[0] << 8) | host->receivedData[1]);
  peerId &= static_cast<enet_uint16>(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
  // Only a request for a new connection goes to no peer.
  if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return true;
  int& underWay = handshakes[host->receivedAddress.host];
  if (underWay >= limits().maxHandshakesPerAddress) {
    ++ignoredHandshakes;
    return false;
  }
  // Counted on arrival, before ENet has a peer for it, so that several requests within one pass
  // are held to the limit too. A resent request counts again until WatchHandshakes rebuilds the
  // numbers.
  ++underWay;
  handshakesUnderWay = true;
  return true;
}

// Rebuilds the counts from the peers whose handshake is really unfinished, which corrects the
// estimate AdmitDatagram keeps between two looks and forgets addresses that have none left.
void Worker::WatchHandshakes() {
  uint64_t now = Now();
  if (now < nextHandshakeWatchMs) return;
  nextHandshakeWatchMs = now + kHandshakeWatchMs;
  // Nothing to look for when no request came in since the last look found none.
  if (!handshakesUnderWay) return;
  handshakes.clear();
  handshakesUnderWay = false;
  // Given to each half-open peer once, as the comparison below skips those that have it. OnConnect
  // replaces it with the longer timeouts of an established connection.
  auto ms = static_cast<enet_uint32>(limits().handshakeTimeoutMs);
  for (ENetPeer* p = host->peers; p < host->peers + host->peerCount; ++p) {
    if (p->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) continue;
    ++handshakes[p->address.host];
    handshakesUnderWay = true;
    // Until it is acknowledged, its confirmation is resent for this long at most.
    if (p->timeoutMaximum != ms) enet_peer_timeout(p, 0, ms, ms);
  }
  if (ignoredHandshakes) {
    StrangerLine(Cat("NetRelay server: ignored ", static_cast<long long>(ignoredHandshakes),
                     " connection requests from addresses with ", limits().maxHandshakesPerAddress,
                     " handshakes under way"));
    // Starts again from 0 even when the line above was held back by the budget of stranger lines.
    ignoredHandshakes = 0;
  }
}

// The queue is in order of arrival and the timeout is the same for all, so the loop can stop at
// the first entry that is still young. With a timeout of 5000 ms, a connection made at 1000 is due
// at 6000.
void Worker::DropUngreeted() {
  uint64_t now = Now();
  auto timeout = static_cast<uint64_t>(limits().greetingTimeoutMs);
  while (!awaitingHello.empty() && now - awaitingHello.front().first >= timeout) {
    uint32_t id = awaitingHello.front().second;
    awaitingHello.pop_front();
    ServerConn* c = Conn(id);
    // Entries are not removed when a client greets or goes; they are skipped here when their time
    // comes.
    if (!c || c->hello || c->closing) continue;
    // The text and the peer are taken before DropConn, which erases the connection that c points
    // to.
    std::string from = c->peer ? AddressText(c->address, c->peer->address.port) : std::string("here");
    ENetPeer* peer = c->peer;
    DropConn(id);
    Turn(peer, Cat("NetRelay server: a connection from ", from, " did not greet within ", limits().greetingTimeoutMs,
                   " ms; disconnected"));
  }
}

// For a peer that has no connection record, or no longer has one. enet_peer_disconnect_now raises
// no disconnect event, so OnDisconnect will not clean up afterwards: a caller that had a record
// must drop it first.
void Worker::Turn(ENetPeer* peer, const std::string& line) {
  ++dropped;
  StrangerLine(line);
  if (!peer) return;
  peer->data = nullptr;
  enet_peer_disconnect_now(peer, kReasonNotHeld);
}

void Worker::StrangerLine(const std::string& line) {
  if (logLines.Take(1, Now())) Log::Warning(line);
}

// ---------------------------------------------------------------- transport

ServerConn* Worker::Conn(uint32_t id) {
  auto it = conns.find(id);
  return it == conns.end() ? nullptr : &it->second;
}

ServerClientInfo Worker::InfoOf(const ServerConn& c) const {
  return {c.id, c.nickname, c.room, c.actor, c.peer ? static_cast<int>(c.peer->roundTripTime) : 0, c.memory, index};
}

int Worker::RoundTripOf(const ServerConn& c) const {
  ServerClientInfo info = InfoOf(c);
  return roundTripSource ? roundTripSource(info) : info.roundTripMs;
}

void Worker::OnConnect(ENetEvent& e) {
  e.peer->data = nullptr;
  // Its handshake is done.
  if (auto it = handshakes.find(e.peer->address.host); it != handshakes.end() && it->second > 0) --it->second;
  if (e.data != kProtocolVersion) {
    // Strangers share the server's budget of refusal lines.
    StrangerLine(Cat("NetRelay server: refused a client of protocol version ", static_cast<int>(e.data), " from ",
                     AddressText(e.peer->address.host, e.peer->address.port)));
    enet_peer_disconnect(e.peer, kReasonProtocol);
    return;
  }
  const int share = limits().maxClientsPerAddress;
  // The count is in the directory, so the share holds across all workers of the node and not for
  // each port. A connection that gets past this line gives its place back in DropConn.
  if (!dir.addresses.TakeConnection(e.peer->address.host, share)) {
    Turn(e.peer, Cat("NetRelay server: refused a connection from ", AddressText(e.peer->address.host, e.peer->address.port),
                     ": its address holds ", share, " connections already"));
    return;
  }
  ServerConn& c = AddConn(e.peer);
  c.address = e.peer->address.host;
  // The peer carries the id, not a pointer: a late event for an erased connection then finds
  // nothing in Conn instead of reaching freed memory.
  e.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(c.id));
  enet_peer_timeout(e.peer, 0, 5000, 15000);
}

ServerConn& Worker::AddConn(ENetPeer* peer) {
  uint32_t id = nextConnId++;
  ServerConn& c = conns[id];
  c.id = id;
  c.peer = peer;
  const ServerLimits& l = limits();
  uint64_t now = Now();
  c.budget.messages = TokenBucket(l.messagesPerSecond, l.messageBurst, now);
  c.budget.bytes = TokenBucket(l.bytesPerSecond, l.byteBurst, now);
  c.budget.relay = TokenBucket(l.relayBytesPerSecond, l.relayByteBurst, now);
  // A strike is spent on each message over budget and comes back at a quarter of the message rate.
  // At 100 messages a second that is 25 strikes a second, so only a client that stays well over
  // its budget runs out and is disconnected.
  c.budget.strikes = TokenBucket(l.messagesPerSecond / 4.0, l.strikesToDisconnect, now);
  // The limit is per minute and the bucket's rate per second: 6 lines a minute become 0.1 a
  // second, with all 6 available at once.
  c.budget.logLines = TokenBucket(l.refusalLinesPerClientPerMinute / 60.0, l.refusalLinesPerClientPerMinute, now);
  awaitingHello.emplace_back(now, id);
  return c;
}

void Worker::OnDisconnect(ENetEvent& e) {
  uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.peer->data));
  e.peer->data = nullptr;
  DropConn(id);
}

// The one place where a single connection gives back what it holds: waiting packets, its place in
// a room, its lobby and its share of the address. An unknown id does nothing, so a second call
// does no harm.
void Worker::DropConn(uint32_t id) {
  ServerConn* c = Conn(id);
  if (!c) return;
  DropOutbox(*c);
  if (ServerRoom* room = RoomOf(*c)) {
    // A connection that goes without leaving keeps its place while the room's
    // player time to live lasts.
    RemovePlayer(*room, c->actor, room->options.playerTtlMs > 0);
  }
  SetLobbyMembership(*c, false);
  // Connections without a peer are local ones, which never took a place in the address count.
  if (c->peer) dir.addresses.ReleaseConnection(c->address);
  // Last, since c is invalid from here on. Its id may still be in waitingToSend or awaitingHello,
  // and both look it up again before use.
  conns.erase(id);
}

void Worker::Disconnect(ServerConn& c, uint32_t reason, Msg request, int code, const std::string& message) {
  // Once per connection: always logged.
  ++dropped;
  Log::Warning(Cat("NetRelay server: client ", static_cast<long long>(c.id), " (", c.nickname, "): ", message,
                   "; disconnected"));
  EndConnection(c, reason, request, code, message);
}

void Worker::EndConnection(ServerConn& c, uint32_t reason, Msg request, int code, const std::string& message) {
  SendRefused(c, request, code, message);
  // From here on OnMessage ignores what the client still sends. The record stays until ENet
  // reports the disconnect, so callers may go on using c after this returns.
  c.closing = true;
  // The notice goes out before the disconnect (ENet sends queued packets
  // first, and takes none once the peer is disconnecting).
  FlushOutbox(c);
  if (c.peer) enet_peer_disconnect_later(c.peer, reason);
}

// Counts and logs a dropped message but tells the client nothing; Refuse is the form that answers
// too.
void Worker::Refusal(ServerConn& c, const std::string& reason) {
  ++dropped;
  uint64_t now = Now();
  // The client's own token is asked for first, so a client that has used up its lines takes none
  // from the budget shared by all. If 7 refusals were held back, the client's next line ends with
  // "(and 7 more not logged)".
  if (!c.budget.logLines.Take(1, now) || !logLines.Take(1, now)) {
    ++c.budget.unlogged;
    ++unloggedOverall;
    return;
  }
  std::string line = Cat("NetRelay server: client ", static_cast<long long>(c.id), " (", c.nickname, "): ", reason);
  if (c.budget.unlogged) line += Cat(" (and ", static_cast<long long>(c.budget.unlogged), " more not logged)");
  c.budget.unlogged = 0;
  Log::Warning(line);
  // The last line this client may have for a while says so.
  if (c.budget.logLines.tokens(now) < 1) {
    Log::Warning(Cat("NetRelay server: client ", static_cast<long long>(c.id),
                     ": further refusals are counted, not logged, for a while"));
  }
}

void Worker::Refuse(ServerConn& c, Msg request, int code, const std::string& message) {
  Refusal(c, Cat(MsgName(static_cast<uint8_t>(request)), " refused: ", message));
  SendRefused(c, request, code, message);
}

void Worker::SendRefused(ServerConn& c, Msg request, int code, const std::string& message) {
  MessageWriter m(Msg::Refused);
  m.U8(static_cast<uint8_t>(request));
  m.I32(code);
  m.Str(message);
  Send(c, m);
}

bool Worker::Admit(ServerConn& c, size_t bytes) {
  uint64_t now = Now();
  ClientBudget& b = c.budget;
  // Both budgets are asked, so a big message does not pass on a message token alone.
  bool message = b.messages.Take(1, now);
  bool size = b.bytes.Take(static_cast<double>(bytes), now);
  if (message && size) return true;
  // A message over budget is dropped and costs a strike; only when no strike is left does the
  // client go. The notice names Hello because the message's type has not been read at this point.
  if (!b.strikes.Take(1, now)) {
    Disconnect(c, kReasonOverBudget, Msg::Hello, ErrorCode::InvalidOperation,
               "far more traffic than a client may send");
    return false;
  }
  Refusal(c, message ? Cat("a message of ", static_cast<long long>(bytes), " bytes is over its byte budget")
                     : std::string("a message is over its message budget"));
  return false;
}

// A message that is too big as relayed is answered with a refusal, since it can never pass. One
// that is only over budget is dropped with a log line.
bool Worker::AdmitRelay(ServerConn& c, Msg request, const std::string& what, size_t bytes, size_t receivers) {
  if (bytes > WireLimits::kMaxMessage) {
    // The relayed form carries the sender and may outgrow what the sender's could hold.
    Refuse(c, request, ErrorCode::LimitReached,
           Cat(what, " would take ", static_cast<long long>(bytes), " bytes as relayed, more than the ",
               static_cast<long long>(WireLimits::kMaxMessage), " a message may hold"));
    return false;
  }
  // The cost is what the server has to send: 200 bytes to 9 players take 1800 from the sender's
  // relay budget.
  if (c.budget.relay.Take(static_cast<double>(bytes * receivers), Now())) return true;
  Refusal(c, Cat(what, " of ", static_cast<long long>(bytes), " bytes to ", static_cast<long long>(receivers),
                 " players is over its relay budget"));
  return false;
}

// ---------------------------------------------------------------- sending

void Worker::Send(ServerConn& c, MessageWriter& m, uint8_t channel) { SendBytes(c, channel, m.Finish()); }

void Worker::SendBytes(ServerConn& c, uint8_t channel, const std::vector<uint8_t>& bytes) {
  SendToMany({&c}, channel, bytes);
}

void Worker::Answer(ServerConn& c, const std::vector<uint8_t>& bytes) {
  SendBytes(c, kChannelReliable, bytes);
  // The answer's size is charged to the budget for the client's own bytes, so requests with large
  // answers use it up faster and later messages meet this in Admit.
  c.budget.bytes.Spend(static_cast<double>(bytes.size()), Now());
}

// All receivers share one packet, kept alive by its reference count. With three outboxes it stands
// at 1 + 3 = 4, and at 3 once the hold is released; each flush then gives up one more, and whoever
// brings it to 0 frees it.
void Worker::SendToMany(const std::vector<ServerConn*>& to, uint8_t channel, const std::vector<uint8_t>& bytes) {
  if (to.empty()) return;
  ENetPacket* p = MakePacket(channel, bytes);
  if (!p) return;
  // Held while it is handed out: a receiver that is disconnected on the way
  // drops what waits for it, and this packet could be the last of that.
  ++p->referenceCount;
  for (ServerConn* c : to) {
    if (c && c->Reachable()) Deliver(*c, channel, p);
  }
  if (--p->referenceCount == 0) enet_packet_destroy(p);
}

void Worker::Deliver(ServerConn& c, uint8_t channel, ENetPacket* packet) {
  if (options.sendTickMs == 0) {
    Hand(c, channel, packet);
    return;
  }
  // The first packet into an empty outbox lists the connection for the next SendTick. After an
  // early FlushOutbox an id can be listed twice, and its second flush finds nothing to send.
  if (c.outbox.empty()) waitingToSend.push_back(c.id);
  ++packet->referenceCount;
  c.outbox.emplace_back(channel, packet);
}

void Worker::FlushOutbox(ServerConn& c) {
  // Moved out before the loop because Hand may find the client too slow and call DropOutbox, which
  // would clear the list being walked. The remaining packets are then turned down by ENet and
  // released here.
  auto outbox = std::move(c.outbox);
  c.outbox.clear();
  for (auto& [channel, packet] : outbox) {
    Hand(c, channel, packet);  // the transport takes its own reference
    if (--packet->referenceCount == 0) enet_packet_destroy(packet);
  }
}

namespace {
// Bytes of messages that wait in the transport for a peer: queued, and sent
// but not yet acknowledged.
size_t WaitingFor(ENetPeer* peer) {
  size_t n = 0;
  for (ENetList* list : {&peer->outgoingCommands, &peer->sentReliableCommands}) {
    for (ENetListIterator i = enet_list_begin(list); i != enet_list_end(list); i = enet_list_next(i)) {
      auto* command = reinterpret_cast<ENetOutgoingCommand*>(i);
      // Commands without a packet, such as pings, carry no message bytes. A large message is split
      // into fragments that are counted singly, so its acknowledged parts no longer count.
      if (command->packet) n += command->fragmentLength;
    }
  }
  return n;
}
}  // namespace

void Worker::Hand(ServerConn& c, uint8_t channel, ENetPacket* packet) {
  if (!c.peer) return;
  // On failure ENet has taken no reference, so the caller's own count still decides when the
  // packet is freed.
  if (enet_peer_send(c.peer, channel, packet) != 0) return;
  const auto limit = static_cast<size_t>(limits().maxWaitingBytes);
  c.handedSinceCheck += packet->dataLength;
  // Counted once a quarter of the limit has gone in since: so a client is
  // never more than that past it, at a cost that does not grow with the rate.
  if (c.handedSinceCheck < limit / 4) return;
  c.handedSinceCheck = 0;
  size_t waiting = WaitingFor(c.peer);
  if (waiting <= limit) return;
  ++dropped;
  Log::Warning(Cat("NetRelay server: client ", static_cast<long long>(c.id), " (", c.nickname, "): ",
                   static_cast<long long>(waiting), " bytes wait for it, more than the ", static_cast<long long>(limit),
                   " that may; it reads too slowly and is disconnected"));
  // Marked, not erased: SendToMany and FlushOutbox may be working with this connection further up
  // the call. DropConn removes it when the disconnect event arrives.
  c.closing = true;
  DropOutbox(c);
  // What waits for it is dropped at once; the reason goes with the disconnect.
  enet_peer_disconnect(c.peer, kReasonTooFarBehind);
}

void Worker::DropOutbox(ServerConn& c) {
  for (auto& [channel, packet] : c.outbox) {
    if (--packet->referenceCount == 0) enet_packet_destroy(packet);
  }
  c.outbox.clear();
}

// Sends the outboxes when the tick is due, or at once with force. With a tick of 16 ms and a flush
// at 1000, a packet queued at 1005 waits until 1016, while one queued at 1030 goes with the next
// call.
void Worker::SendTick(bool force) {
  if (waitingToSend.empty()) return;
  uint64_t now = Now();
  if (!force && now < nextSendAtMs) return;
  nextSendAtMs = now + static_cast<uint64_t>(options.sendTickMs);
  // Hand can end a connection here but adds nothing to waitingToSend, so the list does not change
  // while it is walked. Keep it so when changing the send path.
  for (uint32_t id : waitingToSend) {
    if (ServerConn* c = Conn(id)) FlushOutbox(*c);
  }
  waitingToSend.clear();
  if (host) enet_host_flush(host);  // now, not when ENet's own queue next runs dry
}

void Worker::OnReceive(ENetEvent& e) {
  uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.peer->data));
  if (ServerConn* c = Conn(id)) OnMessage(*c, e.packet->data, e.packet->dataLength);
}

// The budget comes before the parsing, so malformed messages cost the client as much as good ones.
// Apart from Hello, nothing reaches a handler before the greeting.
void Worker::OnMessage(ServerConn& c, const uint8_t* data, size_t size) {
  if (c.closing || !Admit(c, size)) return;
  ParsedMessage msg;
  std::string error;
  if (!ParseHeader(data, size, msg, error)) {
    Refusal(c, "dropped a message: " + error);
    return;
  }
  if (!IsClientMessage(msg.type)) {
    Refusal(c, Cat("dropped a message: type ", static_cast<int>(msg.type), " (", MsgName(msg.type),
                   ") is not one a client may send"));
    return;
  }
  if (!c.hello && msg.type != static_cast<uint8_t>(Msg::Hello)) {
    Refusal(c, Cat("dropped a message: ", MsgName(msg.type), " before the greeting"));
    return;
  }
  Reader r(msg.body, msg.bodySize);
  // False means that the message was not handled, and it is counted and logged here. A handler
  // that has already refused by itself returns true, or the refusal would count twice.
  if (!Handle(c, msg.type, r)) {
    Refusal(c, Cat("dropped a message: ", MsgName(msg.type), ": ",
                   r.error().empty() ? std::string("refused") : r.error()));
  }
}

uint32_t Server::AddLocalClientForTesting() {
  Worker& w = *impl_->first();
  std::lock_guard lock(w.mutex);
  ServerConn& c = w.AddConn(nullptr);
  c.local = true;
  return c.id;
}

// Feeds a message in without the network, then runs the timed steps in the order Pass has them, so
// that timeouts, lists and outboxes behave the same.
void Server::HandleMessageForTesting(uint32_t client, const uint8_t* data, size_t size) {
  Worker& w = *impl_->first();
  std::lock_guard lock(w.mutex);
  if (ServerConn* c = w.Conn(client)) w.OnMessage(*c, data, size);
  w.DropUngreeted();
  w.Housekeeping();
  w.Broadcasts();
  w.SendTick(false);
}

void Server::DropClientForTesting(uint32_t client) {
  Worker& w = *impl_->first();
  std::lock_guard lock(w.mutex);
  w.DropConn(client);
}

bool Worker::Handle(ServerConn& c, uint8_t type, Reader& r) {
  switch (static_cast<Msg>(type)) {
    case Msg::Hello: return OnHello(c, r);
    case Msg::JoinLobby: return OnJoinLobby(c, r);
    case Msg::LeaveLobby: return OnLeaveLobby(c, r);
    case Msg::JoinRandom: return OnJoinRandom(c, r);
    case Msg::JoinRoom: return OnJoinRoom(c, r);
    case Msg::CreateRoom: return OnCreateRoom(c, r);
    case Msg::Rejoin: return OnRejoin(c, r);
    case Msg::LeaveRoom: return OnLeaveRoom(c, r);
    case Msg::SetNickname: return OnSetNickname(c, r);
    case Msg::SetMaster: return OnSetMaster(c, r);
    case Msg::SetRoomProperties: return OnSetRoomProperties(c, r);
    case Msg::SetRoomFlags: return OnSetRoomFlags(c, r);
    case Msg::RequestViewIds: return OnRequestViewIds(c, r);
    case Msg::Instantiate: return OnInstantiate(c, r);
    case Msg::Destroy: return OnDestroy(c, r);
    case Msg::TransferOwnership: return OnTransferOwnership(c, r);
    case Msg::Rpc: return OnRpc(c, r);
    case Msg::Serialize: return OnSerialize(c, r);
    case Msg::Voice: return OnVoice(c, r);
    case Msg::SetLevel: return OnSetLevel(c, r);
    case Msg::Ping: return OnPing(c, r);
    default: return r.Fail("unknown message type");
  }
}

bool Worker::OnHello(ServerConn& c, Reader& r) {
  std::string appVersion, nickname, userId;
  bool wantStats;
  // The whole body is read into locals first, so a greeting that is cut short or malformed leaves
  // the connection unchanged.
  if (!(r.Str(appVersion, WireLimits::kMaxName) && ReadName(r, nickname, "nickname", true) &&
        r.Str(userId, WireLimits::kMaxUserId) && r.Bool(wantStats) && r.End()))
    return false;
  if (c.hello) return r.Fail("second greeting");
  // Set before the version is compared, so that the refusal's log line already carries the
  // nickname.
  c.nickname = nickname;
  if (appVersion != options.appVersion) {
    // A game of another version may come back again and again: its line is a
    // refusal like any other, held to the rate of refusal lines.
    std::string why = "this server plays version " + options.appVersion + " of the game, the client is version " +
                      appVersion;
    Refusal(c, why + "; disconnected");
    EndConnection(c, kReasonAppVersion, Msg::Hello, ErrorCode::AppVersionMismatch, why);
    return true;
  }
  c.hello = true;
  c.appVersion = appVersion;
  // A client without a user id gets one from its connection id, such as "user-17" for connection
  // 17, and learns it from the Welcome.
  c.userId = userId.empty() ? Cat("user-", static_cast<long long>(c.id)) : userId;
  c.wantStats = wantStats;
  MessageWriter m(Msg::Welcome);
  m.Str(c.userId);
  m.Str(options.region);
  m.U16(1);
  m.Str(options.region);
  Send(c, m);
  if (c.wantStats) SendStats(c);
  return true;
}

bool Worker::OnPing(ServerConn& c, Reader& r) {
  uint32_t t;
  if (!(r.U32(t) && r.End())) return false;
  MessageWriter m(Msg::Pong);
  // The client's value goes back unchanged, so the client can compare it with its own clock and
  // the two clocks need not agree.
  m.U32(t);
  m.I32(RoundTripOf(c));
  Send(c, m);
  return true;
}

}  // namespace netrelay
