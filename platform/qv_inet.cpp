// Internet stand-in over POSIX sockets (see qv_inet.h). Each call does a bounded amount of
// work: name resolution runs on a worker thread, connect/send/receive are non-blocking and
// wait a few milliseconds at most, and an unfinished step answers QV_ERROR_IO_PENDING.
#include "platform/qv_inet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/qv_settings.h"

namespace {

thread_local DWORD t_lastError = QV_ERROR_SUCCESS;

// The longest a single call waits on a socket before answering "pending".
constexpr int kStepWaitMs = 5;
// Response headers larger than this are not a response we accept.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Bytes taken from the socket per call.
constexpr size_t kReadBlock = 16 * 1024;

uint64_t NowMs() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

std::string Narrow(LPCWSTR s) {
  std::string out;
  if (!s) return out;
  for (; *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
  return out;
}

// Result of one name look-up, shared with its worker thread, which may outlive the handle.
struct ResolveJob {
  std::mutex lock;
  bool done = false;
  bool ok = false;
  sockaddr_storage addr{};
  socklen_t addrLen = 0;
};

void Resolve(std::shared_ptr<ResolveJob> job, std::string host, std::string port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  std::lock_guard<std::mutex> g(job->lock);
  if (rc == 0 && res) {
    std::memcpy(&job->addr, res->ai_addr, res->ai_addrlen);
    job->addrLen = socklen_t(res->ai_addrlen);
    job->ok = true;
  }
  if (res) freeaddrinfo(res);
  job->done = true;
}

enum class Kind { Internet, Connection, Request };

}  // namespace

struct QVInetHandle {
  Kind kind;
  QVInetTimeouts timeouts{};
  // Connection: where to, and the connect in progress (kept on the Internet handle while
  // InternetConnectW is pending, then moved to the connection handle).
  std::string host, port;
  int fd = -1;
  std::shared_ptr<ResolveJob> resolve;
  uint64_t connectStarted = 0;
  bool connecting = false;
  QVInetHandle* pendingConnection = nullptr;  // on the Internet handle
  // Request.
  QVInetHandle* connection = nullptr;
  std::string requestText;
  size_t sent = 0;
  bool sending = false, sentAll = false;
  uint64_t lastProgress = 0;
  std::string headerBuf;
  bool headersDone = false;
  bool haveLength = false;
  uint64_t contentLength = 0, received = 0;
  std::vector<uint8_t> body;  // received, not yet read
  bool eof = false;
  bool secure = false;

