// The puzzle server over cpp-httplib: routing, the transport faults and a stop that never
// waits on a held request.
#include "server/vz_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>

namespace {

constexpr size_t kHugeSize = size_t(2) << 20;  // --fault huge: what is announced and sent
constexpr size_t kCutShortBy = 100;            // --fault cut: bytes announced and never sent

// Port reuse would let a second server bind a port already in use; only SO_REUSEADDR, so a
// restart right after a stop still binds.
void reuseAddressOnly(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace

// ---- command line ------------------------------------------------------------------------------

const char* const VZ_SERVER_USAGE =
    "usage: vzserver --puzzles DIR [--port N] [--host ADDR] [--seed N] "
    "[--fault stall|cut|drip|huge|status|garbage|retry|abuse]";

namespace {

// Decimal digits only, at most `max`.
bool parseNumber(const char* text, uint64_t max, uint64_t* out) {
  if (!*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    uint64_t d = uint64_t(*p - '0');
    // Tested before multiplying, so v cannot overflow even when max is the largest 64-bit value.
    // For 65535, v = 6553 with digit 5 passes (6553 is not above 6553), while digit 6 fails (6553
    // is above 6552).
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

}  // namespace

QVStatus VZParseServerOptions(int argc, const char* const* argv, VZServerOptions* out, std::string* err) {
  // Options gather in a local copy, so the caller's struct stays untouched on failure. A repeated
  // option keeps its last value.
  VZServerOptions o;
  for (int i = 0; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    // The name is checked before the value, so an unknown option in last place is reported as
    // unknown and not as lacking a value.
    if (arg != "--puzzles" && arg != "--port" && arg != "--host" && arg != "--seed" && arg != "--fault") {
      *err = "unknown option '" + arg + "'";
      return QVSTATUS_FAILED;
    }
    if (i + 1 >= argc) {
      *err = arg + " needs a value";
      return QVSTATUS_FAILED;
    }
    // The next argument is taken as the value whatever it looks like, even if it starts with
    // dashes.
    const char* value = argv[++i];
    uint64_t n = 0;
    if (arg == "--puzzles") {
      if (!*value) {
        *err = "--puzzles needs a folder";
        return QVSTATUS_FAILED;
      }
      o.puzzles = value;
    } else if (arg == "--port") {
      // 0 is accepted and makes bind() take any free port.
      if (!parseNumber(value, 65535, &n)) {
        *err = std::string("bad port '") + value + "' (0 to 65535)";
        return QVSTATUS_FAILED;
      }
      o.port = int(n);
    } else if (arg == "--host") {
      std::string host = value;
      bool ok = !host.empty();
      // Printable ASCII without spaces; control characters and bytes from 0x7F up are refused.
      for (char c : host) ok = ok && c > ' ' && c < 0x7F;
      if (!ok) {
        *err = std::string("bad host '") + value + "'";
        return QVSTATUS_FAILED;
      }
      o.host = host;
    } else if (arg == "--seed") {
      if (!parseNumber(value, UINT64_MAX, &n)) {
        *err = std::string("bad seed '") + value + "' (a decimal number)";
        return QVSTATUS_FAILED;
      }
      o.seed = n;
      o.haveSeed = true;
    } else if (!VZParseFault(value, &o.fault)) {
      *err = std::string("unknown fault mode '") + value + "'";
      return QVSTATUS_FAILED;
    }
  }
  // Checked after the loop, so help works without a folder wherever it stands.
  if (o.puzzles.empty() && !o.help) {
    *err = "--puzzles DIR is required";
    return QVSTATUS_FAILED;
  }
  *out = std::move(o);
  return QVSTATUS_OK;
}

// ---- the server ----------------------------------------------------------------------------------

VZPuzzleServer::VZPuzzleServer(const VZPuzzlePool& pool, VZServerConfig config)
    : m_config(std::move(config)),
      m_builder(pool, m_config.reply),
      m_http(std::make_unique<httplib::Server>()) {
  // The handlers set here capture this object, so it must outlive any request being served.
  install();
}

VZPuzzleServer::~VZPuzzleServer() {
  stop();
  // Only a thread made by start() is joined here; destroying a std::thread that is still joinable
  // would end the program. A caller running serve() itself must see it return first.
  if (m_thread.joinable()) m_thread.join();
}

bool VZPuzzleServer::stopping() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_stopping;
}

bool VZPuzzleServer::pause(int ms) {
  std::unique_lock<std::mutex> hold(m_lock);
  // The condition is tested before waiting and after each wake, so a stop that came earlier
  // returns at once and a spurious wake does not cut the pause short.
  m_wake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_stopping; });
  return m_stopping;
}

void VZPuzzleServer::install() {
  httplib::Server& http = *m_http;
  http.set_keep_alive_max_count(1);  // one request per connection: "Connection: close"
  http.set_read_timeout(m_config.timeoutSeconds, 0);
  http.set_write_timeout(m_config.timeoutSeconds, 0);
  http.set_payload_max_length(64 * 1024);
  http.set_socket_options(reuseAddressOnly);
  // Sixteen workers, and a stalled request holds one of them for as long as it waits.
  http.new_task_queue = [] { return new httplib::ThreadPool(16); };

  http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    // The path is tested before the method, so a POST to an unknown path gets 404 and not 405.
    if (req.path != VZ_SERVER_PATH) {
      res.status = 404;
      return httplib::Server::HandlerResponse::Handled;
    }
    // HEAD is refused here too; the library would otherwise pass it to the GET route.
    if (req.method != "GET") {
      res.status = 405;
      res.set_header("Allow", "GET");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Every refusal carries a plain reason, never a line of the protocol.
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Only an empty body is filled in, so a reason set by the route itself is kept.
    if (res.body.empty()) res.set_content(VZErrorBody(res.status), "text/plain");
  });

