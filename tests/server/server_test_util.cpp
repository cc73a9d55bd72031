// Helpers of the server's tests (see server_test_util.h).
#include "tests/server/server_test_util.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "content/puzzle/vz_puzzle.h"

namespace vzserver_test {

namespace {

// Judges server replies and fetches them over a plain socket. GameRequest builds the request text,
// Exchange sends it over loopback and collects the raw bytes, and ParseHttp splits those into head
// and body. CheckReply takes such a body apart line by line, hands puzzle lines to CheckPuzzleLine
// and gathers the broken rules as text; it gives up early only when the two opening lines are
// wrong. The functions share no state, so each can be called alone.
bool IdChars(const std::string& s) {
  if (s.empty() || s.size() > VZ_ID_MAX) return false;
  for (char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  }
  return true;
}

// One character skips 1 to 15 grid cells; '0' is not a skip.
bool IsSkip(char c) { return (c >= '1' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The rules of one puzzle line; answers the first one broken, or "".
std::string CheckPuzzleLine(const std::string& line) {
  size_t semi = line.find(';');
  if (semi == std::string::npos) return "no ';'";
  if (line.find(';', semi + 1) != std::string::npos) return "a second ';'";
  if (line.find('"') != std::string::npos) return "a double quote";
  std::string category = line.substr(0, semi), layout = line.substr(semi + 1);
  std::string why;
  if (VZCheckCategory(category, &why) < 0) return "category: " + why;
  // Settles the empty layout first, since back() below needs at least one character.
  if (layout.empty() || !IsSkip(layout[0]))
    return "the layout does not start with a skip (grid cell 0 is a corner)";
  if (IsSkip(layout.back())) return "the layout ends with a skip (trailing empties are dropped)";
  for (char c : layout) {
    if (!IsSkip(c) && !VZIsPuzzleCell(c)) return std::string("layout character '") + c + "'";
  }
  // Walk the grid: a literal must land on a board cell, never on a corner.
  int grid = 0;
  // A skip moves 1 to 15 cells, a literal one. In "cA" the A lands on cell 12 and passes; in "dA"
  // it lands on 13, the end of the first row, and fails.
  for (char c : layout) {
    if (IsSkip(c)) {
      grid += c <= '9' ? c - '0' : c - 'a' + 10;
      continue;
    }
    if (grid == 0 || grid == 13 || grid == 42 || grid == 55) return "a literal on a corner";
    // Testing at literals is enough: the layout cannot end with a skip here, so one that overruns
    // the grid is caught at a later literal.
    if (grid > 55) return "past the grid";
    grid++;
  }
  std::string cells;
  if (VZDecodeLayout(layout, &cells) < 0) return "the layout does not decode";
  bool consonant = false;
  // 'A' lies below the range and E, I, O and U are in the list, so Y counts as a consonant.
  for (char c : cells) consonant = consonant || (c >= 'B' && c <= 'Z' && !std::strchr("EIOURSTLN", c));
  if (!consonant) return "no consonant outside RSTLN";
  return "";
}

}  // namespace

// parsed may be null. Otherwise it is written on both ways out and, when there are problems, holds
// what was read up to then, faulty puzzle lines included.
std::vector<std::string> CheckReply(const std::string& body, ReplyKind kind, ParsedReply* parsed) {
  std::vector<std::string> problems;
  auto fail = [&](size_t line, const std::string& why) {
    problems.push_back("line " + std::to_string(line + 1) + ": " + why);
  };
  if (body.size() >= VZ_REPLY_LIMIT) problems.push_back("reply of " + std::to_string(body.size()) + " bytes");
  // Unsigned, so bytes from 0x80 up compare as large and print as positive numbers. One report is
  // enough, hence the break.
  for (unsigned char c : body) {
    if (c != '\n' && (c < 0x20 || c > 0x7E)) {
      problems.push_back("byte " + std::to_string(c) + " outside printable ASCII and LF");
      break;
    }
  }
  if (body.empty() || body.back() != '\n') problems.push_back("the last line has no LF");
  std::vector<std::string> lines;
  // A final LF ends its line and opens no new one: "a\nb\n" gives two lines, while an empty line
  // in the middle is kept and judged.
  for (size_t at = 0; at < body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    lines.push_back(body.substr(at, end - at));
    at = end + 1;
  }
  ParsedReply out;
  if (lines.size() < 2 || lines[0] != "TYPE=9" || lines[1].rfind("SN=", 0) != 0) {
    problems.push_back("does not start with TYPE=9 and SN=");
    if (parsed) *parsed = out;
    return problems;
  }
  out.id = lines[1].substr(3);
  if (!IdChars(out.id)) fail(1, "id '" + out.id + "'");
  const char* block = kind == ReplyKind::Pack ? "TYPE=8" : "TYPE=7";
  const size_t perGame = kind == ReplyKind::Pack ? VZ_PACK_GAME_PUZZLES : VZ_GOTD_PUZZLES;
  int alerts = 0, expiries = 0;
  for (size_t i = 2; i < lines.size();) {
    const std::string& l = lines[i];
    if (l == block) {
      ReplyGame game;
      size_t j = i + 1;
      // Stops at a full game or at the next field line. A short game is reported at its TYPE line
      // and reading resumes at the line that cut it off; a surplus puzzle line goes back to the
      // outer loop, which rejects it.
      for (; j < lines.size() && game.lines.size() < perGame; j++) {
        const std::string& p = lines[j];
        if (p.rfind("TYPE=", 0) == 0 || p.rfind("ALERT=", 0) == 0 || p.rfind("EXP=", 0) == 0) break;
        std::string why = CheckPuzzleLine(p);
        if (!why.empty()) fail(j, why + ": " + p);
        game.lines.push_back(p);
      }
      if (game.lines.size() != perGame) fail(i, "a game of " + std::to_string(game.lines.size()));
      out.games.push_back(game);
      i = j;
      continue;
    }
    if (kind == ReplyKind::GameOfTheDay && l.rfind("ALERT=", 0) == 0) {
      out.alert = l.substr(6);
      alerts++;
      if (out.alert.empty() || out.alert.size() > VZ_ALERT_MAX)
        fail(i, "alert of " + std::to_string(out.alert.size()));
      if (out.alert.find_first_of(";\"") != std::string::npos) fail(i, "';' or '\"' in the alert");
    } else if (kind == ReplyKind::GameOfTheDay && l.rfind("EXP=", 0) == 0) {
      out.expiry = l.substr(4);
      expiries++;
      // Ten digits at most keeps stoull from throwing; the 32-bit limit is then checked on the
      // wider value.
      bool digits = !out.expiry.empty() && out.expiry.size() <= 10;
      for (char c : out.expiry) digits = digits && c >= '0' && c <= '9';
      if (!digits || std::stoull(out.expiry) > 4294967295ull) fail(i, "expiry '" + out.expiry + "'");
    } else {
      fail(i, "a line of no kind this reply may carry: " + l.substr(0, 40));
    }
    i++;
  }
  if (kind == ReplyKind::GameOfTheDay) {
    if (out.games.size() != 1) problems.push_back(std::to_string(out.games.size()) + " games of the day");
    if (alerts != 1 || expiries != 1) problems.push_back("not one ALERT and one EXP");
  } else if (out.games.empty()) {
    problems.push_back("a pack with no game");
  }
  if (parsed) *parsed = out;
  return problems;
}

std::string FixturePuzzleDir() { return std::string(VZ_SOURCE_DIR) + "/tests/fixtures/server_puzzles"; }
std::string ContentPuzzleDir() { return std::string(VZ_SOURCE_DIR) + "/content/src/puzzles"; }

// A failed load marks the test as failed but does not stop it; the caller still gets the pool.
VZPuzzlePool LoadPool(const std::string& dir) {
  VZPuzzlePool pool;
  std::string err;
  QVStatus status = VZPuzzlePool::load(dir, &pool, &err);
  EXPECT_EQ(status, QVSTATUS_OK) << err;
  return pool;
}

// A refused connection and a peer that sends nothing both answer an empty string.
std::string Exchange(int port, const std::string& request, size_t limit) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(uint16_t(port));
  std::string got;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return got;
  }
  for (size_t sent = 0; sent < request.size();) {
    // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error instead of a signal that would end the test program; the reply is still read
    // after that.
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += size_t(n);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buf[16384];
  // The short poll lets the deadline be tested about every 100 ms while the peer is silent. The
  // limit is tested before each read, so the result can exceed it by almost one buffer.
  while (got.size() < limit && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  close(fd);
  return got;
}

std::string HttpReply::header(const std::string& name) const {
  // Starting at the first CRLF passes over the status line. Each header is taken from one CRLF to
  // the next, and the first match wins.
  for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
    size_t end = head.find("\r\n", at + 2);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(at + 2, end - at - 2);
    size_t colon = line.find(':');
    // The colon must stand right after the name, or "Content" would match "Content-Length". Case
    // is ignored.
    if (colon != std::string::npos && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        colon == name.size()) {
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') v++;
      return line.substr(v);
    }
    at = end;
  }
  return "";
}

// Without a blank line or an HTTP/1 start the defaults come back, with complete false. The head
// keeps its last CRLF; the body is all that follows, whatever Content-Length says.
HttpReply ParseHttp(const std::string& raw) {
  HttpReply r;
  size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos || raw.rfind("HTTP/1.", 0) != 0) return r;
  r.complete = true;
  r.head = raw.substr(0, end + 2);
  // The status code follows the nine characters of "HTTP/1.x ".
  r.status = std::atoi(raw.c_str() + 9);
  r.body = raw.substr(end + 4);
  return r;
}

// sn goes in as it is, without percent-encoding. HTTP/1.1 requires the Host header and keeps
// connections open by default, so Exchange may wait for its deadline unless the server closes.
std::string GameRequest(const std::string& sn, bool gotd, bool http11) {
  std::string path = std::string(VZ_SERVER_PATH) + "?SN=" + sn + (gotd ? "&BKT=0&GOTD=1" : "&BKT=20");
  if (http11) return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  return "GET " + path + " HTTP/1.0\r\n\r\n";
}

}  // namespace vzserver_test