  explicit QVInetHandle(Kind k) : kind(k) {}
  ~QVInetHandle() {
    if (fd >= 0) close(fd);
    delete pendingConnection;
  }
};

namespace {

// Moves a non-blocking connect on; answers TRUE when connected.
BOOL StepConnect(QVInetHandle* c) {
  if (!c->resolve) {
    c->resolve = std::make_shared<ResolveJob>();
    c->connectStarted = NowMs();
    std::thread(Resolve, c->resolve, c->host, c->port).detach();
  }
  if (NowMs() - c->connectStarted > c->timeouts.connectMs) return Fail(QV_ERROR_INTERNET_TIMEOUT);
  if (!c->connecting) {
    sockaddr_storage addr;
    socklen_t len;
    {
      std::lock_guard<std::mutex> g(c->resolve->lock);
      if (!c->resolve->done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Fail(QV_ERROR_IO_PENDING);
      }
      if (!c->resolve->ok) return Fail(QV_ERROR_INTERNET_NAME_NOT_RESOLVED);
      addr = c->resolve->addr;
      len = c->resolve->addrLen;
    }
    c->fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c->fd < 0) return Fail(QV_ERROR_INTERNET_CANNOT_CONNECT);
    fcntl(c->fd, F_SETFL, fcntl(c->fd, F_GETFL) | O_NONBLOCK);
    if (connect(c->fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) return TRUE;
    if (errno != EINPROGRESS) return Fail(QV_ERROR_INTERNET_CANNOT_CONNECT);
    c->connecting = true;
  }
  pollfd p{c->fd, POLLOUT, 0};
  int rc = poll(&p, 1, kStepWaitMs);
  if (rc == 0) return Fail(QV_ERROR_IO_PENDING);
  int err = 0;
  socklen_t elen = sizeof err;
  if (rc < 0 || getsockopt(c->fd, SOL_SOCKET, SO_ERROR, &err, &elen) != 0 || err != 0)
    return Fail(QV_ERROR_INTERNET_CANNOT_CONNECT);
  c->connecting = false;
  return TRUE;
}

// Splits "host[:port]"; the port given by the caller applies when the name carries none.
void SplitServer(const std::string& server, INTERNET_PORT port, std::string* host, std::string* portText) {
  *host = server;
  *portText = std::to_string(port);
  size_t colon = server.rfind(':');
  if (colon != std::string::npos && server.find(':') == colon && colon + 1 < server.size()) {
    *host = server.substr(0, colon);
    *portText = server.substr(colon + 1);
  }
}

bool ParseHeaders(QVInetHandle* r) {
  // Status line: "HTTP/1.x NNN reason".
  size_t eol = r->headerBuf.find("\r\n");
  std::string status = r->headerBuf.substr(0, eol);
  if (status.compare(0, 5, "HTTP/") != 0) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
  size_t sp = status.find(' ');
  if (sp == std::string::npos || sp + 4 > status.size()) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
  int code = 0;
  for (size_t i = sp + 1; i < sp + 4; ++i) {
    if (status[i] < '0' || status[i] > '9') return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
    code = code * 10 + (status[i] - '0');
  }
  if (code < 200 || code > 299) return Fail(QV_ERROR_HTTP_STATUS);
  size_t pos = eol + 2;
  while (pos < r->headerBuf.size()) {
    size_t end = r->headerBuf.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    std::string line = r->headerBuf.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& ch : name) ch = char(tolower(static_cast<unsigned char>(ch)));
    if (name == "content-length") {
      std::string v = line.substr(colon + 1);
      size_t b = v.find_first_not_of(" \t");
      if (b == std::string::npos) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
      uint64_t n = 0;
      size_t i = b;
      for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + uint64_t(v[i] - '0');
        if (n > (1ull << 40)) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
      }
      if (i == b) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
      r->haveLength = true;
      r->contentLength = n;
    }
  }
  return TRUE;
}

// Takes what the socket has (waiting a few ms at most). Answers TRUE when something
// arrived or the peer closed, FALSE with a last error otherwise (pending, timeout, reset).
BOOL ReceiveSome(QVInetHandle* r) {
  pollfd p{r->connection->fd, POLLIN, 0};
  int rc = poll(&p, 1, kStepWaitMs);
  if (rc < 0) return Fail(QV_ERROR_INTERNET_CONNECTION_RESET);
  if (rc == 0) {
    if (NowMs() - r->lastProgress > r->timeouts.receiveMs) return Fail(QV_ERROR_INTERNET_TIMEOUT);
    return Fail(QV_ERROR_IO_PENDING);
  }
  uint8_t buf[kReadBlock];
  ssize_t n = recv(r->connection->fd, buf, sizeof buf, 0);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Fail(QV_ERROR_IO_PENDING);
    return Fail(QV_ERROR_INTERNET_CONNECTION_RESET);
  }
  r->lastProgress = NowMs();
  if (n == 0) {
    r->eof = true;
    return TRUE;
  }
  if (!r->headersDone) {
    r->headerBuf.append(reinterpret_cast<char*>(buf), size_t(n));
    size_t end = r->headerBuf.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (r->headerBuf.size() > kMaxHeaderBytes) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
      return TRUE;
    }
    std::string rest = r->headerBuf.substr(end + 4);
    r->headerBuf.resize(end + 2);
    if (!ParseHeaders(r)) return FALSE;
    r->headersDone = true;
    r->body.insert(r->body.end(), rest.begin(), rest.end());
    r->received += rest.size();
  } else {
    r->body.insert(r->body.end(), buf, buf + n);
    r->received += uint64_t(n);
  }
  if (r->haveLength && r->received > r->contentLength) {
    // Bytes past the announced length are not part of the body.
    uint64_t extra = r->received - r->contentLength;
    r->body.resize(r->body.size() - size_t(extra));
    r->received = r->contentLength;
  }
  return TRUE;
}

HINTERNET SockOpen(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD) {
  auto* h = new QVInetHandle(Kind::Internet);
  h->timeouts = QVInetDefaultTimeouts();
  return h;
}

