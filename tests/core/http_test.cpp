// The HTTP client: its state machine against a scripted fake of the Internet calls, and
// whole requests against a real server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/qv_http.h"
#include "tests/support/vz_http_server.h"

namespace {

// Drives CQVAsyncHttpWin32 through setUrl, start and repeated poll calls until busy() is zero,
// then compares the status, the body and what the other side recorded. HttpFakeTest installs
// kFakeApi, whose plain functions reach the current test's Fake through g_fake, so that pointer
// has to be set for as long as a request runs. HttpLoopbackTest leaves the table alone and
// shortens the client's timeouts through environment variables, which are removed again after each
// test. QVHttpResponse, which gathers the body in chunks, is also tested by itself.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Sized from the total and then trimmed to what read() delivered, so a short read shows up as a
// shorter string instead of trailing zero bytes.
std::string Body(const CQVAsyncHttp& http) {
  std::string out(http.response().totalSize(), '\0');
  uint32_t n = http.response().read(0, uint32_t(out.size()), out.data());
  out.resize(n);
  return out;
}

// ----- QVHttpResponse

TEST(HttpResponse, ReadCrossesChunkBoundaries) {
  QVHttpResponse r;
  // The chunks cover offsets 0-2, 3-6 and 7-11. A read of 6 bytes at offset 5 therefore takes "fg"
  // from the second and "hijk" from the third.
  const char* parts[] = {"abc", "defg", "hijkl"};
  for (const char* p : parts) {
    std::unique_ptr<uint8_t[]> d(new uint8_t[strlen(p)]);
    memcpy(d.get(), p, strlen(p));
    // The response takes over the buffer, so each chunk needs an allocation of its own.
    r.append(uint32_t(strlen(p)), std::move(d));
  }
  EXPECT_EQ(r.totalSize(), 12u);
  char buf[16] = {};
  EXPECT_EQ(r.read(5, 6, buf), 6u);  // from inside the second chunk into the third
  EXPECT_EQ(std::string(buf, 6), "fghijk");
  // A read that begins at the end gives 0, and one that asks for more than is left is cut to the
  // 12 bytes there are.
  EXPECT_EQ(r.read(12, 4, buf), 0u);
  EXPECT_EQ(r.read(0, 100, buf), 12u);
  ASSERT_EQ(r.flatten(), QVSTATUS_OK);
  EXPECT_EQ(r.chunkCount(), 1u);
  // Cleared so that bytes left by the earlier reads cannot pass for the result. Flattening must
  // not shift offsets: 2 to 6 is still "cdefg".
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(r.read(2, 5, buf), 5u);
  EXPECT_EQ(std::string(buf, 5), "cdefg");
}

// ----- scripted fake: each call succeeds or fails as the test says, one step per poll

struct Fake {
  int failAt = 0;  // 1 open, 2 connect, 3 open request, 4 send, 5 query
  int reads = 0;   // reads that deliver data before the end
  int readsDone = 0;
  // Raised by Handle() and lowered by FClose, so zero after a request means that as many handles
  // were closed as were opened.
  int openHandles = 0;
  std::vector<std::string> calls;
};
// The call table holds bare function pointers with no context argument, so the fakes find their
// test through this global.
Fake* g_fake = nullptr;
DWORD g_fakeError = 0;
// Only its address is used, as a handle that is not null. All handles are equal, so the fake can
// count them but not tell them apart.
int g_token;

HINTERNET Handle() {
  ++g_fake->openHandles;
  return reinterpret_cast<HINTERNET>(&g_token);
}
HINTERNET FOpen(LPCWSTR agent, DWORD access, LPCWSTR, LPCWSTR, DWORD) {
  // Only the first letter of the agent is looked at: 'C' is logged as CeHttp, anything else as
  // "?".
  g_fake->calls.push_back("open " + std::string(agent[0] == u'C' ? "CeHttp" : "?") + " " +
                          std::to_string(access));
  if (g_fake->failAt == 1) return nullptr;
  return Handle();
}
HINTERNET FConnect(HINTERNET, LPCWSTR server, INTERNET_PORT port, LPCWSTR, LPCWSTR, DWORD, DWORD, uintptr_t) {
  std::string s;
  // Narrowed one character at a time, which keeps the text intact as long as it is ASCII, as the
  // URLs in these tests are.
  for (const WCHAR* p = server; *p; ++p) s.push_back(char(*p));
  g_fake->calls.push_back("connect " + s + " " + std::to_string(port));
  g_fakeError = 0;
  if (g_fake->failAt == 2) return nullptr;
  return Handle();
}
HINTERNET FOpenRequest(HINTERNET, LPCWSTR verb, LPCWSTR path, LPCWSTR, LPCWSTR, LPCWSTR*, DWORD flags,
                       uintptr_t) {
  std::string v, p;
  for (const WCHAR* c = verb; *c; ++c) v.push_back(char(*c));
  for (const WCHAR* c = path; *c; ++c) p.push_back(char(*c));
  char f[16];
  // Eight fixed hex digits, so that the log can be compared as plain text, for example "84000000".
  snprintf(f, sizeof f, "%08X", flags);
  g_fake->calls.push_back("request " + v + " " + p + " " + f);
  if (g_fake->failAt == 3) return nullptr;
  return Handle();
}
BOOL FSend(HINTERNET, LPCWSTR, DWORD, const void*, DWORD) {
  g_fake->calls.push_back("send");
  return g_fake->failAt == 4 ? FALSE : TRUE;
}
// Announces 4 bytes while scripted reads remain and then 0, which the client takes as the end of
// the body. With reads = 3 the answers are 4, 4, 4, 0.
BOOL FQuery(HINTERNET, DWORD* n, DWORD, uintptr_t) {
  if (g_fake->failAt == 5) return FALSE;
  *n = g_fake->readsDone < g_fake->reads ? 4 : 0;
  return TRUE;
}
BOOL FRead(HINTERNET, void* buf, DWORD want, DWORD* got) {
  // The fill letter follows the number of the read, "aaaa" and then "bbbb", so a lost, repeated or
  // swapped chunk changes the body.
  memset(buf, 'a' + g_fake->readsDone, want);
  *got = want;
  ++g_fake->readsDone;
  return TRUE;
}
BOOL FClose(HINTERNET) {
  --g_fake->openHandles;
  g_fake->calls.push_back("close");
  return TRUE;
}
DWORD FError() { return g_fakeError; }
// Logs the values the client filled in, so that a test can check the structure's size, its flags
// and the timeout in one string.
long FEstablish(const QVConnMgrConnectionInfo* info, QVConnHandle* h, DWORD timeout, DWORD*) {
  g_fake->calls.push_back("establish " + std::to_string(info->size) + " " + std::to_string(info->flags) +
                          " " + std::to_string(timeout));
  *h = &g_token;
  return 0;
}
long FRelease(QVConnHandle, long cache) {
  g_fake->calls.push_back("release " + std::to_string(cache));
  return 0;
}
// Initialised by position, so the order here has to follow the members of QVInetApi.
const QVInetApi kFakeApi = {FOpen, FConnect, FOpenRequest, FSend,      FQuery,
                            FRead, FClose,   FError,       FEstablish, FRelease};

class HttpFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &fake;
    QVInetSetApi(&kFakeApi);
  }
  void TearDown() override {
    // The table goes back first, while g_fake is still valid, so that no fake function can be
    // reached with a null pointer.
    QVInetSetApi(nullptr);
    g_fake = nullptr;
  }
  // Polls until the request is idle; answers the number of polls.
  int RunToIdle(CQVAsyncHttp& http) {
    int polls = 0;
    // The limit turns a state machine that never gets idle into a wrong poll count instead of a
    // hanging test.
    while (http.busy() && polls < 1000) {
      EXPECT_GE(http.poll(), 0);
      ++polls;
    }
    return polls;
  }
  Fake fake;
};

