// HTTP client state machine (see qv_http.h). Every poll performs one platform step; a step
// the platform cannot finish yet is tried again on the next poll, so no frame waits long.
#include "core/qv_http.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------
// QVHttpResponse

void QVHttpResponse::append(uint32_t size, std::unique_ptr<uint8_t[]> data) {
  m_chunks.push_back(Chunk{size, std::move(data)});
  m_total += size;
}

void QVHttpResponse::clear() {
  m_chunks.clear();
  m_total = 0;
}

// The joined buffer is allocated before the old chunks are dropped, so running out of memory
// leaves the response as it was. With no chunk or one there is nothing to join, and m_total stays
// the same either way.
QVStatus QVHttpResponse::flatten() {
  if (m_chunks.size() <= 1) return QVSTATUS_OK;
  std::unique_ptr<uint8_t[]> all(new (std::nothrow) uint8_t[m_total ? m_total : 1]);
  if (!all) return QVSTATUS_NOMEMORY;
  uint32_t at = 0;
  for (const Chunk& c : m_chunks) {
    if (c.size) std::memcpy(all.get() + at, c.data.get(), c.size);
    at += c.size;
  }
  m_chunks.clear();
  m_chunks.push_back(Chunk{at, std::move(all)});
  return QVSTATUS_OK;
}

// Whole chunks before the offset are skipped by lowering offset by their size. With chunks of 4
// and 6 bytes, offset 3 and max 5, the first gives 1 byte, offset becomes 0 and the second gives
// 4. An offset at or past the end copies nothing and answers 0.
uint32_t QVHttpResponse::read(uint32_t offset, uint32_t max, void* buffer) const {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t copied = 0;
  for (const Chunk& c : m_chunks) {
    if (copied >= max) break;
    if (offset >= c.size) {
      offset -= c.size;
      continue;
    }
    uint32_t n = std::min(c.size - offset, max - copied);
    std::memcpy(out + copied, c.data.get() + offset, n);
    copied += n;
    offset = 0;
  }
  return copied;
}

// ---------------------------------------------------------------------------------------
// CQVAsyncHttp