HINTERNET SockConnect(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR, LPCWSTR,
                      DWORD service, DWORD, uintptr_t) {
  if (!internet || internet->kind != Kind::Internet || !serverName || !*serverName ||
      service != INTERNET_SERVICE_HTTP) {
    Fail(QV_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string host, portText;
  SplitServer(Narrow(serverName), port, &host, &portText);
  QVInetHandle* c = internet->pendingConnection;
  if (!c || c->host != host || c->port != portText) {
    delete c;
    c = new QVInetHandle(Kind::Connection);
    c->timeouts = internet->timeouts;
    c->host = host;
    c->port = portText;
    internet->pendingConnection = c;
  }
  if (!StepConnect(c)) {
    if (t_lastError != QV_ERROR_IO_PENDING) {
      internet->pendingConnection = nullptr;
      DWORD err = t_lastError;
      delete c;
      t_lastError = err;
    }
    return nullptr;
  }
  internet->pendingConnection = nullptr;
  return c;
}

HINTERNET SockOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR, LPCWSTR, LPCWSTR*,
                          DWORD flags, uintptr_t) {
  if (!connection || connection->kind != Kind::Connection || !objectName) {
    Fail(QV_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path = Narrow(objectName);
  std::string method = verb && *verb ? Narrow(verb) : std::string("GET");
  // A request line must stay one line: no controls or blanks in the path or verb.
  for (char ch : path + method)
    if (static_cast<unsigned char>(ch) <= ' ') {
      Fail(QV_ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  if (path.empty() || path[0] != '/') {
    Fail(QV_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* r = new QVInetHandle(Kind::Request);
  r->connection = connection;
  r->timeouts = connection->timeouts;
  r->secure = (flags & INTERNET_FLAG_SECURE) != 0;
  std::string hostHeader = connection->host;
  if (connection->port != "80") hostHeader += ":" + connection->port;
  r->requestText = method + " " + path + " HTTP/1.0\r\nHost: " + hostHeader + "\r\n";
  return r;
}

BOOL SockSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength, const void* optional,
                     DWORD optionalLength) {
  if (!request || request->kind != Kind::Request) return Fail(QV_ERROR_INVALID_PARAMETER);
  if (request->secure) return Fail(QV_ERROR_INTERNET_SECURE_FAILURE);  // plain HTTP only
  if (!request->sending) {
    if (headers && headersLength) {
      std::u16string h(headers, headers + headersLength);
      std::string extra = Narrow(h.c_str());
      // Extra headers are the caller's own; keep them to well-formed lines.
      while (!extra.empty() && (extra.back() == '\r' || extra.back() == '\n')) extra.pop_back();
      if (!extra.empty()) request->requestText += extra + "\r\n";
    }
    if (optional && optionalLength)
      request->requestText += "Content-Length: " + std::to_string(optionalLength) + "\r\n";
    request->requestText += "\r\n";
    if (optional && optionalLength)
      request->requestText.append(static_cast<const char*>(optional), optionalLength);
    request->sending = true;
    request->lastProgress = NowMs();
  }
  while (request->sent < request->requestText.size()) {
    pollfd p{request->connection->fd, POLLOUT, 0};
    int rc = poll(&p, 1, kStepWaitMs);
    if (rc < 0) return Fail(QV_ERROR_INTERNET_CONNECTION_RESET);
    if (rc == 0) {
      if (NowMs() - request->lastProgress > request->timeouts.sendMs) return Fail(QV_ERROR_INTERNET_TIMEOUT);
      return Fail(QV_ERROR_IO_PENDING);
    }
    ssize_t n = send(request->connection->fd, request->requestText.data() + request->sent,
                     request->requestText.size() - request->sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Fail(QV_ERROR_IO_PENDING);
      return Fail(QV_ERROR_INTERNET_CONNECTION_RESET);
    }
    request->sent += size_t(n);
    request->lastProgress = NowMs();
  }
  request->sentAll = true;
  return TRUE;
}

BOOL SockQueryDataAvailable(HINTERNET request, DWORD* bytesAvailable, DWORD, uintptr_t) {
  if (!request || request->kind != Kind::Request || !bytesAvailable || !request->sentAll)
    return Fail(QV_ERROR_INVALID_PARAMETER);
  *bytesAvailable = 0;
  for (;;) {
    if (request->headersDone && !request->body.empty()) {
      *bytesAvailable = DWORD(request->body.size());
      return TRUE;
    }
    if (request->headersDone && request->haveLength && request->received >= request->contentLength)
      return TRUE;
    if (request->eof) {
      if (!request->headersDone) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
      if (request->haveLength && request->received < request->contentLength)
        return Fail(QV_ERROR_INTERNET_CONNECTION_RESET);  // cut short
      return TRUE;                                        // the server closed after the whole body
    }
    if (!ReceiveSome(request)) return FALSE;
  }
}

BOOL SockReadFile(HINTERNET request, void* buffer, DWORD bytesToRead, DWORD* bytesRead) {
  if (!request || request->kind != Kind::Request || !bytesRead || (!buffer && bytesToRead))
    return Fail(QV_ERROR_INVALID_PARAMETER);
  size_t n = std::min<size_t>(bytesToRead, request->body.size());
  if (n) std::memcpy(buffer, request->body.data(), n);
  request->body.erase(request->body.begin(), request->body.begin() + ptrdiff_t(n));
  *bytesRead = DWORD(n);
  return TRUE;
}

BOOL SockCloseHandle(HINTERNET handle) {
  if (!handle) return Fail(QV_ERROR_INVALID_PARAMETER);
  delete handle;
  return TRUE;
}

DWORD SockGetLastError() { return t_lastError; }

std::atomic<int> g_connections{0};

long SockEstablish(const QVConnMgrConnectionInfo* info, QVConnHandle* connection, DWORD, DWORD* status) {
  if (!info || !connection) return -1;
  // A desktop's network needs no dialling: hand out a token.
  *connection = reinterpret_cast<QVConnHandle>(intptr_t(++g_connections));
  if (status) *status = 0x10;  // connected
  return 0;
}

long SockRelease(QVConnHandle connection, long) { return connection ? 0 : -1; }

const QVInetApi kSocketApi = {
    SockOpen,     SockConnect,     SockOpenRequest,  SockSendRequest, SockQueryDataAvailable,
    SockReadFile, SockCloseHandle, SockGetLastError, SockEstablish,   SockRelease};
std::atomic<const QVInetApi*> g_api{&kSocketApi};

}  // namespace

HINTERNET InternetOpenW(LPCWSTR a, DWORD b, LPCWSTR c, LPCWSTR d, DWORD e) {
  return g_api.load()->open(a, b, c, d, e);
}
HINTERNET InternetConnectW(HINTERNET a, LPCWSTR b, INTERNET_PORT c, LPCWSTR d, LPCWSTR e, DWORD f, DWORD g,
                           uintptr_t h) {
  return g_api.load()->connect(a, b, c, d, e, f, g, h);
}
HINTERNET HttpOpenRequestW(HINTERNET a, LPCWSTR b, LPCWSTR c, LPCWSTR d, LPCWSTR e, LPCWSTR* f, DWORD g,
                           uintptr_t h) {
  return g_api.load()->openRequest(a, b, c, d, e, f, g, h);
}
BOOL HttpSendRequestW(HINTERNET a, LPCWSTR b, DWORD c, const void* d, DWORD e) {
  return g_api.load()->sendRequest(a, b, c, d, e);
}
BOOL InternetQueryDataAvailable(HINTERNET a, DWORD* b, DWORD c, uintptr_t d) {
  return g_api.load()->queryDataAvailable(a, b, c, d);
}
BOOL InternetReadFile(HINTERNET a, void* b, DWORD c, DWORD* d) { return g_api.load()->readFile(a, b, c, d); }
BOOL InternetCloseHandle(HINTERNET a) { return g_api.load()->closeHandle(a); }
DWORD QVInetGetLastError() { return g_api.load()->getLastError(); }
long QVConnMgrEstablishConnectionSync(const QVConnMgrConnectionInfo* a, QVConnHandle* b, DWORD c, DWORD* d) {
  return g_api.load()->establish(a, b, c, d);
}
long QVConnMgrReleaseConnection(QVConnHandle a, long b) { return g_api.load()->release(a, b); }

const QVInetApi* QVInetCurrentApi() { return g_api.load(); }
void QVInetSetApi(const QVInetApi* api) { g_api.store(api ? api : &kSocketApi); }

QVInetTimeouts QVInetDefaultTimeouts() {
  auto get = [](const char* name) {
    long v = QVSettingGetInt(name, 15000);
    return DWORD(v > 0 ? v : 15000);
  };
  return {get("VZ_HTTP_CONNECT_TIMEOUT_MS"), get("VZ_HTTP_SEND_TIMEOUT_MS"),
          get("VZ_HTTP_RECEIVE_TIMEOUT_MS")};
}