TEST_F(HttpFakeTest, EachFailingStepEndsWithItsStatusAfterClosingWhatIsOpen) {
  // The poll counts follow from one step per poll, with one more for each handle to close. A
  // failing connect takes open, connect and one close, 3 in all; a failing send takes four calls
  // and three closes, 7; a failing query takes five calls and three closes, 8.
  struct Case {
    int failAt;
    uint32_t status;
    int polls;
  } cases[] = {
      {1, QVHTTP_OPENFAILED, 1}, {2, QVHTTP_CONNECTFAILED, 3}, {3, QVHTTP_OPENREQUESTFAILED, 5},
      {4, QVHTTP_SENDFAILED, 7}, {5, QVHTTP_READFAILED, 8},
  };
  for (const Case& c : cases) {
    // Assigned in place, so g_fake keeps pointing at the right object while the counters and the
    // log start afresh for each case.
    fake = Fake{};
    fake.failAt = c.failAt;
    CQVAsyncHttpWin32 http;
    ASSERT_EQ(http.setUrl(u"example.org/a/b?SN=NULL"), QVSTATUS_OK);
    ASSERT_EQ(http.start(0), QVSTATUS_OK);
    EXPECT_EQ(RunToIdle(http), c.polls) << "failing step " << c.failAt;
    EXPECT_EQ(http.status(), c.status) << "failing step " << c.failAt;
    EXPECT_EQ(fake.openHandles, 0) << "failing step " << c.failAt;
  }
}