namespace {

size_t Length(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

QVStatus CQVAsyncHttp::setUrl(const WCHAR* url) {
  m_url.clear();
  if (!url || !*url) return QVSTATUS_OK;
  m_url.assign(url, Length(url));
  return QVSTATUS_OK;
}

QVStatus CQVAsyncHttp::setHeaders(const WCHAR* headers) {
  m_headers.clear();
  m_hasHeaders = false;
  if (!headers || !*headers) return QVSTATUS_OK;
  m_headers.assign(headers, Length(headers));
  m_hasHeaders = true;
  return QVSTATUS_OK;
}

QVStatus CQVAsyncHttp::setBody(const WCHAR* body) {
  m_body.clear();
  m_hasBody = false;
  if (!body || !*body) return QVSTATUS_OK;
  // Only the low byte of each unit is kept, so U+0141 is sent as 0x41.
  for (const WCHAR* p = body; *p; ++p) m_body.push_back(char(uint8_t(*p)));
  m_hasBody = true;
  return QVSTATUS_OK;
}

// ---------------------------------------------------------------------------------------
// CQVAsyncHttpWin32

namespace {

// The Internet destination network of the connection manager.
constexpr uint8_t kInternetNetwork[16] = {0x44, 0xF1, 0x6E, 0x43, 0xFB, 0xB4, 0x63, 0x48,
                                          0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72};
constexpr DWORD kEstablishTimeoutMs = 30000;
const WCHAR kAgent[] = u"CeHttp";

}  // namespace

CQVAsyncHttpWin32::~CQVAsyncHttpWin32() {
  (void)disconnect();  // always 0
  m_busy = 0;
  m_status = QVHTTP_OK;
  m_response.clear();
}

// Reads the platform's last error, so it must be asked straight after the failing call, before
// another platform call can replace that error.
bool CQVAsyncHttpWin32::pending() { return QVInetGetLastError() == QV_ERROR_IO_PENDING; }

QVStatus CQVAsyncHttpWin32::connect() {
  QVConnMgrConnectionInfo info{};
  info.size = 64;
  info.params = 1;
  info.flags = 15;
  info.priority = 0x8000;
  std::memcpy(info.destinationNetwork, kInternetNetwork, sizeof kInternetNetwork);
  QVConnHandle handle = nullptr;
  DWORD status = 0;
  // Unlike the steps in poll, this call may hold the caller for up to 30 seconds.
  if (QVConnMgrEstablishConnectionSync(&info, &handle, kEstablishTimeoutMs, &status) < 0)
    return QVSTATUS_FAILED;
  m_connection = handle;
  return QVSTATUS_OK;
}

QVStatus CQVAsyncHttpWin32::disconnect() {
  (void)cancel();  // always 0
  if (m_connection) {
    QVConnMgrReleaseConnection(m_connection, 1);
    m_connection = nullptr;
  }
  return QVSTATUS_OK;
}

// Handles are closed in the reverse of the order poll opens them, and nulled so that a second call
// does nothing.
void CQVAsyncHttpWin32::closeAll() {
  if (m_request) InternetCloseHandle(m_request);
  if (m_host) InternetCloseHandle(m_host);
  if (m_internet) InternetCloseHandle(m_internet);
  m_request = m_host = m_internet = nullptr;
}

QVStatus CQVAsyncHttpWin32::start(uint32_t secure) {
  // A running request goes on undisturbed; its own status is kept.
  if (m_busy) return QVSTATUS_OK;
  // The URL is host '/' path; the path goes into the request line as it stands, so it must
  // not carry line breaks or blanks.
  size_t slash = m_url.find(u'/');
  // A slash at 0 would mean an empty host. For "host/a.txt" the slash is at 4, which poll splits
  // into host "host" and path "/a.txt".
  bool bad = m_url.empty() || slash == std::u16string::npos || slash == 0;
  for (WCHAR c : m_url)
    if (c == u'\r' || c == u'\n' || c == u' ' || c < 0x20) bad = true;
  // A refused URL leaves m_busy at 0 and the previous response in place; only the status changes.
  if (bad) {
    m_status = QVHTTP_NOURL;
    return QVSTATUS_FAILED;
  }
  m_status = QVHTTP_OK;
  m_busy = 1;
  // No platform call is made here; the first poll opens the session. The previous response is
  // dropped now, so it has to be read before the next start.
  m_state = QVHTTPSTATE_OPEN;
  m_secure = secure;
  m_response.clear();
  return QVSTATUS_OK;
}

QVStatus CQVAsyncHttpWin32::cancel() {
  closeAll();
  // Set even when no request was running, so the status of a finished request is lost here and
  // through disconnect. The response collected so far is kept.
  m_status = QVHTTP_CANCELLED;
  m_busy = 0;
  m_state = QVHTTPSTATE_IDLE;
  return QVSTATUS_OK;
}

// A step that succeeds moves m_state on, and a pending one leaves it, so the next poll repeats the
// same call. A failure records its status and enters the closing states at the deepest handle
// already open. The answer is always 0; callers learn the outcome from busy() and status().
QVStatus CQVAsyncHttpWin32::poll() {
  switch (m_state) {
    case QVHTTPSTATE_OPEN:
      m_internet = InternetOpenW(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
      // Nothing is open yet, so the request ends here without the closing states.
      if (!m_internet) {
        m_status = QVHTTP_OPENFAILED;
        m_busy = 0;
        m_state = QVHTTPSTATE_IDLE;
      } else {
        m_state = QVHTTPSTATE_CONNECT;
      }
      break;

    case QVHTTPSTATE_CONNECT: {
      std::u16string host = m_url.substr(0, m_url.find(u'/'));
      m_host = InternetConnectW(m_internet, host.c_str(),
                                m_secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT, nullptr,
                                nullptr, INTERNET_SERVICE_HTTP, 0, 0);
      if (m_host) {
        m_state = QVHTTPSTATE_OPENREQUEST;
      } else if (!pending()) {
        // Only the session handle exists at this point, so closing starts there.
        m_status = QVHTTP_CONNECTFAILED;
        m_state = QVHTTPSTATE_CLOSEINTERNET;
      }
      break;
    }

    case QVHTTPSTATE_OPENREQUEST: {
      std::u16string path = m_url.substr(m_url.find(u'/'));
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
      if (m_secure) flags |= INTERNET_FLAG_SECURE;
      m_request = HttpOpenRequestW(m_host, m_hasBody ? u"POST" : u"GET", path.c_str(), nullptr, nullptr,
                                   nullptr, flags, 0);
      if (m_request) {
        m_state = QVHTTPSTATE_SEND;
      } else if (!pending()) {
        m_status = QVHTTP_OPENREQUESTFAILED;
        m_state = QVHTTPSTATE_CLOSECONNECTION;
      }
      break;
    }

    case QVHTTPSTATE_SEND: {
      // The header length counts UTF-16 units, the body length bytes.
      BOOL ok = HttpSendRequestW(m_request, m_hasHeaders ? m_headers.c_str() : nullptr,
                                 m_hasHeaders ? DWORD(m_headers.size()) : 0,
                                 m_hasBody ? m_body.data() : nullptr, m_hasBody ? DWORD(m_body.size()) : 0);
      if (ok) {
        m_state = QVHTTPSTATE_READ;
      } else if (!pending()) {
        m_status = QVHTTP_SENDFAILED;
        m_state = QVHTTPSTATE_CLOSEREQUEST;
      }
      break;
    }

    case QVHTTPSTATE_READ: {
      DWORD available = 0;
      // Each poll takes at most one chunk and stays in this state until the platform reports 0
      // bytes available.
      if (!InternetQueryDataAvailable(m_request, &available, 0, 0)) {
        if (pending()) break;
        // A reset, a time-out, a cut-short body or a refusing server: the reply is not whole.
        m_status = QVHTTP_READFAILED;
        m_state = QVHTTPSTATE_CLOSEREQUEST;
        break;
      }
      if (available == 0) {
        m_state = QVHTTPSTATE_CLOSEREQUEST;  // end of data
        break;
      }
      // Subtracting from the cap avoids overflow in a sum, and the total never passes the cap
      // because got is held to available. With 1048000 bytes collected 576 are left, so 600 more
      // are refused.
      if (available > kMaxResponseBytes - m_response.totalSize()) {
        m_status = QVHTTP_NOMEMORY;
        m_state = QVHTTPSTATE_CLOSEREQUEST;
        break;
      }
      std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[available]);
      if (!buf) {
        m_status = QVHTTP_NOMEMORY;
        m_state = QVHTTPSTATE_CLOSEREQUEST;
        break;
      }
      DWORD got = 0;
      if (!InternetReadFile(m_request, buf.get(), available, &got) || got > available) {
        m_status = QVHTTP_READFAILED;
        m_state = QVHTTPSTATE_CLOSEREQUEST;
        break;
      }
      // The read may deliver less than was announced; the chunk records got, not the buffer's
      // size.
      m_response.append(got, std::move(buf));
      break;
    }

    // The closing states release one handle per poll and leave m_status alone, so an earlier
    // failure is still reported at the end.
    case QVHTTPSTATE_CLOSEREQUEST:
      if (m_request) InternetCloseHandle(m_request);
      m_request = nullptr;
      m_state = QVHTTPSTATE_CLOSECONNECTION;
      break;

    case QVHTTPSTATE_CLOSECONNECTION:
      if (m_host) InternetCloseHandle(m_host);
      m_host = nullptr;
      m_state = QVHTTPSTATE_CLOSEINTERNET;
      break;

    case QVHTTPSTATE_CLOSEINTERNET:
      if (m_internet) InternetCloseHandle(m_internet);
      m_internet = nullptr;
      // Cleared only after the last handle is closed, so once busy() answers 0 the status is
      // final.
      m_busy = 0;
      m_state = QVHTTPSTATE_IDLE;
      break;

    // Polling while idle does nothing, so it can go on every frame.
    default: break;
  }
  return QVSTATUS_OK;
}
