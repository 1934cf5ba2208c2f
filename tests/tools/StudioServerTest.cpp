// The studio's server under hostile requests: the real qxscene studio,
// started on a free port, asked over raw sockets for what a page of
// another site, a careless client or a flood would send. Each row says
// what the server answers; every answer stays within the file's size and
// the server's memory stays bounded.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/TestSupport.h"

extern char** environ;

namespace qx::tool {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A running qxscene studio, ended by SIGTERM when it goes out of scope.
class TStudioProcess {
 public:
  explicit TStudioProcess(std::vector<std::string> arguments) {
    const std::string tool = (test::BinaryDir() / "tools" / "qxscene" / "qxscene").string();
    arguments.insert(arguments.begin(), {tool, "studio"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn(&Pid_, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    Out_ = out[0];
    Err_ = err[0];
  }
  ~TStudioProcess() {
    if (Pid_ > 0 && !Ended_) {
      kill(Pid_, SIGKILL);
      waitpid(Pid_, nullptr, 0);
    }
    close(Out_);
    close(Err_);
  }

  // The port of the address it prints, or 0 when it ended first.
  uint16_t WaitForPort() {
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
      const size_t at = Output_.find("http://127.0.0.1:");
      if (at != std::string::npos && Output_.find('/', at + 17) != std::string::npos) {
        return static_cast<uint16_t>(std::stoi(Output_.substr(at + 17)));
      }
      pollfd watched{Out_, POLLIN, 0};
      if (poll(&watched, 1, 100) > 0) {
        char buffer[4096];
        const ssize_t got = read(Out_, buffer, sizeof buffer);
        if (got <= 0) return 0;
        Output_.append(buffer, static_cast<size_t>(got));
      }
    }
    return 0;
  }

  // Waits for the end; the exit status, or -1 when it did not end in time.
  int WaitForExit(std::chrono::milliseconds within = 60s) {
    const auto deadline = Clock::now() + within;
    int status = 0;
    while (Clock::now() < deadline) {
      if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
        Ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

  std::string ErrorText() {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(Err_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
    return text;
  }

  const std::string& Output() const { return Output_; }
  pid_t Pid() const { return Pid_; }

  // The most memory the process has held so far, in bytes.
  uint64_t PeakMemory() const {
    std::ifstream status("/proc/" + std::to_string(Pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
  }

 private:
  pid_t Pid_ = -1;
  int Out_ = -1;
  int Err_ = -1;
  bool Ended_ = false;
  std::string Output_;
};

// One client connection to 127.0.0.1:port.
class TClient {
 public:
  explicit TClient(uint16_t port) {
    Fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connected_ = connect(Fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~TClient() { close(Fd_); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  bool Connected() const { return Connected_; }

  // Sends what the server takes; the bytes it took.
  size_t Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      pollfd watched{Fd_, POLLOUT, 0};
      if (poll(&watched, 1, 2000) <= 0 || !(watched.revents & POLLOUT)) break;
      const ssize_t done = send(Fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (done <= 0) break;
      sent += static_cast<size_t>(done);
    }
    return sent;
  }

  // Everything until the server closes, or at most limit bytes, or until
  // nothing came for a while.
  std::string Receive(size_t limit = 64 << 20, std::chrono::milliseconds quiet = 20s) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
      pollfd watched{Fd_, POLLIN, 0};
      if (poll(&watched, 1, static_cast<int>(quiet.count())) <= 0) break;
      const ssize_t got = recv(Fd_, buffer, std::min(sizeof buffer, limit - bytes.size()), 0);
      if (got <= 0) {
        Closed_ = true;
        break;
      }
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }

  // One whole answer on a kept connection: its head and Content-Length bytes.
  std::string ReceiveAnswer() {
    std::string bytes;
    while (bytes.find("\r\n\r\n") == std::string::npos) {
      const std::string more = Receive(1, 20s);
      if (more.empty()) return bytes;
      bytes += more;
    }
    const size_t bodyAt = bytes.find("\r\n\r\n") + 4;
    const size_t length = std::stoull(HeaderOf(bytes, "Content-Length"));
    while (bytes.size() < bodyAt + length) {
      const std::string more = Receive(bodyAt + length - bytes.size(), 20s);
      if (more.empty()) break;
      bytes += more;
    }
    return bytes;
  }

  bool Closed() const { return Closed_; }

  static std::string HeaderOf(const std::string& answer, const std::string& name) {
    const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
  }

 private:
  int Fd_ = -1;
  bool Connected_ = false;
  bool Closed_ = false;
};

int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
  return std::stoi(answer.substr(9, 3));
}

std::string BodyOf(const std::string& answer) {
  const size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// A page, a file of 1000 known bytes, and an engine path not built yet.
class StudioServer : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(Dir.Path() / "site/index.html", "<!doctype html>");
    for (int i = 0; i < 1000; ++i) Thousand += static_cast<char>('a' + i % 26);
    WriteFile(Dir.Path() / "site/thousand.txt", Thousand);
  }

  uint16_t Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--port", "0", "--site", (Dir.Path() / "site").string(), "--scr",
                                          (Dir.Path() / "engine.scr").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    Server = std::make_unique<TStudioProcess>(arguments);
    Port = Server->WaitForPort();
    return Port;
  }

  std::string Get(const std::string& target, const std::string& headers = "") {
    TClient client(Port);
    client.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n" + headers +
                "Connection: close\r\n\r\n");
    return client.Receive();
  }

  test::TTempDir Dir;
  std::string Thousand;
  std::unique_ptr<TStudioProcess> Server;
  uint16_t Port = 0;
};

TEST_F(StudioServer, AnswersOnlyRequestsAddressedToItself) {
  ASSERT_NE(Start(), 0);
  const std::string port = std::to_string(Port);
  struct TRow {
    std::string HostLines;
    int Status;
  };
  const std::vector<TRow> rows = {
      {"Host: 127.0.0.1:" + port + "\r\n", 200},
      {"Host: localhost:" + port + "\r\n", 200},
      {"Host: LocalHost:" + port + "\r\n", 200},
      {"Host: [::1]:" + port + "\r\n", 200},
      {"Host: evil.example\r\n", 421},
      {"Host: evil.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1.evil.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1\r\n", 421},
      {"Host: 127.0.0.1:1\r\n", 421},
      {"Host: localhost:" + port + "0\r\n", 421},
      {"Host: \r\n", 421},
      {"", 421},
      {"Host: 127.0.0.1:" + port + "\r\nHost: evil.example\r\n", 421},
  };
  for (const std::string target : {"/", "/studio.json", "/thousand.txt"}) {
    for (const TRow& row : rows) {
      SCOPED_TRACE(target + " with " + row.HostLines);
      TClient client(Port);
      client.Send("GET " + std::string(target) + " HTTP/1.1\r\n" + row.HostLines +
                  "Origin: http://evil.example\r\nConnection: close\r\n\r\n");
      const std::string answer = client.Receive(1 << 20, 5s);
      EXPECT_EQ(StatusOf(answer), row.Status);
      EXPECT_EQ(answer.find("Access-Control"), std::string::npos);
      if (row.Status != 200) {
        EXPECT_EQ(answer.find("engines"), std::string::npos);
      }
    }
  }
}

TEST_F(StudioServer, APortInUseIsRefusedWhenAskedForAndReplacedWhenItIsTheDefault) {
  ASSERT_NE(Start(), 0);
  TStudioProcess second({"--port", std::to_string(Port), "--site", (Dir.Path() / "site").string()});
  EXPECT_EQ(second.WaitForExit(), 1);
  EXPECT_NE(second.ErrorText().find("cannot listen on 127.0.0.1:" + std::to_string(Port) + ": Address already in use"),
            std::string::npos);
  EXPECT_EQ(StatusOf(Get("/")), 200);  // the first one still has every request

  // Without --port the studio's own port is used; when another program
  // has it, the studio says so and serves on a free one.
  const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(18480);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) listen(holder, 1);
  TStudioProcess third({"--site", (Dir.Path() / "site").string()});
  const uint16_t port = third.WaitForPort();
  close(holder);
  EXPECT_NE(port, 0);
  EXPECT_NE(port, 18480);
  EXPECT_NE(third.Output().find("Port 18480 is taken"), std::string::npos);
}

TEST_F(StudioServer, ARangeIsOnePartOrTheWholeFileNeverMore) {
  ASSERT_NE(Start(), 0);
  std::string manyRanges = "bytes=0-999";
  for (int i = 0; i < 2400; ++i) manyRanges += ",0-";
  struct TRow {
    std::string Range;
    int Status;
    std::string ContentRange;
    std::string Body;
  };
  const std::vector<TRow> rows = {
      {"bytes=0-9", 206, "bytes 0-9/1000", Thousand.substr(0, 10)},
      {"bytes=990-", 206, "bytes 990-999/1000", Thousand.substr(990)},
      {"bytes=-4", 206, "bytes 996-999/1000", Thousand.substr(996)},
      {"bytes=995-5000", 206, "bytes 995-999/1000", Thousand.substr(995)},
      {"bytes=-5000", 206, "bytes 0-999/1000", Thousand},
      {"bytes=1000-", 416, "bytes */1000", ""},
      {"bytes=0-1,5-6", 200, "", Thousand},
      {manyRanges, 200, "", Thousand},
      {"bytes=9-2", 200, "", Thousand},
      {"bytes=99999999999999999999-", 200, "", Thousand},
      {"items=0-9", 200, "", Thousand},
      {"bytes=", 200, "", Thousand},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Range.substr(0, 40));
    const std::string answer = Get("/thousand.txt", "Range: " + row.Range + "\r\n");
    EXPECT_EQ(StatusOf(answer), row.Status);
    EXPECT_EQ(TClient::HeaderOf(answer, "Content-Range"), row.ContentRange);
    if (row.Status != 416) {
      EXPECT_EQ(BodyOf(answer), row.Body);
    }
  }
}

TEST_F(StudioServer, ARequestBeyondItsBoundsIsRefusedAfterReadingAtMostTheBound) {
  ASSERT_NE(Start(), 0);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(Port) + "\r\n";
  const uint64_t before = Server->PeakMemory();
  struct TRow {
    std::string Name;
    std::string Request;
    int Status;
  };
  std::string manyHeaders = "GET / HTTP/1.1\r\n" + host;
  for (int i = 0; i < 200; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  const std::vector<TRow> rows = {
      {"a 32 MB request line without its end", "GET /" + std::string(32 << 20, 'a'), 414},
      {"32 MB of one header", "GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(32 << 20, 'b'), 431},
      {"too many headers", manyHeaders + "\r\n", 431},
      {"a GET with a 1 GB body", "GET / HTTP/1.1\r\n" + host + "Content-Length: 1000000000\r\n\r\n" +
                                     std::string(32 << 20, 'c'), 413},
      {"a chunked body", "GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", 413},
      {"not HTTP", "HELLO\r\n\r\n", 400},
      {"HTTP/2 in plain text", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
      {"a header without a colon", "GET / HTTP/1.1\r\n" + host + "Broken\r\n\r\n", 400},
      {"a POST", "POST / HTTP/1.1\r\n" + host + "\r\n", 405},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TClient client(Port);
    const size_t taken = client.Send(row.Request);
    const std::string answer = client.Receive(1 << 20, 10s);
    EXPECT_EQ(StatusOf(answer), row.Status);
    if (row.Request.size() > (1 << 20)) {
      EXPECT_LT(taken, row.Request.size());  // it stopped reading
    }
  }
  EXPECT_LT(Server->PeakMemory() - before, uint64_t{24} << 20);
}

TEST_F(StudioServer, KeptConnectionsAnswerOneRequestAfterAnother) {
  ASSERT_NE(Start(), 0);
  const std::string request = "GET /thousand.txt HTTP/1.1\r\nHost: localhost:" + std::to_string(Port) + "\r\n\r\n";
  TClient client(Port);
  client.Send(request + request);  // the second one sent before the first is answered
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string answer = client.ReceiveAnswer();
    EXPECT_EQ(StatusOf(answer), 200);
    EXPECT_EQ(BodyOf(answer), Thousand);
    if (i == 1) client.Send(request);
  }
}

TEST_F(StudioServer, SlowClientsAreDroppedAndNeverKeepThePageFromLoading) {
  ASSERT_NE(Start(), 0);
  // More slow clients than the server keeps connections for, each with a
  // request begun and never ended.
  std::vector<std::unique_ptr<TClient>> slow;
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<TClient>(Port));
    slow.back()->Send("GET / HTTP/1.1\r\nHo");
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(StatusOf(Get("/")), 200);
  // One that keeps sending a byte a second is dropped all the same.
  TClient trickle(Port);
  const auto start = Clock::now();
  for (const char c : std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: abcdefghijklmnopqrstuvwxyz")) {
    if (trickle.Send(std::string(1, c)) == 0) break;
    if (!trickle.Receive(1, 1s).empty() || trickle.Closed()) break;
  }
  trickle.Receive(1 << 10, 20s);
  EXPECT_TRUE(trickle.Closed());
  EXPECT_LT(Clock::now() - start, 20s);
}

TEST_F(StudioServer, AHugeStartFileIsSentFromTheDiskWithBoundedMemory) {
  // 4 GiB of holes: no disk space, and any reading whole shows in memory.
  const fs::path huge = Dir.Path() / "huge scene #1.qxp";
  std::ofstream(huge).close();
  fs::resize_file(huge, uint64_t{4} << 30);
  ASSERT_NE(Start({huge.string()}), 0);
  const uint64_t before = Server->PeakMemory();

  TClient client(Port);
  client.Send("GET /start/scene HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n\r\n");
  const std::string answer = client.Receive(64 << 20);
  EXPECT_EQ(StatusOf(answer), 200);
  EXPECT_EQ(TClient::HeaderOf(answer, "Content-Length"), std::to_string(uint64_t{4} << 30));
  EXPECT_GT(answer.size(), size_t{60} << 20);
  EXPECT_LT(Server->PeakMemory() - before, uint64_t{24} << 20);

  const nlohmann::json info = nlohmann::json::parse(BodyOf(Get("/studio.json")));
  EXPECT_EQ(info["start"]["url"], "/start/scene");
  EXPECT_EQ(info["start"]["size"], uint64_t{4} << 30);

  // SIGTERM ends it while the client above stops reading mid-file.
  kill(Server->Pid(), SIGTERM);
  EXPECT_EQ(Server->WaitForExit(2s), 0);
}

TEST_F(StudioServer, TheStartFileIsServedWhateverItsName) {
  for (const std::string name : {".hidden.qxp", "with space.qxp", "hash#1?.qxp", "bad-\xff\xfe-utf8.qxp", "%2e%2e"}) {
    SCOPED_TRACE(name);
    WriteFile(Dir.Path() / name, "QX060697 " + name);
    ASSERT_NE(Start({(Dir.Path() / name).string()}), 0);
    const std::string answer = Get("/start/scene");
    EXPECT_EQ(StatusOf(answer), 200);
    EXPECT_EQ(BodyOf(answer), "QX060697 " + name);
    const nlohmann::json info = nlohmann::json::parse(BodyOf(Get("/studio.json")));
    EXPECT_EQ(info["start"]["url"], "/start/scene");
    EXPECT_EQ(info["start"]["size"], 9 + name.size());
  }
}

TEST_F(StudioServer, AStartFileItCannotSendIsRefusedAtOnceWithTheSystemsReason) {
  fs::create_directory(Dir.Path() / "folder.qxp");
  struct TRow {
    std::string File;
    std::string Message;
  };
  const std::vector<TRow> rows = {
      {(Dir.Path() / "missing.qxp").string(), "missing.qxp: No such file or directory"},
      {(Dir.Path() / "folder.qxp").string(), "folder.qxp: Is a directory"},
      {(Dir.Path() / "missing/x.qxp").string(), "x.qxp: No such file or directory"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.File);
    TStudioProcess server({"--port", "0", "--site", (Dir.Path() / "site").string(), row.File});
    EXPECT_EQ(server.WaitForExit(), 1);
    EXPECT_NE(server.ErrorText().find(row.Message), std::string::npos);
    EXPECT_EQ(server.Output().find("http://"), std::string::npos);
  }
}

TEST_F(StudioServer, AnEngineBuiltAfterTheStartIsOfferedWithoutARestart) {
  ASSERT_NE(Start(), 0);
  EXPECT_EQ(nlohmann::json::parse(BodyOf(Get("/studio.json")))["engines"]["scr"]["present"], false);
  EXPECT_EQ(StatusOf(Get("/engines/quellmoor-engine.scr")), 404);
  WriteFile(Dir.Path() / "engine.scr", "MZ engine");
  EXPECT_EQ(nlohmann::json::parse(BodyOf(Get("/studio.json")))["engines"]["scr"]["present"], true);
  EXPECT_EQ(BodyOf(Get("/engines/quellmoor-engine.scr")), "MZ engine");
}

TEST_F(StudioServer, TheExitStatusTellsAFailure) {
  TStudioProcess noPage({"--port", "0", "--site", (Dir.Path() / "nowhere").string()});
  EXPECT_EQ(noPage.WaitForExit(), 1);
  TStudioProcess badPort({"--port", "65536", "--site", (Dir.Path() / "site").string()});
  EXPECT_EQ(badPort.WaitForExit(), 2);
  ASSERT_NE(Start(), 0);
  kill(Server->Pid(), SIGINT);
  EXPECT_EQ(Server->WaitForExit(), 0);
}

}  // namespace
}  // namespace qx::tool