TEST_F(HttpFakeTest, ReadsBecomeChunksAndTheCallsCarryTheExpectedValues) {
  fake.reads = 3;
  CQVAsyncHttpWin32 http;
  // Connecting first is what puts the "establish" entry at the head of the log.
  ASSERT_EQ(http.connect(), QVSTATUS_OK);
  EXPECT_GE(http.setUrl(u"puzzles.example:8080/PuzzleServer/x.php?SN=NULL&BKT=20"), 0);
  ASSERT_EQ(http.start(0), QVSTATUS_OK);
  // Open, connect, request and send make 4 polls, the query that answers 0 makes 1 and the three
  // closes make 3, which gives the 8 besides the reads.
  EXPECT_EQ(RunToIdle(http), 3 + 8);  // k reads take k + 8 polls
  EXPECT_EQ(http.status(), QVHTTP_OK);
  EXPECT_EQ(http.response().chunkCount(), 3u);
  EXPECT_EQ(Body(http), "aaaabbbbcccc");
  EXPECT_EQ(fake.openHandles, 0);
  // Stops the test before the indexing below could run past the end of a short log.
  ASSERT_GE(fake.calls.size(), 4u);
  EXPECT_EQ(fake.calls[0], "establish 64 15 30000");
  EXPECT_EQ(fake.calls[1], "open CeHttp 1");
  // The server text keeps its ":8080" while the port argument stays 80.
  EXPECT_EQ(fake.calls[2], "connect puzzles.example:8080 80");
  EXPECT_EQ(fake.calls[3], "request GET /PuzzleServer/x.php?SN=NULL&BKT=20 84000000");
  (void)http.disconnect();
  EXPECT_EQ(fake.calls.back(), "release 1");
}

