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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/qv_settings.h"

namespace {

thread_local DWORD t_lastError = QV_ERROR_SUCCESS;
std::atomic<uint64_t> g_receiveSteps{0};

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
  uint64_t requestStarted = 0;  // when HttpOpenRequestW made it; the whole-request deadline counts from here
  std::string headerBuf;
  size_t headerScan = 0;  // where the search for the head's blank line goes on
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

// Takes what the socket has (waiting a few ms at most), in one receive step. Answers TRUE
// when something arrived or the peer closed, FALSE with a last error otherwise (pending,
// timeout, reset, a reply we do not accept).
BOOL ReceiveSome(QVInetHandle* r) {
  ++g_receiveSteps;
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
    // Look for the blank line only in what is new (and the three bytes before it), so a head
    // that arrives a byte at a time costs no more than one that arrives whole.
    if (r->headerBuf.find("\r\n\r\n", r->headerScan) == std::string::npos) {
      r->headerScan = r->headerBuf.size() < 3 ? 0 : r->headerBuf.size() - 3;
      if (r->headerBuf.size() > kMaxHeaderBytes) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
      return TRUE;
    }
    QVInetReplyHead head = QVInetParseReply(r->headerBuf.data(), r->headerBuf.size());
    if (head.error != QV_ERROR_SUCCESS) return Fail(head.error);
    r->headersDone = true;
    r->haveLength = head.haveLength;
    r->contentLength = head.contentLength;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(r->headerBuf.data()) + head.bodyOffset;
    r->body.insert(r->body.end(), b, b + head.bodySize);
    r->received = head.bodySize;
    std::string().swap(r->headerBuf);
    return TRUE;
  }
  size_t take = size_t(n);
  // Bytes past the announced length are not part of the body.
  if (r->haveLength) take = size_t(std::min<uint64_t>(take, r->contentLength - r->received));
  r->body.insert(r->body.end(), buf, buf + take);
  r->received += take;
  return TRUE;
}

// True when the request has run past its whole-request deadline.
bool PastDeadline(const QVInetHandle* r) { return NowMs() - r->requestStarted > r->timeouts.totalMs; }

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
  r->requestStarted = NowMs();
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
    if (PastDeadline(request)) return Fail(QV_ERROR_INTERNET_TIMEOUT);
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

// What the reply received so far answers: 1 for TRUE (with *bytesAvailable set), 0 for FALSE
// (the last error set), -1 when more must be received first.
int ReplyAnswer(QVInetHandle* request, DWORD* bytesAvailable) {
  if (request->headersDone && !request->body.empty()) {
    *bytesAvailable = DWORD(request->body.size());
    return 1;
  }
  if (request->headersDone && request->haveLength && request->received >= request->contentLength) return 1;
  if (request->eof) {
    if (!request->headersDone) return Fail(QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
    if (request->haveLength && request->received < request->contentLength)
      return Fail(QV_ERROR_INTERNET_CONNECTION_RESET);  // cut short
    return 1;                                           // the server closed after the whole body
  }
  return -1;
}

BOOL SockQueryDataAvailable(HINTERNET request, DWORD* bytesAvailable, DWORD, uintptr_t) {
  if (!request || request->kind != Kind::Request || !bytesAvailable || !request->sentAll)
    return Fail(QV_ERROR_INVALID_PARAMETER);
  *bytesAvailable = 0;
  int answer = ReplyAnswer(request, bytesAvailable);
  if (answer >= 0) return answer;
  if (PastDeadline(request)) return Fail(QV_ERROR_INTERNET_TIMEOUT);
  // One receive step per call: a reply that trickles in is answered "pending" between its
  // pieces, so the caller's frame goes on.
  if (!ReceiveSome(request)) return FALSE;
  answer = ReplyAnswer(request, bytesAvailable);
  if (answer >= 0) return answer;
  return Fail(QV_ERROR_IO_PENDING);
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
  auto total = QVSettingGetInt("VZ_HTTP_TOTAL_TIMEOUT_MS", 60000);
  return {get("VZ_HTTP_CONNECT_TIMEOUT_MS"), get("VZ_HTTP_SEND_TIMEOUT_MS"),
          get("VZ_HTTP_RECEIVE_TIMEOUT_MS"), DWORD(total > 0 ? total : 60000)};
}

uint64_t QVInetReceiveCount() { return g_receiveSteps.load(); }

QVInetReplyHead QVInetParseReply(const void* bytes, size_t size) {
  QVInetReplyHead head;
  const std::string_view text(static_cast<const char*>(bytes), bytes ? size : 0);
  const size_t end = text.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (text.size() > kMaxHeaderBytes) head.error = QV_ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return head;
  }
  auto invalid = [&head]() {
    head.error = QV_ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return head;
  };
  if (end + 4 > kMaxHeaderBytes) return invalid();
  // Status line: "HTTP/1.x NNN reason".
  const size_t eol = text.find("\r\n");  // at or before end
  const std::string_view status = text.substr(0, eol);
  if (status.substr(0, 5) != "HTTP/") return invalid();
  const size_t sp = status.find(' ');
  if (sp == std::string_view::npos || sp + 4 > status.size()) return invalid();
  int code = 0;
  for (size_t i = sp + 1; i < sp + 4; ++i) {
    if (status[i] < '0' || status[i] > '9') return invalid();
    code = code * 10 + (status[i] - '0');
  }
  head.statusCode = code;
  // Header lines, up to the blank line; lines without a colon are ignored.
  for (size_t pos = eol + 2; pos < end + 2;) {
    const size_t lineEnd = text.find("\r\n", pos);  // found: the head ends with one
    const std::string_view line = text.substr(pos, lineEnd - pos);
    pos = lineEnd + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    for (char& ch : name) ch = char(tolower(static_cast<unsigned char>(ch)));
    if (name != "content-length") continue;
    const std::string_view v = line.substr(colon + 1);
    const size_t b = v.find_first_not_of(" \t");
    if (b == std::string_view::npos) return invalid();
    uint64_t n = 0;
    size_t i = b;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
      n = n * 10 + uint64_t(v[i] - '0');
      if (n > (1ull << 40)) return invalid();
    }
    if (i == b) return invalid();
    head.haveLength = true;
    head.contentLength = n;
  }
  if (code < 200 || code > 299) {
    head.error = QV_ERROR_HTTP_STATUS;
    return head;
  }
  head.error = QV_ERROR_SUCCESS;
  head.bodyOffset = end + 4;
  head.bodySize = text.size() - head.bodyOffset;
  if (head.haveLength) head.bodySize = size_t(std::min<uint64_t>(head.bodySize, head.contentLength));
  return head;
}
