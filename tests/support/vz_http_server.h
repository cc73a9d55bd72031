// A small threaded HTTP server on loopback for the client's tests. Each accepted
// connection reads one request and then plays a scripted reply: pieces of bytes with pauses
// between them, then a clean close, a stall (keeps the socket open, sends nothing) or a reset.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vztest {

struct HttpReplyScript {
  struct Piece {
    std::string bytes;
    int pauseBeforeMs = 0;
  };
  std::vector<Piece> pieces;
  enum class End { Close, Stall, Reset } end = End::Close;

  // A whole reply: status line, optional Content-Length, body, sent in pieces of pieceSize.
  static HttpReplyScript Make(int status, const std::string& body, bool withLength = true,
                              size_t pieceSize = 0, int pauseMs = 0);
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(HttpReplyScript script);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return m_port; }
  // "127.0.0.1:<port>", the form the client's URL takes for its host.
  std::string hostPort() const;
  // The requests received so far, as raw text.
  std::vector<std::string> requests();

 private:
  void run();
  void serve(int fd);

  HttpReplyScript m_script;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<std::string> m_requests;
  std::vector<int> m_stalled;
};

}  // namespace vztest