TEST_F(HttpFakeTest, StartRefusesBadUrlsAndLeavesARunningRequestAlone) {
  CQVAsyncHttpWin32 http;
  EXPECT_EQ(http.start(0), QVSTATUS_FAILED);
  EXPECT_EQ(http.status(), QVHTTP_NOURL);
  // In turn: empty, no path, a space in the path, a line break that would start a header line of
  // its own, and no host. setUrl takes them all; it is start that refuses, and it leaves the
  // client idle.
  for (const char16_t* bad : {u"", u"hostonly", u"host/a b", u"host/a\r\nX: y", u"/nohost"}) {
    EXPECT_GE(http.setUrl(bad), 0);
    EXPECT_EQ(http.start(0), QVSTATUS_FAILED);
    EXPECT_EQ(http.status(), QVHTTP_NOURL);
    EXPECT_EQ(http.busy(), 0);
  }
  fake.reads = 1;
  EXPECT_GE(http.setUrl(u"host/path"), 0);
  ASSERT_EQ(http.start(0), QVSTATUS_OK);
  // One step is taken so that the second start meets a request under way. Were that start to begin
  // again, it would open a second session.
  EXPECT_GE(http.poll(), 0);
  EXPECT_EQ(http.start(0), QVSTATUS_OK);  // busy: nothing changes
  RunToIdle(http);
  EXPECT_EQ(http.status(), QVHTTP_OK);
  EXPECT_EQ(Body(http), "aaaa");
}

TEST_F(HttpFakeTest, CancelStopsAtOnceAndKeepsWhatArrived) {
  fake.reads = 5;
  CQVAsyncHttpWin32 http;
  EXPECT_GE(http.setUrl(u"host/path"), 0);
  ASSERT_EQ(http.start(0), QVSTATUS_OK);
  for (int i = 0; i < 6; ++i) EXPECT_GE(http.poll(), 0);  // open, connect, request, send, two reads
  (void)http.cancel();
  // No poll follows the cancel, so it has to close the session, connection and request handles
  // itself instead of leaving them to later steps.
  EXPECT_EQ(http.status(), QVHTTP_CANCELLED);
  EXPECT_EQ(http.busy(), 0);
  EXPECT_EQ(http.state(), QVHTTPSTATE_IDLE);
  EXPECT_EQ(fake.openHandles, 0);
  // Two of the five scripted reads had been done, and their 8 bytes stay readable after the
  // cancel.
  EXPECT_EQ(Body(http), "aaaabbbb");
}

// ----- real server on loopback

class HttpLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short limits let the stalled reply fail well inside the 20 seconds that Get allows. The last
    // argument replaces a value already present in the environment.
    setenv("VZ_HTTP_CONNECT_TIMEOUT_MS", "2000", 1);
    setenv("VZ_HTTP_SEND_TIMEOUT_MS", "2000", 1);
    setenv("VZ_HTTP_RECEIVE_TIMEOUT_MS", "1500", 1);
  }
  void TearDown() override {
    unsetenv("VZ_HTTP_CONNECT_TIMEOUT_MS");
    unsetenv("VZ_HTTP_SEND_TIMEOUT_MS");
    unsetenv("VZ_HTTP_RECEIVE_TIMEOUT_MS");
  }
  // Runs one GET of path against host as the frame loop would; answers the status.
  uint32_t Get(CQVAsyncHttpWin32& http, const std::string& host, const std::string& path) {
    EXPECT_GE(http.setUrl(Wide(host + path).c_str()), 0);
    EXPECT_EQ(http.start(0), QVSTATUS_OK);
    // A bound on real time, since the number of polls a request needs here depends on the network
    // stack and not on a script.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (http.busy() && std::chrono::steady_clock::now() < deadline) EXPECT_GE(http.poll(), 0);
    EXPECT_EQ(http.busy(), 0) << "request did not finish";
    return http.status();
  }
};

