// The puzzle server over HTTP, in process: the reply's head, the routes, the transport faults
// and a stop that never waits on a held request; then the program itself, as scripts/serve
// runs it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/qv_inet.h"
#include "server/vz_server.h"
#include "tests/server/server_test_util.h"

extern char** environ;

using namespace vzserver_test;

namespace {

// An in-process server on a free port of 127.0.0.1.
struct Running {
  explicit Running(const VZPuzzlePool& pool, VZFault fault = VZFault::None, int dripPauseMs = 1) {
    VZServerConfig config;
    config.port = 0;
    config.reply.seed = 4;
    config.reply.fault = fault;
    config.dripPauseMs = dripPauseMs;
    server = std::make_unique<VZPuzzleServer>(pool, config);
    std::string err;
    EXPECT_EQ(server->start(&err), QVSTATUS_OK) << err;
  }
  int port() const { return server->port(); }
  std::unique_ptr<VZPuzzleServer> server;
};

}  // namespace

// The reply's head: 200, text/plain, Content-Length of the body, Connection: close, for the
// game's HTTP/1.0 request without Host and for HTTP/1.1 with it.
TEST(ServerHttp, RepliesCarryLengthTypeAndClose) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  Running run(pool);
  for (bool http11 : {false, true}) {
    for (bool gotd : {false, true}) {
      std::string raw = Exchange(run.port(), GameRequest("NULL", gotd, http11));
      HttpReply r = ParseHttp(raw);
      ASSERT_TRUE(r.complete) << http11 << gotd;
      // The game's HTTP stand-in reads this head as a complete 2xx reply of that length.
      QVInetReplyHead head = QVInetParseReply(raw.data(), raw.size());
      EXPECT_EQ(head.error, QV_ERROR_SUCCESS);
      EXPECT_TRUE(head.haveLength);
      EXPECT_EQ(head.contentLength, r.body.size());
      EXPECT_EQ(head.bodySize, r.body.size());
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.header("Content-Type"), "text/plain");
      EXPECT_EQ(r.header("Connection"), "close");
      EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
      EXPECT_EQ(r.header("Transfer-Encoding"), "");
      std::vector<std::string> problems =
          CheckReply(r.body, gotd ? ReplyKind::GameOfTheDay : ReplyKind::Pack, nullptr);
      EXPECT_TRUE(problems.empty()) << problems[0];
    }
  }
}

// The SN travels percent-encoded; a decoded SN of the id grammar is kept, other fields are
// ignored, and an id goes on over requests with packs that avoid what it was sent.
TEST(ServerHttp, TheIdGoesOnAcrossRequests) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  Running run(pool);
  ParsedReply first, second, quoted;
  CheckReply(ParseHttp(Exchange(run.port(), GameRequest("NULL", false))).body, ReplyKind::Pack, &first);
  ASSERT_FALSE(first.id.empty());
  CheckReply(ParseHttp(Exchange(run.port(), GameRequest(first.id + "&X=1", false))).body, ReplyKind::Pack,
             &second);
  EXPECT_EQ(second.id, first.id);
  EXPECT_TRUE(run.server->builder().knows(first.id));
  CheckReply(ParseHttp(Exchange(run.port(), GameRequest("a%22b%20c", false))).body, ReplyKind::Pack, &quoted);
  EXPECT_TRUE(VZIdRegistry::acceptable(quoted.id));
  EXPECT_NE(quoted.id, "a\"b c");
  CheckReply(ParseHttp(Exchange(run.port(), GameRequest("Ab_9-z", false))).body, ReplyKind::Pack, &quoted);
  EXPECT_EQ(quoted.id, "Ab_9-z");
}

