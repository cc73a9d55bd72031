// Our stand-in for the handheld's Internet API (the seven calls the HTTP client makes) and
// its connection manager, over POSIX sockets. HTTP/1.0, plain TCP only; the server is
// "host" or "host:port". No call blocks for long: a step that cannot finish yet answers
// FALSE with the last error QV_ERROR_IO_PENDING and is simply called again on a later poll.
#pragma once

#include "platform/qv_wintypes.h"

struct QVInetHandle;
typedef QVInetHandle* HINTERNET;
typedef WORD INTERNET_PORT;

enum : DWORD {
  INTERNET_OPEN_TYPE_DIRECT = 1,
  INTERNET_SERVICE_HTTP = 3,
  INTERNET_DEFAULT_HTTP_PORT = 80,
  INTERNET_DEFAULT_HTTPS_PORT = 443,
  INTERNET_FLAG_RELOAD = 0x80000000u,
  INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000u,
  INTERNET_FLAG_SECURE = 0x00800000u,
};

// Last-error values the stand-in reports.
enum : DWORD {
  QV_ERROR_SUCCESS = 0,
  QV_ERROR_INVALID_PARAMETER = 87,
  QV_ERROR_IO_PENDING = 997,
  QV_ERROR_INTERNET_TIMEOUT = 12002,
  QV_ERROR_INTERNET_NAME_NOT_RESOLVED = 12007,
  QV_ERROR_INTERNET_CANNOT_CONNECT = 12029,
  QV_ERROR_INTERNET_CONNECTION_RESET = 12031,
  QV_ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152,
  QV_ERROR_INTERNET_SECURE_FAILURE = 12175,
  QV_ERROR_HTTP_STATUS = 12300,  // the server answered, with a status outside 200-299
  QV_ERROR_INTERNET_OUT_OF_MEMORY = 8,
};

// The calls, with the meanings the HTTP client relies on.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, uintptr_t context);
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, uintptr_t context);
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, const void* optional,
                      DWORD optionalLength);
BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* bytesAvailable, DWORD flags, uintptr_t context);
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD bytesToRead, DWORD* bytesRead);
BOOL InternetCloseHandle(HINTERNET handle);
// The last error of the calling thread's most recent failing call above.
DWORD QVInetGetLastError();

// Connection manager: establish (synchronous, with a timeout in ms) and release. On a
// desktop the network is always there, so both succeed; the handle is a token.
struct QVConnMgrConnectionInfo {
  DWORD size, params, flags, priority;
  BOOL exclusive, disabled;
  uint8_t destinationNetwork[16];
};
typedef void* QVConnHandle;
long QVConnMgrEstablishConnectionSync(const QVConnMgrConnectionInfo* info, QVConnHandle* connection,
                                      DWORD timeoutMs, DWORD* status);
long QVConnMgrReleaseConnection(QVConnHandle connection, long cache);

// The whole API as a table, so tests can put a scripted fake in place of the sockets.
struct QVInetApi {
  decltype(&InternetOpenW) open;
  decltype(&InternetConnectW) connect;
  decltype(&HttpOpenRequestW) openRequest;
  decltype(&HttpSendRequestW) sendRequest;
  decltype(&InternetQueryDataAvailable) queryDataAvailable;
  decltype(&InternetReadFile) readFile;
  decltype(&InternetCloseHandle) closeHandle;
  decltype(&QVInetGetLastError) getLastError;
  decltype(&QVConnMgrEstablishConnectionSync) establish;
  decltype(&QVConnMgrReleaseConnection) release;
};
// The table in use: the socket implementation unless a test installed another.
const QVInetApi* QVInetCurrentApi();
// Installs a table (null restores the socket implementation).
void QVInetSetApi(const QVInetApi* api);

// Timeouts in ms, read from the settings VZ_HTTP_CONNECT_TIMEOUT_MS, VZ_HTTP_SEND_TIMEOUT_MS
// and VZ_HTTP_RECEIVE_TIMEOUT_MS when an Internet handle is opened (default 15000 each). The
// send and receive timeouts count from the last byte that moved; totalMs
// (VZ_HTTP_TOTAL_TIMEOUT_MS, default 60000) bounds a request from HttpOpenRequestW to its
// last byte, so a peer that trickles bytes cannot hold it open for ever.
struct QVInetTimeouts {
  DWORD connectMs, sendMs, receiveMs, totalMs;
};
QVInetTimeouts QVInetDefaultTimeouts();

// ---- Reply parsing -------------------------------------------------------------------------
// The head of an HTTP/1.x reply found at the start of a buffer.
struct QVInetReplyHead {
  // QV_ERROR_SUCCESS: the head is complete and the status is 2xx. QV_ERROR_IO_PENDING: the
  // blank line that ends the head has not arrived yet. QV_ERROR_HTTP_STATUS: complete, with a
  // status outside 200-299. QV_ERROR_HTTP_INVALID_SERVER_RESPONSE: not a reply we accept
  // (bad status line, bad Content-Length, a head over 64 KiB).
  DWORD error = QV_ERROR_IO_PENDING;
  int statusCode = 0;  // when the status line was read
  bool haveLength = false;
  uint64_t contentLength = 0;
  // Where the body starts in the buffer and how many of its bytes the buffer holds (never
  // more than the announced length); set when error is QV_ERROR_SUCCESS.
  size_t bodyOffset = 0, bodySize = 0;
};
// Parses the status line and header lines of the reply held in bytes[0, size) and locates
// its body. Reads nothing outside the buffer; any bytes are safe input. The socket
// implementation parses every reply through it.
QVInetReplyHead QVInetParseReply(const void* bytes, size_t size);

// Receive steps the socket implementation has taken (one wait on the socket and at most one
// read each), counted over the process; tests measure a poll's work with it.
uint64_t QVInetReceiveCount();