TEST_F(HttpLoopbackTest, RepliesEndWithTheRightStatus) {
  // Ten bytes over the limit, enough to show that the cap itself is enforced.
  std::string big(CQVAsyncHttp::kMaxResponseBytes + 10, 'x');
  struct Case {
    const char* name;
    vztest::HttpReplyScript script;
    uint32_t status;
    std::string body;  // checked when status is 0
  };
  // Four bytes are taken off after the reply was built, so its head still states 10 bytes while 6
  // arrive. The reset case has the same gap but ends the connection differently.
  auto cut = vztest::HttpReplyScript::Make(200, "0123456789");
  cut.pieces.back().bytes.resize(cut.pieces.back().bytes.size() - 4);
  auto reset = vztest::HttpReplyScript::Make(200, "0123456789");
  reset.pieces.back().bytes.resize(reset.pieces.back().bytes.size() - 4);
  reset.end = vztest::HttpReplyScript::End::Reset;
  // Three bytes are held back and the connection stays open, so only the receive timeout can end
  // this request.
  auto stall = vztest::HttpReplyScript::Make(200, "0123456789", true, 0, 0);
  stall.pieces.back().bytes.resize(stall.pieces.back().bytes.size() - 3);
  stall.end = vztest::HttpReplyScript::End::Stall;
  // The cases separate two questions. A missing length is fine when the connection closes
  // normally, but a stated length has to be met. The 404 and 500 replies fail whether or not they
  // have a body, and a body over the cap gives QVHTTP_NOMEMORY whether or not its length was
  // announced.
  std::vector<Case> cases = {
      {"normal", vztest::HttpReplyScript::Make(200, "TYPE=9\nSN=abc\n"), QVHTTP_OK, "TYPE=9\nSN=abc\n"},
      {"slow, in pieces", vztest::HttpReplyScript::Make(200, std::string(3000, 'p'), true, 700, 30),
       QVHTTP_OK, std::string(3000, 'p')},
      {"no length, ends at close", vztest::HttpReplyScript::Make(200, "abcdef", false), QVHTTP_OK, "abcdef"},
      {"not found", vztest::HttpReplyScript::Make(404, "missing"), QVHTTP_READFAILED, ""},
      {"server error", vztest::HttpReplyScript::Make(500, ""), QVHTTP_READFAILED, ""},
      {"cut short of its length", cut, QVHTTP_READFAILED, ""},
      {"reset", reset, QVHTTP_READFAILED, ""},
      {"stalled", stall, QVHTTP_READFAILED, ""},
      {"over the cap", vztest::HttpReplyScript::Make(200, big, false, 64 * 1024), QVHTTP_NOMEMORY, ""},
      {"over the cap, with its length", vztest::HttpReplyScript::Make(200, big, true, 64 * 1024),
       QVHTTP_NOMEMORY, ""},
      {"not found, no length", vztest::HttpReplyScript::Make(404, "missing", false), QVHTTP_READFAILED, ""},
      {"empty body", vztest::HttpReplyScript::Make(200, ""), QVHTTP_OK, ""},
  };
  for (Case& c : cases) {
    vztest::LoopbackHttpServer server(c.script);
    CQVAsyncHttpWin32 http;
    ASSERT_EQ(http.connect(), QVSTATUS_OK);
    EXPECT_EQ(Get(http, server.hostPort(), "/PuzzleServer/Vantaro2008.php?SN=NULL&BKT=20"), c.status)
        << c.name;
    if (c.status == QVHTTP_OK) { EXPECT_EQ(Body(http), c.body) << c.name; }
    // Holds for failed requests too: an oversized body must not be stored past the limit before it
    // is refused.
    EXPECT_LE(http.response().totalSize(), CQVAsyncHttp::kMaxResponseBytes) << c.name;
    auto reqs = server.requests();
    // Exactly one request, so a failure must not be retried behind the caller's back. It also
    // guards reqs[0] below.
    ASSERT_EQ(reqs.size(), 1u) << c.name;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(reqs[0].rfind("GET /PuzzleServer/Vantaro2008.php?SN=NULL&BKT=20 HTTP/1.0\r\n", 0), 0u)
        << c.name;
    // Stops at the colon because each server listens on a port of its own.
    EXPECT_NE(reqs[0].find("\r\nHost: 127.0.0.1:"), std::string::npos) << c.name;
    (void)http.disconnect();
  }
}

