// Helpers of the server's tests: the grammar checker of a reply, a raw HTTP exchange over a
// plain socket, and the puzzle pools the tests draw from.
#pragma once

#include <string>
#include <vector>

#include "server/vz_server_reply.h"

namespace vzserver_test {

enum class ReplyKind { Pack, GameOfTheDay };

// What a well-formed reply must hold, as the download protocol defines it. Answers every rule
// the body breaks (empty when it keeps them all); *games gets the games read, as pool lines.
struct ReplyGame {
  std::vector<std::string> lines;  // "CATEGORY;LAYOUT"
};
struct ParsedReply {
  std::string id;
  std::vector<ReplyGame> games;
  std::string alert;
  std::string expiry;
};
std::vector<std::string> CheckReply(const std::string& body, ReplyKind kind, ParsedReply* parsed);

// The small source folder of the server's tests and the game's own puzzle folder.
std::string FixturePuzzleDir();
std::string ContentPuzzleDir();
VZPuzzlePool LoadPool(const std::string& dir);

// One HTTP exchange on 127.0.0.1:port: sends `request` as it is, reads until the peer closes
// (or `limit` bytes, or a 10 s bound). Answers the raw bytes received.
std::string Exchange(int port, const std::string& request, size_t limit = size_t(4) << 20);
struct HttpReply {
  bool complete = false;  // a head was read
  int status = 0;
  std::string head;  // status line and headers, CRLF kept
  std::string body;
  std::string header(const std::string& name) const;  // "" when absent
};
HttpReply ParseHttp(const std::string& raw);
// The request line the game sends for a pack or the game of the day.
std::string GameRequest(const std::string& sn, bool gotd, bool http11 = false);

}  // namespace vzserver_test
