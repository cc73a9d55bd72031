// Loopback HTTP server for tests (see vz_http_server.h).
#include "tests/support/vz_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace vztest {

// Builds a scripted HTTP/1.0 reply and plays it to each connection from one background thread. The
// listening socket is bound before that thread starts, so the port is known once the constructor
// returns. The thread serves one connection to its end before it accepts the next. It shares the
// request list with callers under m_lock, while the stalled sockets belong to it alone until the
// destructor has joined it.
HttpReplyScript HttpReplyScript::Make(int status, const std::string& body, bool withLength, size_t pieceSize,
                                      int pauseMs) {
  std::string text = "HTTP/1.0 " + std::to_string(status) + (status / 100 == 2 ? " OK" : " Error") + "\r\n";
  text += "Content-Type: text/plain\r\n";
  if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n" + body;
  HttpReplyScript s;
  // Zero means one piece for the whole reply; a step of zero would keep the loop below from
  // advancing.
  if (pieceSize == 0) pieceSize = text.size();
  // The cuts ignore the border between head and body: 70 bytes in pieces of 32 give 32, 32 and 6,
  // with the pause before the second and third.
  for (size_t at = 0; at < text.size(); at += pieceSize)
    s.pieces.push_back({text.substr(at, pieceSize), at == 0 ? 0 : pauseMs});
  return s;
}

LoopbackHttpServer::LoopbackHttpServer(HttpReplyScript script) : m_script(std::move(script)) {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  listen(m_listen, 8);
  m_thread = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  m_stop = true;
  // The thread uses the listening socket and m_stalled, so it must have ended before either is
  // closed.
  m_thread.join();
  close(m_listen);
  for (int fd : m_stalled) close(fd);
}

std::string LoopbackHttpServer::hostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::vector<std::string> LoopbackHttpServer::requests() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_requests;
}

void LoopbackHttpServer::run() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    // The 20 ms limit lets the loop notice m_stop while no client connects.
    if (poll(&p, 1, 20) <= 0) continue;
    int fd = accept(m_listen, nullptr, nullptr);
    if (fd >= 0) serve(fd);
  }
}

void LoopbackHttpServer::serve(int fd) {
  std::string req;
  char buf[4096];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The head, then as many body bytes as its Content-Length announces.
  auto complete = [&req]() {
    size_t end = req.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    std::string head = req.substr(0, end + 2);
    for (char& c : head) c = char(tolower(static_cast<unsigned char>(c)));
    size_t at = head.find("\r\ncontent-length:");
    // The 17 characters skipped are the line break, the header's name and its colon. A request
    // without the header counts as having no body.
    size_t length = at == std::string::npos ? 0 : size_t(std::strtoul(head.c_str() + at + 17, nullptr, 10));
    // With the blank line found at 60 and a length of 10, the request is complete at 74 bytes.
    return req.size() >= end + 4 + length;
  };
  while (!complete() && std::chrono::steady_clock::now() < deadline && !m_stop) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.append(buf, size_t(n));
  }
  {
    std::lock_guard<std::mutex> g(m_lock);
    // A request cut short by the deadline, a hang-up or the stop is recorded as far as it came.
    m_requests.push_back(req);
  }
  // A client that went away (or a server that is going) ends the script early.
  bool gone = false;
  for (const auto& piece : m_script.pieces) {
    if (gone || m_stop) break;
    if (piece.pauseBeforeMs) std::this_thread::sleep_for(std::chrono::milliseconds(piece.pauseBeforeMs));
    size_t at = 0;
    while (at < piece.bytes.size()) {
      // MSG_NOSIGNAL turns a closed connection into an error result instead of a SIGPIPE that
      // would end the test process. A send may take only part of the piece, hence the loop.
      ssize_t n = send(fd, piece.bytes.data() + at, piece.bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) {
        gone = true;
        break;
      }
      at += size_t(n);
    }
  }
  switch (m_script.end) {
    case HttpReplyScript::End::Close: close(fd); break;
    case HttpReplyScript::End::Stall:
      m_stalled.push_back(fd);  // closed when the server goes
      break;
    case HttpReplyScript::End::Reset: {
      // Lingering switched on with a time of zero makes close send a reset instead of an orderly
      // end.
      linger lg{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
      close(fd);
      break;
    }
  }
}

}  // namespace vztest