TEST_F(HttpLoopbackTest, UnreachableHostsAndSecureRequestsFail) {
  int port;
  {
    // Started only to learn a port number; once the scope ends, a connection to that port is
    // refused.
    vztest::LoopbackHttpServer gone(vztest::HttpReplyScript::Make(200, ""));
    port = gone.port();
  }  // nothing listens there any more
  CQVAsyncHttpWin32 http;
  EXPECT_EQ(Get(http, "127.0.0.1:" + std::to_string(port), "/x"), QVHTTP_CONNECTFAILED);
  // The .invalid domain is reserved and never resolves, so a failed lookup ends with the same
  // status as a refused connection. Using the same client again also shows that a failed request
  // does not block the next.
  EXPECT_EQ(Get(http, "no-such-host.invalid", "/x"), QVHTTP_CONNECTFAILED);

  vztest::LoopbackHttpServer server(vztest::HttpReplyScript::Make(200, "x"));
  EXPECT_GE(http.setUrl(Wide(server.hostPort() + "/x").c_str()), 0);
  // A secure request is accepted by start and fails only at the send step, so the error has to be
  // read from the status after polling.
  ASSERT_EQ(http.start(1), QVSTATUS_OK);
  for (int i = 0; i < 10000 && http.busy(); ++i) EXPECT_GE(http.poll(), 0);
  EXPECT_EQ(http.status(), QVHTTP_SENDFAILED);  // plain HTTP only
}

TEST_F(HttpLoopbackTest, NoPollWaitsLong) {
  auto script = vztest::HttpReplyScript::Make(200, "slow", true, 24, 300);
  vztest::LoopbackHttpServer server(script);
  CQVAsyncHttpWin32 http;
  // Raised above SetUp's 1500 so that the pauses between pieces stay far from the timeout;
  // TearDown removes it.
  setenv("VZ_HTTP_RECEIVE_TIMEOUT_MS", "3000", 1);
  EXPECT_GE(http.setUrl(Wide(server.hostPort() + "/x").c_str()), 0);
  ASSERT_EQ(http.start(0), QVSTATUS_OK);
  int polls = 0;
  while (http.busy() && polls < 100000) {
    EXPECT_GE(http.poll(), 0);
    ++polls;
  }
  EXPECT_EQ(http.status(), QVHTTP_OK);
  EXPECT_EQ(Body(http), "slow");
  // The reply took about a second; a poll that waited for it would have taken few polls.
  EXPECT_GT(polls, 20);
}

// A server that sends its reply's head a byte at a time: every poll takes one receive step at
// most and answers, and the request ends, whole or failed at its deadline.
TEST_F(HttpLoopbackTest, ATrickledHeadTakesOneReceiveStepAPollAndEndsByTheDeadline) {
  struct Case {
    const char* name;
    size_t padding;       // bytes of extra header lines, sent one a millisecond
    const char* totalMs;  // VZ_HTTP_TOTAL_TIMEOUT_MS
    uint32_t status;
  } cases[] = {
      {"short head, whole", 300, "60000", QVHTTP_OK},
      // About 40 s of trickle, each byte well inside the receive timeout: only the whole-request
      // deadline ends it.
      {"long head, past the deadline", 20000, "300", QVHTTP_READFAILED},
  };
  for (const Case& c : cases) {
    setenv("VZ_HTTP_TOTAL_TIMEOUT_MS", c.totalMs, 1);
    std::string head = "HTTP/1.0 200 OK\r\n";
    while (head.size() < c.padding) head += "X-Padding: " + std::string(60, 'p') + "\r\n";
    head += "Content-Length: 5\r\n\r\n";
    vztest::HttpReplyScript script;
    // Each byte of the head is a piece of its own, so the client sees many partial heads before it
    // can parse one.
    for (char ch : head) script.pieces.push_back({std::string(1, ch), 1});
    script.pieces.push_back({"hello", 1});
    vztest::LoopbackHttpServer server(script);
    CQVAsyncHttpWin32 http;
    EXPECT_GE(http.setUrl(Wide(server.hostPort() + "/x").c_str()), 0);
    ASSERT_EQ(http.start(0), QVSTATUS_OK);
    int polls = 0, mostSteps = 0;
    // The counter keeps running across requests, so only differences are used: one over the whole
    // request and one around each poll.
    const uint64_t before = QVInetReceiveCount();
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (http.busy() && std::chrono::steady_clock::now() < limit) {
      const uint64_t steps = QVInetReceiveCount();
      (void)http.poll();  // a step's answer may be the failure; the end state is checked below
      mostSteps = std::max(mostSteps, int(QVInetReceiveCount() - steps));
      ++polls;
    }
    // Removed here because TearDown does not know this variable and it would otherwise reach later
    // tests.
    unsetenv("VZ_HTTP_TOTAL_TIMEOUT_MS");
    EXPECT_EQ(http.busy(), 0) << c.name << ": the request did not end";
    EXPECT_EQ(http.status(), c.status) << c.name;
    EXPECT_LE(mostSteps, 1) << c.name << ": a poll went on receiving";
    // Without this, a head that arrived in one piece would satisfy the one-step limit and prove
    // nothing.
    EXPECT_GT(QVInetReceiveCount() - before, 50u) << c.name << ": the head came in pieces";
    if (c.status == QVHTTP_OK) { EXPECT_EQ(Body(http), "hello") << c.name; }
  }
}

