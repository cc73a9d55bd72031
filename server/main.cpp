// vzserver: the puzzle server as a program. Prints "vzserver: listening on ADDR:PORT" as its
// first line once the port is taken, serves until SIGINT or SIGTERM, then exits 0. Exit 2 for
// a bad command line or a bad puzzle source, 1 when the address cannot be taken.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>

#include "server/vz_server.h"

namespace {

// Set by the stop signals when one reaches a thread that does not block them (a sanitizer's
// own thread, started before main, does not); the wait below looks at it on every step.
volatile sig_atomic_t g_stopSignal = 0;
void onStopSignal(int) { g_stopSignal = 1; }

}  // namespace

int main(int argc, char** argv) {
  VZServerOptions options;
  std::string err;
  if (VZParseServerOptions(argc - 1, argv + 1, &options, &err) < 0) {
    std::fprintf(stderr, "vzserver: %s\n%s\n", err.c_str(), VZ_SERVER_USAGE);
    return 2;
  }
  if (options.help) {
    std::printf("%s\n", VZ_SERVER_USAGE);
    return 0;
  }
  VZPuzzlePool pool;
  if (VZPuzzlePool::load(options.puzzles, &pool, &err) < 0) {
    std::fprintf(stderr, "vzserver: %s\n", err.c_str());
    return 2;
  }

  // The stop signals go to the wait below, never to a thread of the server: block them before
  // any thread starts, so every thread of the server inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  struct sigaction stopAction {};
  stopAction.sa_handler = onStopSignal;
  sigemptyset(&stopAction.sa_mask);
  sigaction(SIGINT, &stopAction, nullptr);
  sigaction(SIGTERM, &stopAction, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up is a failed write, not the end

  VZServerConfig config;
  config.host = options.host;
  config.port = options.port;
  config.reply.seed =
      options.haveSeed ? options.seed : (uint64_t(std::random_device{}()) << 32) ^ uint64_t(time(nullptr));
  config.reply.fault = options.fault;
  VZPuzzleServer server(pool, config);
  if (server.bind(&err) < 0) {
    std::fprintf(stderr, "vzserver: %s\n", err.c_str());
    return 1;
  }
  std::printf("vzserver: listening on %s:%d\n", server.host().c_str(), server.port());
  std::fflush(stdout);
  std::fprintf(stderr, "vzserver: %zu puzzles from %s%s%s\n", pool.size(), options.puzzles.c_str(),
               options.fault == VZFault::None ? "" : ", fault mode ",
               options.fault == VZFault::None ? "" : VZFaultName(options.fault));

  std::atomic<bool> ended{false};
  QVStatus served = QVSTATUS_OK;
  std::thread serving([&] {
    served = server.serve();
    ended = true;
  });
  // Wait for a stop signal, looking every 200 ms whether the server ended on its own.
  timespec step{0, 200 * 1000 * 1000};
  bool signalled = false;
  while (!ended && !signalled) signalled = sigtimedwait(&stopSignals, nullptr, &step) > 0 || g_stopSignal;
  server.stop();
  serving.join();
  if (!signalled && served < 0) {
    std::fprintf(stderr, "vzserver: the server stopped serving\n");
    return 1;
  }
  return 0;
}