// Any other path a 404, any other method a 4xx; a refusal's body holds no protocol line.
TEST(ServerHttp, OtherPathsAndMethodsAreRefused) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  Running run(pool);
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {"GET / HTTP/1.0\r\n\r\n", 404},
      {"GET /PuzzleServer/Vantaro2008.phpx?SN=NULL HTTP/1.0\r\n\r\n", 404},
      {"GET /PuzzleServer/Vantaro2008xphp?SN=NULL HTTP/1.0\r\n\r\n", 404},
      {"GET /puzzleserver/vantaro2008.php?SN=NULL HTTP/1.0\r\n\r\n", 404},
      {"POST /PuzzleServer/Vantaro2008.php?SN=NULL HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405},
      {"PUT /PuzzleServer/Vantaro2008.php HTTP/1.0\r\nContent-Length: 0\r\n\r\n", 405},
      {"DELETE /PuzzleServer/Vantaro2008.php HTTP/1.0\r\n\r\n", 405},
      {"HEAD /PuzzleServer/Vantaro2008.php?SN=NULL&BKT=20 HTTP/1.0\r\n\r\n", 405},
      {"BREW /PuzzleServer/Vantaro2008.php HTTP/1.0\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    HttpReply r = ParseHttp(Exchange(run.port(), c.request));
    ASSERT_TRUE(r.complete) << c.request;
    EXPECT_EQ(r.status, c.status) << c.request;
    EXPECT_GE(r.status, 400);
    EXPECT_LT(r.status, 500);
    EXPECT_EQ(r.header("Connection"), "close");
    for (const char* kind : {"TYPE=", "ALERT=", "EXP="})
      EXPECT_EQ(r.body.find(kind), std::string::npos) << c.request;
  }
  EXPECT_EQ(run.server->builder().idCount(), 0u);  // no refused request reached the builder
}

TEST(ServerHttp, APoolTooSmallAnswers503) {
  VZPuzzlePool pool;
  for (const char* layout : {"1CATS3DOGS", "1BIG1DOG", "1RED1BOX"}) pool.add("THING", layout);
  Running run(pool);
  for (bool gotd : {false, true}) {
    HttpReply r = ParseHttp(Exchange(run.port(), GameRequest("NULL", gotd)));
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body.find("TYPE="), std::string::npos);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
  }
}

// The transport faults: cut (a length it never meets), drip (whole, in many pieces), huge
// (2 MiB announced and sent), status (503 with a valid-looking body), garbage (200).
TEST(ServerHttp, TransportFaults) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  {
    Running run(pool, VZFault::Cut);
    HttpReply r = ParseHttp(Exchange(run.port(), GameRequest("NULL", false)));
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.status, 200);
    EXPECT_GT(std::stoul(r.header("Content-Length")), r.body.size());
    std::string raw = Exchange(run.port(), GameRequest("NULL", false));
    QVInetReplyHead head = QVInetParseReply(raw.data(), raw.size());
    EXPECT_EQ(head.error, QV_ERROR_SUCCESS);
    EXPECT_LT(head.bodySize, head.contentLength);  // the stand-in waits for bytes that never come
    EXPECT_EQ(r.body.rfind("TYPE=9\n", 0), 0u);
  }
  {
    Running run(pool, VZFault::Drip);
    HttpReply r = ParseHttp(Exchange(run.port(), GameRequest("NULL", true)));
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_TRUE(CheckReply(r.body, ReplyKind::GameOfTheDay, nullptr).empty());
  }
  {
    Running run(pool, VZFault::Huge);
    HttpReply r = ParseHttp(Exchange(run.port(), GameRequest("NULL", false)));
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.header("Content-Length"), "2097152");
    EXPECT_EQ(r.body.size(), 2097152u);
    EXPECT_EQ(r.body.rfind("TYPE=9\n", 0), 0u);
  }
  {
    Running run(pool, VZFault::Status);
    std::string raw = Exchange(run.port(), GameRequest("NULL", false));
    HttpReply r = ParseHttp(raw);
    EXPECT_EQ(r.status, 503);
    EXPECT_TRUE(CheckReply(r.body, ReplyKind::Pack, nullptr).empty());
    EXPECT_EQ(QVInetParseReply(raw.data(), raw.size()).error, QV_ERROR_HTTP_STATUS);
  }
  {
    Running run(pool, VZFault::Garbage);
    HttpReply r = ParseHttp(Exchange(run.port(), GameRequest("NULL", false)));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_FALSE(r.body.empty());
  }
}

