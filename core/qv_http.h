// The core library's HTTP client: one request at a time, a small state machine advanced by
// one poll per frame, so a download needs no thread of its own. The body collects in memory
// as a list of chunks, one per read, up to a fixed cap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "platform/qv_inet.h"
#include "platform/qv_wintypes.h"

// The body of a reply: its chunks in arrival order and their total size.
class QVHttpResponse {
 public:
  uint32_t totalSize() const { return m_total; }
  size_t chunkCount() const { return m_chunks.size(); }
  // Adds a chunk and takes ownership of its bytes.
  void append(uint32_t size, std::unique_ptr<uint8_t[]> data);
  void clear();
  // Joins all chunks into one.
  [[nodiscard]] QVStatus flatten();
  // Copies up to max bytes from byte offset into buffer, across chunk boundaries; answers
  // the number of bytes copied.
  uint32_t read(uint32_t offset, uint32_t max, void* buffer) const;

 private:
  struct Chunk {
    uint32_t size;
    std::unique_ptr<uint8_t[]> data;
  };
  std::vector<Chunk> m_chunks;
  uint32_t m_total = 0;
};

// Results of the last request.
enum QVHttpStatus : uint32_t {
  QVHTTP_OK = 0,
  QVHTTP_CANCELLED = 1,
  QVHTTP_NOURL = 2,
  QVHTTP_BUSY = 3,
  QVHTTP_SENDFAILED = 4,
  QVHTTP_OPENREQUESTFAILED = 5,
  QVHTTP_CONNECTFAILED = 6,
  QVHTTP_OPENFAILED = 7,
  QVHTTP_READFAILED = 8,
  QVHTTP_NOMEMORY = 9,
};

// Request states: the step the next poll performs.
enum QVHttpState : uint32_t {
  QVHTTPSTATE_IDLE = 0,
  QVHTTPSTATE_OPEN = 1,
  QVHTTPSTATE_CONNECT = 2,
  QVHTTPSTATE_OPENREQUEST = 3,
  QVHTTPSTATE_SEND = 4,
  QVHTTPSTATE_READ = 5,
  QVHTTPSTATE_CLOSEREQUEST = 6,
  QVHTTPSTATE_CLOSECONNECTION = 7,
  QVHTTPSTATE_CLOSEINTERNET = 8,
};

class CQVAsyncHttp {
 public:
  // Replies larger than this are refused (status 9) rather than held in memory.
  static constexpr uint32_t kMaxResponseBytes = 1024 * 1024;

  CQVAsyncHttp() = default;
  virtual ~CQVAsyncHttp() = default;
  CQVAsyncHttp(const CQVAsyncHttp&) = delete;
  CQVAsyncHttp& operator=(const CQVAsyncHttp&) = delete;

  [[nodiscard]] virtual QVStatus connect() = 0;
  [[nodiscard]] virtual QVStatus disconnect() = 0;
  [[nodiscard]] virtual QVStatus start(uint32_t secure) = 0;
  [[nodiscard]] virtual QVStatus cancel() = 0;
  [[nodiscard]] virtual QVStatus poll() = 0;

  // Owned copies; a null or empty text leaves none.
  [[nodiscard]] QVStatus setUrl(const WCHAR* url);
  [[nodiscard]] QVStatus setHeaders(const WCHAR* headers);
  // Kept narrowed to one byte per character; a body makes the request a POST.
  [[nodiscard]] QVStatus setBody(const WCHAR* body);

  uint8_t busy() const { return m_busy; }
  uint32_t status() const { return m_status; }
  uint32_t state() const { return m_state; }
  const QVHttpResponse& response() const { return m_response; }
  QVHttpResponse& response() { return m_response; }

 protected:
  uint8_t m_busy = 0;
  uint32_t m_status = QVHTTP_OK;
  QVHttpResponse m_response;
  std::u16string m_url;
  bool m_hasHeaders = false;
  std::u16string m_headers;
  bool m_hasBody = false;
  std::string m_body;
  uint32_t m_secure = 0;
  uint32_t m_state = QVHTTPSTATE_IDLE;
};

// The client on the platform's Internet calls and its connection manager.
class CQVAsyncHttpWin32 : public CQVAsyncHttp {
 public:
  CQVAsyncHttpWin32() = default;
  ~CQVAsyncHttpWin32() override;

  [[nodiscard]] QVStatus connect() override;
  [[nodiscard]] QVStatus disconnect() override;
  [[nodiscard]] QVStatus start(uint32_t secure) override;
  [[nodiscard]] QVStatus cancel() override;
  [[nodiscard]] QVStatus poll() override;

 private:
  void closeAll();
  // True when the last failing platform call only means "not yet": the step is retried.
  static bool pending();

  QVConnHandle m_connection = nullptr;
  HINTERNET m_internet = nullptr;
  HINTERNET m_host = nullptr;
  HINTERNET m_request = nullptr;
};