// What setHeaders and setBody hand the server: the caller's header lines after the request's
// own, a body as one byte per character with its length, and a body making the request a POST.
TEST_F(HttpLoopbackTest, HeadersAndBodyReachTheServer) {
  struct Case {
    const char* name;
    const char16_t* headers;  // null: none set
    const char16_t* body;
    std::string request;  // after "<verb> /p HTTP/1.0\r\nHost: 127.0.0.1:<port>\r\n"
    const char* verb;
  } cases[] = {
      {"neither", nullptr, nullptr, "\r\n", "GET"},
      {"empty texts set nothing", u"", u"", "\r\n", "GET"},
      {"headers", u"X-Puzzle: 7\r\nAccept: text/plain", nullptr, "X-Puzzle: 7\r\nAccept: text/plain\r\n\r\n",
       "GET"},
      {"trailing line breaks dropped", u"X-A: 1\r\n\r\n", nullptr, "X-A: 1\r\n\r\n", "GET"},
      {"non-ASCII header text", u"X-Name: Ren\u00e9e", nullptr, "X-Name: Ren?e\r\n\r\n", "GET"},
      {"body", nullptr, u"SN=abc&S=12", "Content-Length: 11\r\n\r\nSN=abc&S=12", "POST"},
      {"body narrowed to bytes", nullptr, u"n=Ren\u00e9e",
       "Content-Length: 7\r\n\r\nn=Ren\xe9"
       "e",
       "POST"},
      {"both", u"X-A: 1", u"q", "X-A: 1\r\nContent-Length: 1\r\n\r\nq", "POST"},
  };
  for (const Case& c : cases) {
    vztest::LoopbackHttpServer server(vztest::HttpReplyScript::Make(200, "ok"));
    CQVAsyncHttpWin32 http;
    // Set something first, so that a null or empty text is seen to clear it.
    ASSERT_EQ(http.setHeaders(u"X-Old: 1"), QVSTATUS_OK);
    ASSERT_EQ(http.setBody(u"old"), QVSTATUS_OK);
    ASSERT_EQ(http.setHeaders(c.headers), QVSTATUS_OK);
    ASSERT_EQ(http.setBody(c.body), QVSTATUS_OK);
    EXPECT_EQ(Get(http, server.hostPort(), "/p"), QVHTTP_OK) << c.name;
    EXPECT_EQ(Body(http), "ok") << c.name;
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u) << c.name;
    // Compared whole and not by prefix, so a leftover X-Old line, an old body or an unexpected
    // header fails the case.
    EXPECT_EQ(reqs[0],
              std::string(c.verb) + " /p HTTP/1.0\r\nHost: " + server.hostPort() + "\r\n" + c.request)
        << c.name;
  }
}

}  // namespace