// A stalled request sends nothing; stopping the server wakes it, so the stop returns and the
// server's threads end (the destructor joins them).
TEST(ServerHttp, AStallNeverHoldsTheStop) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  for (VZFault fault : {VZFault::Stall, VZFault::Drip}) {
    Running run(pool, fault, /*dripPauseMs=*/60000);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(run.port()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string req = GameRequest("NULL", false);
    ASSERT_EQ(send(fd, req.data(), req.size(), MSG_NOSIGNAL), ssize_t(req.size()));
    // The request reached the builder (its id is registered) before the stop.
    for (int i = 0; i < 5000 && run.server->builder().idCount() == 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(run.server->builder().idCount(), 1u);
    if (fault == VZFault::Stall) {
      pollfd p{fd, POLLIN, 0};
      EXPECT_EQ(poll(&p, 1, 50), 0) << "a stall sent something";
    }
    run.server->stop();
    run.server.reset();  // joins the serving thread: returns because the stop woke the request
    close(fd);
  }
}

TEST(ServerHttp, APortInUseFailsTheBind) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  VZServerConfig config;
  config.port = ntohs(addr.sin_port);
  VZPuzzleServer server(pool, config);
  std::string err;
  EXPECT_LT(server.bind(&err), 0);
  EXPECT_NE(err.find(std::to_string(config.port)), std::string::npos) << err;
  // A second puzzle server on the port of a first fails too.
  VZServerConfig first;
  first.port = 0;
  VZPuzzleServer a(pool, first);
  ASSERT_EQ(a.bind(&err), QVSTATUS_OK);
  VZServerConfig again;
  again.port = a.port();
  VZPuzzleServer b(pool, again);
  EXPECT_LT(b.bind(&err), 0);
  close(fd);
}

TEST(ServerHttp, CommandLineOptions) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  } cases[] = {
      {{"--puzzles", "p"}, true},
      {{"--puzzles", "p", "--port", "0", "--host", "0.0.0.0", "--seed", "18446744073709551615", "--fault",
        "drip"},
       true},
      {{"--port", "80"}, false},
      {{"--puzzles"}, false},
      {{"--puzzles", ""}, false},
      {{"--puzzles", "p", "--port", "65536"}, false},
      {{"--puzzles", "p", "--port", "-1"}, false},
      {{"--puzzles", "p", "--port", "8o"}, false},
      {{"--puzzles", "p", "--port", ""}, false},
      {{"--puzzles", "p", "--seed", "18446744073709551616"}, false},
      {{"--puzzles", "p", "--seed", "x"}, false},
      {{"--puzzles", "p", "--fault", "slow"}, false},
      {{"--puzzles", "p", "--host", ""}, false},
      {{"--puzzles", "p", "--host", "a b"}, false},
      {{"--puzzles", "p", "--verbose"}, false},
      {{"--puzzles", "p", "extra"}, false},
  };
  for (const Case& c : cases) {
    VZServerOptions o;
    std::string err;
    QVStatus status = VZParseServerOptions(int(c.args.size()), c.args.data(), &o, &err);
    EXPECT_EQ(status == QVSTATUS_OK, c.ok) << (c.args.size() > 2 ? c.args[2] : c.args[0]) << ": " << err;
    if (!c.ok) { EXPECT_FALSE(err.empty()); }
  }
  VZServerOptions o;
  std::string err;
  const char* full[] = {"--puzzles", "dir",    "--port", "0",       "--host",
                        "0.0.0.0",   "--seed", "42",     "--fault", "abuse"};
  ASSERT_EQ(VZParseServerOptions(10, full, &o, &err), QVSTATUS_OK);
  EXPECT_EQ(o.puzzles, "dir");
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.host, "0.0.0.0");
  EXPECT_TRUE(o.haveSeed);
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.fault, VZFault::Abuse);
}

// ---- the program --------------------------------------------------------------------------------

namespace {

// The built vzserver as a child with its stdout and stderr on pipes.
struct Child {
  pid_t pid = -1;
  int out = -1, err = -1;

