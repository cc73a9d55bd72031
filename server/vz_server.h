// The puzzle server: the download protocol over HTTP (cpp-httplib), for users and for tests.
//
// GET /PuzzleServer/Vantaro2008.php?SN=<sn>&BKT=..[&GOTD=1] answers a pack or, with GOTD=1,
// the game of the day (see vz_server_reply.h); any other path is a 404, any other method on
// the path a 405. Every reply is text/plain with Content-Length and "Connection: close".
// bind() takes the port (0: a free one) before anything is served, so the caller can print or
// hand out the address; serve() runs until stop(), which any thread may call. Constructing one
// ignores SIGPIPE in the whole process (cpp-httplib's server does), so a client that hangs up
// is a failed write.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/qv_types.h"
#include "server/vz_server_reply.h"

struct VZServerConfig {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  VZReplyBuilder::Options reply;
  int timeoutSeconds = 5;       // read and write timeout of a connection
  int dripPauseMs = 20;         // --fault drip: the pause after each byte
  int stallLimitSeconds = 300;  // --fault stall: the longest a request is held (or until stop)
};

// The command line of vzserver: --puzzles DIR [--port N] [--host ADDR] [--seed N] [--fault MODE].
struct VZServerOptions {
  std::string puzzles;
  std::string host = "127.0.0.1";
  int port = 8080;
  bool haveSeed = false;
  uint64_t seed = 0;
  VZFault fault = VZFault::None;
  bool help = false;
};
extern const char* const VZ_SERVER_USAGE;
// Parses the arguments after the program name. QVSTATUS_FAILED with the reason in *err for an
// unknown option, a missing or bad value, or no --puzzles (unless --help).
QVStatus VZParseServerOptions(int argc, const char* const* argv, VZServerOptions* out, std::string* err);

namespace httplib {
class Server;
}

class VZPuzzleServer {
 public:
  VZPuzzleServer(const VZPuzzlePool& pool, VZServerConfig config);
  ~VZPuzzleServer();
  VZPuzzleServer(const VZPuzzleServer&) = delete;
  VZPuzzleServer& operator=(const VZPuzzleServer&) = delete;

  // Binds the listening socket. QVSTATUS_FAILED (reason in *err) when the address cannot be
  // taken: a port in use, a host that is not an address of this machine.
  QVStatus bind(std::string* err);
  int port() const { return m_port; }
  const std::string& host() const { return m_config.host; }
  // Serves on the bound socket until stop(); QVSTATUS_FAILED when not bound or the listen fails.
  QVStatus serve();
  // bind() then serve() on a thread of its own (in-process servers of tests).
  QVStatus start(std::string* err);
  // Ends serve(): wakes every held request (stall, drip), closes the socket. Idempotent.
  void stop();

  VZReplyBuilder& builder() { return m_builder; }

 private:
  void install();
  // Waits up to ms for the stop; true when the server is stopping.
  bool pause(int ms);
  bool stopping();

  VZServerConfig m_config;
  VZReplyBuilder m_builder;
  std::unique_ptr<httplib::Server> m_http;
  int m_port = -1;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stopping = false;
  bool m_serving = false;
  bool m_httpStopped = false;
  std::thread m_thread;
};
