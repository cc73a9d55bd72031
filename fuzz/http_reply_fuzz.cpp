// HTTP replies: the bytes are everything a server sends back (status line, headers, body)
// before it closes. They are served once by a loopback server, and the core's client reads
// them through the platform's socket stand-in, which parses the status line, the headers and
// Content-Length and collects the body; the collected body must fit the client's cap.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/qv_http.h"
#include "tests/support/vz_http_server.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A server that closes ends every request; a short receive timeout bounds the rest.
  setenv("VZ_HTTP_RECEIVE_TIMEOUT_MS", "200", 1);
  setenv("VZ_HTTP_CONNECT_TIMEOUT_MS", "1000", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (256u << 10)) return 0;
  vztest::HttpReplyScript script;
  script.pieces.push_back({std::string(reinterpret_cast<const char*>(data), size), 0});
  vztest::LoopbackHttpServer server(script);
  CQVAsyncHttpWin32 http;
  const std::string url = server.hostPort() + "/x";
  std::u16string wide(url.begin(), url.end());
  if (http.setUrl(wide.c_str()) != QVSTATUS_OK || http.connect() != QVSTATUS_OK) return 0;
  if (http.start(0) == QVSTATUS_OK)
    for (int polls = 0; polls < 20000 && http.busy(); ++polls) (void)http.poll();
  if (http.response().totalSize() > CQVAsyncHttp::kMaxResponseBytes) __builtin_trap();
  (void)http.cancel();
  (void)http.disconnect();
  return 0;
}