  bool start(std::vector<std::string> args) {
    int o[2], e[2];
    if (pipe(o) != 0 || pipe(e) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, o[1], 1);
    posix_spawn_file_actions_adddup2(&fa, e[1], 2);
    posix_spawn_file_actions_addclose(&fa, o[0]);
    posix_spawn_file_actions_addclose(&fa, e[0]);
    args.insert(args.begin(), VZ_SERVER_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid, VZ_SERVER_PROGRAM, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(o[1]);
    close(e[1]);
    out = o[0];
    err = e[0];
    return rc == 0;
  }
  // Reads one line of stdout (bounded wait of 30 s: the sanitizers make start-up slow).
  std::string line() {
    std::string s;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char c;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      if (read(out, &c, 1) != 1 || c == '\n') break;
      s += c;
    }
    return s;
  }
  // Waits for the exit; answers the exit status, or -1 for a signal or a hang past 30 s.
  int wait() {
    for (int i = 0; i < 3000; i++) {
      int st = 0;
      pid_t r = waitpid(pid, &st, WNOHANG);
      if (r == pid) {
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
  }
  std::string stderrText() {
    std::string s;
    char buf[4096];
    int flags = fcntl(err, F_GETFL);
    fcntl(err, F_SETFL, flags | O_NONBLOCK);
    for (ssize_t n; (n = read(err, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
    return s;
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }
};

std::string ServedPuzzleDir() {
  return std::filesystem::is_directory(ContentPuzzleDir()) ? ContentPuzzleDir() : FixturePuzzleDir();
}

}  // namespace

// As scripts/serve runs it: the game's puzzles, a free port; the first line names the address,
// a pack comes over 127.0.0.1, and SIGTERM (then SIGINT) ends it with exit 0.
TEST(ServerProgram, ServesAPackAndStopsOnSignal) {
  for (int sig : {SIGTERM, SIGINT}) {
    Child child;
    ASSERT_TRUE(child.start({"--puzzles", ServedPuzzleDir(), "--port", "0", "--seed", "9"}));
    std::string first = child.line();
    const std::string prefix = "vzserver: listening on 127.0.0.1:";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first << child.stderrText();
    int port = std::atoi(first.c_str() + prefix.size());
    ASSERT_GT(port, 0);
    HttpReply r = ParseHttp(Exchange(port, GameRequest("NULL", false)));
    EXPECT_EQ(r.status, 200);
    std::vector<std::string> problems = CheckReply(r.body, ReplyKind::Pack, nullptr);
    EXPECT_TRUE(problems.empty()) << problems[0];
    kill(child.pid, sig);
    EXPECT_EQ(child.wait(), 0) << child.stderrText();
  }
}

// Exit 2 with a usage line for a bad command line, 2 with file:line for a bad source, 1 for a
// port in use.
TEST(ServerProgram, BadStartsExitWithTheirCodes) {
  std::string bad = std::filesystem::temp_directory_path() / ("vzserver-src-" + std::to_string(getpid()));
  std::filesystem::create_directories(bad);
  {
    FILE* f = fopen((bad + "/broken.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("category: THING\nKITCHEN  SINK\n", f);
    fclose(f);
  }
  const std::string dir = FixturePuzzleDir();
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* says;
  } cases[] = {
      {{}, 2, "usage: vzserver"},
      {{"--puzzles", dir, "--port", "99999"}, 2, "usage: vzserver"},
      {{"--puzzles", dir, "--fault", "slow"}, 2, "usage: vzserver"},
      {{"--puzzles", dir, "--bogus"}, 2, "usage: vzserver"},
      {{"--puzzles", bad}, 2, "broken.txt:2"},
      {{"--puzzles", bad + "/none"}, 2, "vzserver: "},
  };
  for (const Case& c : cases) {
    Child child;
    ASSERT_TRUE(child.start(c.args));
    EXPECT_EQ(child.wait(), c.exit) << (c.args.empty() ? "" : c.args.back());
    std::string text = child.stderrText();
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
  }
  // A port in use: start one server, then a second on its port.
  Child first;
  ASSERT_TRUE(first.start({"--puzzles", dir, "--port", "0"}));
  std::string line = first.line();
  std::string port = line.substr(line.rfind(':') + 1);
  ASSERT_FALSE(port.empty()) << line;
  Child second;
  ASSERT_TRUE(second.start({"--puzzles", dir, "--port", port}));
  EXPECT_EQ(second.wait(), 1);
  EXPECT_NE(second.stderrText().find(port), std::string::npos);
  kill(first.pid, SIGTERM);
  EXPECT_EQ(first.wait(), 0);
  std::filesystem::remove_all(bad);
}
