// netrelay-server: the multiplayer service's relay server as a process.
//
//   netrelay-server [--host ADDRESS] [--port N] [--max-clients N]
//                   [--max-players-per-room N] [--region NAME] [--stats-seconds N]
//
// Runs until SIGINT or SIGTERM; log lines go to standard output.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Text.h"
#include "netrelay/Server.h"

namespace {

// A signal handler may portably write little else than a volatile sig_atomic_t, so OnSignal just
// raises this flag and the loop in main does the actual stopping.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Accepts decimal numbers from 0 to 1000000000, which fit an int, so the cast loses nothing. The
// end pointer must reach the terminator: "12x" stops at the x and fails, and "-1" fails the range
// test. On failure out keeps its old value.
bool ParseInt(const char* text, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!end || *end || v < 0 || v > 1000000000) return false;
  out = static_cast<int>(v);
  return true;
}

void Usage() {
  std::cout << "usage: netrelay-server [--host ADDRESS] [--port N] [--max-clients N]\n"
               "                       [--max-players-per-room N] [--region NAME] [--stats-seconds N]\n"
               "  --host ADDRESS           address to listen on (default 0.0.0.0)\n"
               "  --port N                 UDP port (default 5056; 0 picks a free one)\n"
               "  --max-clients N          connections at once (default 1024)\n"
               "  --max-players-per-room N cap of every room (default 256)\n"
               "  --region NAME            the region the server reports (default local)\n"
               "  --stats-seconds N        log client, room and lobby counts every N seconds (0: never)\n";
}

}  // namespace

int main(int argc, char** argv) {
  engine::Log::AddSink(std::make_shared<engine::StdoutLogSink>());
  netrelay::ServerOptions options;
  int statsSeconds = 60;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option by advancing the loop's own i, captured by reference, so
    // the loop does not read the value as another option. With nothing left it ends the process
    // with status 2.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::cerr << a << " needs " << what << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    bool ok = true;
    if (a == "--host") {
      options.host = value("an address");
    } else if (a == "--port") {
      // ParseInt runs first, so the upper limit is tested against the number just stored. 0
      // passes.
      ok = ParseInt(value("a number"), options.port) && options.port <= 65535;
    } else if (a == "--max-clients") {
      ok = ParseInt(value("a number"), options.maxClients) && options.maxClients >= 1;
    } else if (a == "--max-players-per-room") {
      ok = ParseInt(value("a number"), options.maxPlayersPerRoom) && options.maxPlayersPerRoom >= 1;
    } else if (a == "--region") {
      options.region = value("a name");
    } else if (a == "--stats-seconds") {
      // No lower limit beyond ParseInt's own: 0 is valid and turns the statistics off.
      ok = ParseInt(value("a number"), statsSeconds);
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::cerr << "unknown option " << a << "\n";
      Usage();
      return 2;
    }
    if (!ok) {
      std::cerr << "bad value for " << a << "\n";
      return 2;
    }
  }

  netrelay::Server server;
  // Exit status 1 means the server did not start, 2 a bad command line, 0 a normal stop or the
  // help text.
  if (!server.Start(options)) return 1;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  auto nextStats = std::chrono::steady_clock::now() + std::chrono::seconds(statsSeconds);
  // The flag is looked at between Service calls, so a signal takes effect once the current call
  // has returned and Stop still runs.
  while (!gStop) {
    server.Service(10);
    if (statsSeconds > 0 && std::chrono::steady_clock::now() >= nextStats) {
      // Counts on from the previous deadline, not from now, so small delays do not add up: with
      // 60, a line logged at 60.01 s is still followed by one due at 120 s.
      nextStats += std::chrono::seconds(statsSeconds);
      engine::Log::Info(engine::Cat("NetRelay server: ", static_cast<int>(server.ClientCount()), " clients, ",
                                    static_cast<int>(server.RoomCount()), " rooms, ",
                                    static_cast<long long>(server.relayedMessages()), " messages relayed, ",
                                    static_cast<long long>(server.droppedMessages()), " dropped"));
    }
  }
  server.Stop();
  return 0;
}