  http.Get(VZ_SERVER_PATH, [this](const httplib::Request& req, httplib::Response& res) {
    std::string sn = req.has_param("SN") ? req.get_param_value("SN") : std::string();
    bool gotd = req.has_param("GOTD") && req.get_param_value("GOTD") == "1";
    VZReply reply = m_builder.reply(sn, gotd);
    res.status = reply.status;
    // The fault modes apply to successful replies only; a refusal goes out whole.
    if (reply.status != 200) {
      res.set_content(reply.body, "text/plain");
      return;
    }
    // Shared, because the library calls the content providers after this handler has returned and
    // its locals are gone.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    switch (m_builder.fault()) {
      case VZFault::Stall:
        // Held until the server stops (or a long bound), then refused: a stop never waits on it.
        pause(m_config.stallLimitSeconds * 1000);
        res.status = 503;
        res.set_content(VZErrorBody(503), "text/plain");
        return;
      case VZFault::Cut:
        res.set_content_provider(body->size() + kCutShortBy, "text/plain",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   // The first call sends the whole body; the next finds the
                                   // offset at its end and gives up, leaving the client 100 bytes
                                   // short of the announced length.
                                   if (offset >= body->size()) return false;  // the connection closes
                                   return sink.write(body->data() + offset, body->size() - offset);
                                 });
        return;
      case VZFault::Drip:
        res.set_content_provider(body->size(), "text/plain",
                                 [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                   // One byte per call; the library advances the offset and calls
                                   // again until the announced size is reached.
                                   if (!sink.write(body->data() + offset, 1)) return false;
                                   // pause() answers true on a stop, which ends the transfer at
                                   // once.
                                   return !pause(m_config.dripPauseMs);
                                 });
        return;
      case VZFault::Huge:
        // A valid reply, then filler lines, to 2 MiB.
        res.set_content_provider(kHugeSize, "text/plain",
                                 [this, body](size_t offset, size_t length, httplib::DataSink& sink) {
                                   // Looked at before each piece, so a stop does not wait for the
                                   // full 2 MiB.
                                   if (stopping()) return false;
                                   std::string chunk(std::min<size_t>(length, 16384), 'Z');
                                   for (size_t i = 0; i < chunk.size(); i++) {
                                     // Counted from the start of the reply, so its contents do not
                                     // depend on how the library splits the calls. After the body,
                                     // each filler line is 63 letters and a newline.
                                     size_t at = offset + i;
                                     if (at < body->size())
                                       chunk[i] = (*body)[at];
                                     else if ((at - body->size()) % 64 == 63)
                                       chunk[i] = '\n';
                                   }
                                   return sink.write(chunk.data(), chunk.size());
                                 });
        return;
      default: res.set_content(*body, "text/plain"); return;
    }
  });
}

QVStatus VZPuzzleServer::bind(std::string* err) {
  // Already bound, so start() can follow a bind() made by the caller.
  if (m_port >= 0) return QVSTATUS_OK;
  if (m_config.port == 0) {
    int port = m_http->bind_to_any_port(m_config.host);
    if (port <= 0) {
      *err = "cannot listen on " + m_config.host + " (no free port, or not an address of this machine)";
      return QVSTATUS_FAILED;
    }
    // The port the system chose, which is what port() must report when 0 was asked for.
    m_port = port;
  } else {
    if (!m_http->bind_to_port(m_config.host, m_config.port)) {
      *err = "cannot listen on " + m_config.host + ":" + std::to_string(m_config.port) +
             " (the port is in use, or the host is not an address of this machine)";
      return QVSTATUS_FAILED;
    }
    m_port = m_config.port;
  }
  return QVSTATUS_OK;
}

QVStatus VZPuzzleServer::serve() {
  {
    // Under the same lock stop() uses to set its flag: either the stop is seen here and nothing is
    // served, or stop() sees m_serving and waits for the listener.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_port < 0) return QVSTATUS_BADSTATE;
    if (m_stopping) return QVSTATUS_OK;
    m_serving = true;
  }
  // Blocks until the listener ends. The lock is not held, as the handlers and stop() need it
  // meanwhile.
  bool ok = m_http->listen_after_bind();
  std::lock_guard<std::mutex> hold(m_lock);
  m_serving = false;
  // A listener that ended because of stop() counts as success, whatever it answered.
  return ok || m_stopping ? QVSTATUS_OK : QVSTATUS_FAILED;
}

QVStatus VZPuzzleServer::start(std::string* err) {
  QVStatus status = bind(err);
  if (status < 0) return status;
  // Assigning over a thread that is still joinable would end the program, so a second start is
  // refused.
  if (m_thread.joinable()) return QVSTATUS_BADSTATE;
  m_thread = std::thread([this] { (void)serve(); });
  return QVSTATUS_OK;
}

void VZPuzzleServer::stop() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  // Wakes requests held in pause(), so their workers can finish and the listener can wind down.
  m_wake.notify_all();
  // The listener can be asked to stop only once it runs: between serve()'s start and the
  // listen loop's first step, wait for it (a few steps of the listener's start-up, no more).
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      // Nothing is being served, or an earlier call has already stopped the listener. This also
      // ends the wait when listening fails before it runs, since serve() then clears m_serving.
      if (!m_serving || m_httpStopped) return;
      if (m_http->is_running()) {
        // Set under the lock, so of several callers only one goes on to stop the listener.
        m_httpStopped = true;
        break;
      }
    }
    // Slept without the lock, so that serve() can take it to report its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  m_http->stop();
}
