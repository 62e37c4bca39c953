// netrelay-server: the multiplayer service's relay server as a process.
//
//   netrelay-server [--host ADDRESS] [--port N] [--region NAME] [--app-version V]
//                   [--workers N] [--send-tick-ms N] [--directory HOST:PORT]
//                   [--public-host ADDRESS] [--stats-seconds N] [limits...]
//
// Every limit of the server is an option (--help lists them with their
// defaults). Runs until SIGINT or SIGTERM; log lines go to standard output.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <algorithm>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/PortRange.h"
#include "netrelay/Server.h"

namespace {

// A short wait buys fewer, fuller datagrams (see the relay benchmark).
constexpr int kDefaultSendTickMs = 2;

int DefaultWorkers() {
  // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that one
  // worker.
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, netrelay::kMaxWorkers);
}

// A signal handler may portably write little more than a volatile sig_atomic_t, so it only raises
// this flag and the loop in main does the shutdown.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Accepts a whole decimal number in 0..max and leaves out untouched otherwise. An empty string
// fails on end == text, and "12x" on the 'x' left over. A number too large for long long comes
// back from strtoll as the largest one, which is above every max passed here, so errno need not be
// looked at.
bool ParseNumber(const char* text, long long max, long long& out) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (!end || *end || end == text || v < 0 || v > max) return false;
  out = v;
  return true;
}

void Usage() {
  // Most defaults are read from a fresh ServerOptions, so the help follows the struct. Workers and
  // send tick are printed from this file's own values, because main sets those over the struct's.
  const netrelay::ServerOptions defaults;
  auto ephemeral = netrelay::EphemeralPortRange();
  std::cout << "usage: netrelay-server [options]\n"
               "  --host ADDRESS               address to listen on (default " << defaults.host << ")\n"
               "  --port N                     UDP port of the first worker (default " << defaults.port
            << "; 0 picks free ones); the workers take N..N+workers-1: keep that whole range free and out of"
               " the system's ephemeral ports"
            << (ephemeral ? " (" + std::to_string(ephemeral->first) + ".." + std::to_string(ephemeral->second) + " here)"
                          : std::string())
            << ", where any client socket may take one\n"
               "  --region NAME                the region the server reports (default " << defaults.region << ")\n"
               "  --app-version V              the game version it plays; others are refused (default "
            << defaults.appVersion << ")\n"
               "  --workers N                  worker threads, one a port from --port on; a room lives on one"
               " (1.." << netrelay::kMaxWorkers << "; default: the cores, " << DefaultWorkers() << ")\n"
               "  --send-tick-ms N             what goes to one client leaves together, at most every N ms"
               " (0..16; 0: at once; default " << kDefaultSendTickMs << ")\n"
               "  --directory HOST:PORT        a cluster: the Redis server whose directory the nodes share"
               " (default: none, this node alone)\n"
               "  --public-host ADDRESS        the address clients of other nodes are sent to (default: --host,"
               " or 127.0.0.1 for 0.0.0.0)\n"
               "  --stats-seconds N            log client, room and memory counts every N seconds (0: never;"
               " default 60)\n"
               "limits (a refusal is one log line, rate-limited):\n";
  for (const netrelay::LimitOption& o : netrelay::LimitOptions()) {
    std::string flag = std::string(o.flag) + " N";
    // Pads to 29 columns to line up with the options written out above. A flag of 29 characters or
    // more still gets one space before its help text.
    flag.resize(std::max<size_t>(flag.size() + 1, 29), ' ');
    std::cout << "  " << flag << o.help << " (default " << o.Get(defaults.limits) << ")\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::AddSink(std::make_shared<engine::StdoutLogSink>());
  netrelay::ServerOptions options;
  // Set before the arguments are read, so that --send-tick-ms and --workers can override them.
  options.sendTickMs = kDefaultSendTickMs;
  options.workers = DefaultWorkers();
  long long statsSeconds = 60;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    // Every option but help takes a value, so a last argument standing alone is an error: "--port"
    // is told it needs a value, "foo" that it is unknown.
    if (i + 1 >= argc) {
      std::cerr << (a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown option " + a) << "\n";
      return 2;
    }
    // Takes the next argument whatever it looks like, even one starting with "--", and moves i
    // past it.
    const char* value = argv[++i];
    long long n = 0;
    bool ok = true;
    if (a == "--host") {
      options.host = value;
    } else if (a == "--port") {
      ok = ParseNumber(value, 65535, n);
      // After a failed parse n is still 0 and is stored here, but the check of ok below exits
      // before the options are used.
      options.port = static_cast<int>(n);
    } else if (a == "--region") {
      options.region = value;
    } else if (a == "--app-version") {
      options.appVersion = value;
    } else if (a == "--workers") {
      // ParseNumber lets 0 through, so the lower bound of one worker is checked here.
      ok = ParseNumber(value, netrelay::kMaxWorkers, n) && n >= 1;
      options.workers = static_cast<int>(n);
    } else if (a == "--send-tick-ms") {
      ok = ParseNumber(value, netrelay::kMaxSendTickMs, n);
      options.sendTickMs = static_cast<int>(n);
    } else if (a == "--directory") {
      options.directory = value;
    } else if (a == "--public-host") {
      options.publicHost = value;
    } else if (a == "--stats-seconds") {
      // Parsed straight into statsSeconds, where 0 is allowed and turns the periodic line off.
      ok = ParseNumber(value, 86400, statsSeconds);
    } else {
      const netrelay::LimitOption* limit = nullptr;
      for (const auto& o : netrelay::LimitOptions()) {
        if (a == o.flag) limit = &o;
      }
      if (!limit) {
        std::cerr << "unknown option " << a << "\n";
        Usage();
        return 2;
      }
      // Fields held as int stop at 1000000000, which fits in 32 bits; the others may go up to
      // 2^40. Zero is refused for every limit, so none can be switched off that way.
      ok = ParseNumber(value, limit->intField ? 1000000000LL : (1LL << 40), n) && n >= 1;
      if (ok) limit->Set(options.limits, n);
    }
    if (!ok) {
      std::cerr << "bad value for " << a << "\n";
      return 2;
    }
  }

  netrelay::Server server;
  // Status 1 means the server did not start, while 2 is kept for a bad command line.
  if (!server.Start(options)) return 1;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // The steady clock keeps the interval even when the system's time of day is changed.
  auto nextStats = std::chrono::steady_clock::now() + std::chrono::seconds(statsSeconds);
  // The flag is read between Service calls, so a signal takes effect once the current call has
  // returned.
  while (!gStop) {
    server.Service(10);
    if (statsSeconds > 0 && std::chrono::steady_clock::now() >= nextStats) {
      // Counts from the time that was due, not from now, so small delays do not add up: with 60 s,
      // a line due at 60 and written at 60.01 is followed by one due at 120. After a long stall
      // the overdue lines come one per pass until it has caught up.
      nextStats += std::chrono::seconds(statsSeconds);
      engine::Log::Info(engine::Cat("NetRelay server: ", static_cast<int>(server.ClientCount()), " clients, ",
                                    static_cast<int>(server.RoomCount()), " rooms, ",
                                    static_cast<long long>(server.MemoryInUse() / 1024), " KiB kept for rooms, ",
                                    static_cast<long long>(server.relayedMessages()), " messages relayed, ",
                                    static_cast<long long>(server.droppedMessages()), " refused"));
    }
  }
  // Reached only through SIGINT or SIGTERM, so a requested stop ends with status 0.
  server.Stop();
  return 0;
}
