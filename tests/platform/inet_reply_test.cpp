// The HTTP reply parser of the Internet stand-in, on bytes alone: the status line, the header
// lines, where the body starts and how much of it the buffer holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/qv_inet.h"

namespace {

// A reply is judged from whatever bytes have arrived: it is pending until the blank line that ends
// the head, and after that it is either a success that locates the body or an error. The table
// runs one reply per rule through QVInetParseReply and compares the fields of the answer. The
// second test probes the size limit of the head at its exact edge and cuts a good reply at each
// length short of the blank line.
TEST(InetReplyParser, HeadsAnswerTheirStatusLengthAndBody) {
  // Fields not reached by the parser keep 0 or false. A malformed status line therefore expects
  // status 0, while a bad Content-Length comes after the status was read and still expects 200.
  struct Case {
    const char* name;
    std::string bytes;
    DWORD error;
    int statusCode;
    bool haveLength;
    uint64_t length;
    std::string body;  // the bytes at bodyOffset, bodySize long
  } cases[] = {
      {"whole", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", QV_ERROR_SUCCESS, 200, true, 5, "hello"},
      {"body not all here yet", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhel", QV_ERROR_SUCCESS, 200,
       true, 9, "hel"},
      {"bytes past the length", "HTTP/1.0 200 OK\r\ncontent-LENGTH:\t2\r\n\r\nhello", QV_ERROR_SUCCESS, 200,
       true, 2, "he"},
      {"no length", "HTTP/1.0 204 No\r\nX: y\r\n\r\nrest", QV_ERROR_SUCCESS, 204, false, 0, "rest"},
      {"no header lines", "HTTP/1.0 200 OK\r\n\r\n", QV_ERROR_SUCCESS, 200, false, 0, ""},
      {"lines without a colon ignored", "HTTP/1.0 200 OK\r\nnonsense\r\nContent-Length: 1\r\n\r\nab",
       QV_ERROR_SUCCESS, 200, true, 1, "a"},
      {"the last length counts", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 3\r\n\r\nabcd",
       QV_ERROR_SUCCESS, 200, true, 3, "abc"},
      {"blank line not yet", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", QV_ERROR_IO_PENDING, 0, false, 0,
       ""},
      {"nothing", "", QV_ERROR_IO_PENDING, 0, false, 0, ""},
      {"not found", "HTTP/1.0 404 Missing\r\nContent-Length: 3\r\n\r\nabc", QV_ERROR_HTTP_STATUS, 404, true,
       3, ""},
      {"redirect", "HTTP/1.0 302 Moved\r\n\r\n", QV_ERROR_HTTP_STATUS, 302, false, 0, ""},
      {"below 200", "HTTP/1.0 199 Early\r\n\r\n", QV_ERROR_HTTP_STATUS, 199, false, 0, ""},
      {"not HTTP", "HTTX/1.0 200 OK\r\n\r\n", QV_ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, false, 0, ""},
      {"short status", "HTTP/1.0 20\r\n\r\n", QV_ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, false, 0, ""},
      {"no blank after the version", "HTTP/1.0\r\n\r\n", QV_ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, false, 0,
       ""},
      {"letters in the status", "HTTP/1.0 2x0 OK\r\n\r\n", QV_ERROR_HTTP_INVALID_SERVER_RESPONSE, 0, false, 0,
       ""},
      {"empty length", "HTTP/1.0 200 OK\r\nContent-Length:  \r\n\r\n", QV_ERROR_HTTP_INVALID_SERVER_RESPONSE,
       200, false, 0, ""},
      {"length not a number", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n",
       QV_ERROR_HTTP_INVALID_SERVER_RESPONSE, 200, false, 0, ""},
      {"length past 2^40", "HTTP/1.0 200 OK\r\nContent-Length: 1099511627777\r\n\r\n",
       QV_ERROR_HTTP_INVALID_SERVER_RESPONSE, 200, false, 0, ""},
      {"length of 2^40", "HTTP/1.0 200 OK\r\nContent-Length: 1099511627776\r\n\r\nx", QV_ERROR_SUCCESS, 200,
       true, 1ull << 40, "x"},
  };
  for (const Case& c : cases) {
    QVInetReplyHead h = QVInetParseReply(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(h.error, c.error) << c.name;
    EXPECT_EQ(h.statusCode, c.statusCode) << c.name;
    EXPECT_EQ(h.haveLength, c.haveLength) << c.name;
    // This is the announced length, not the count in hand: "body not all here yet" answers 9 while
    // three bytes are present. Without a usable length it is 0, so haveLength is what tells an
    // absent length from a stated zero.
    EXPECT_EQ(h.contentLength, c.length) << c.name;
    if (h.error == QV_ERROR_SUCCESS) {
      // Checked first because substr would quietly shorten a range that runs past the end. The
      // body is the smaller of the announced length and the bytes in hand: 2 of 5 for "bytes past
      // the length", 3 of 9 for "body not all here yet". With no length it is everything after the
      // blank line.
      ASSERT_LE(h.bodyOffset + h.bodySize, c.bytes.size()) << c.name;
      EXPECT_EQ(c.bytes.substr(h.bodyOffset, h.bodySize), c.body) << c.name;
    } else {
      // A refused reply offers no body, even where bytes follow the head, as in the 404 case.
      EXPECT_EQ(h.bodySize, 0u) << c.name;
    }
  }
}

TEST(InetReplyParser, HeadsOver64KiBAreRefusedAndCutHeadsStayPending) {
  std::string head = "HTTP/1.0 200 OK\r\n";
  while (head.size() < 64 * 1024 - 2) head += "X: " + std::string(40, 'p') + "\r\n";
  head.resize(64 * 1024 - 2);
  // Ending exactly at 64 KiB is accepted; one byte more is not.
  std::string fits = head.substr(0, 64 * 1024 - 4) + "\r\n\r\n";
  EXPECT_EQ(QVInetParseReply(fits.data(), fits.size()).error, QV_ERROR_SUCCESS);
  std::string over = head.substr(0, 64 * 1024 - 3) + "\r\n\r\n";
  EXPECT_EQ(QVInetParseReply(over.data(), over.size()).error, QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
  std::string endless(64 * 1024 + 1, 'a');
  EXPECT_EQ(QVInetParseReply(endless.data(), endless.size()).error, QV_ERROR_HTTP_INVALID_SERVER_RESPONSE);
  // These bytes do not start with HTTP and still answer pending, so the status line is not judged
  // before the blank line is there.
  EXPECT_EQ(QVInetParseReply(endless.data(), 64 * 1024).error, QV_ERROR_IO_PENDING);
  // Every cut of a whole reply short of its blank line is pending, never more.
  const std::string whole = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
  // The blank line's four bytes start at offset 34, so end is 38 and the loop tries lengths 0 to
  // 37.
  const size_t end = whole.find("\r\n\r\n") + 4;
  for (size_t n = 0; n < end; ++n)
    EXPECT_EQ(QVInetParseReply(whole.data(), n).error, QV_ERROR_IO_PENDING) << n;
  // A null pointer counts as nothing received, even with a size of 10.
  EXPECT_EQ(QVInetParseReply(nullptr, 10).error, QV_ERROR_IO_PENDING);
}

}  // namespace
