// qxscene studio: the scene studio's local web server.

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "common/uErrors.h"
#include "uCommands.h"
#include "uInstalledFiles.h"
#include "uStudioRoutes.h"

extern char** environ;

namespace qx::tool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: qxscene studio [FILE] [--port N] [--open] [--site DIR] [--scr ENGINE] [--linux ENGINE]\n"
    "\n"
    "Serves the scene studio on http://127.0.0.1 only, until Ctrl-C. The page\n"
    "opens FILE (a photo, a project file or a program with a scene) at start.\n"
    "It serves the site folder's files, the engines it exports onto and FILE;\n"
    "nothing else, and it writes nothing: exports reach you as downloads.\n"
    "\n"
    "  --port N       the port, 1 to 65535 (default: a free one); the address\n"
    "                 is printed on the first line\n"
    "  --open         also open the address in the browser (xdg-open)\n"
    "  --site DIR     the studio's page (default: the installed one,\n"
    "                 PREFIX/share/quellmoor/studio)\n"
    "  --scr FILE     the bare Windows engine (default: the installed one,\n"
    "                 PREFIX/share/quellmoor/quellmoor-engine.scr)\n"
    "  --linux FILE   the bare Linux program (default: the installed one,\n"
    "                 PREFIX/libexec/quellmoor/quellmoor-engine)\n"
    "PREFIX is the folder qxscene is installed in (PREFIX/bin/qxscene).\n";

struct TStudioOptions {
  TStudioFiles Files;
  std::optional<int32_t> Port;
  bool Open = false;
};

std::optional<fs::path> ExistingFile(const fs::path& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return fs::absolute(path, error);
  return std::nullopt;
}

TStudioOptions ReadOptions(TArguments& arguments) {
  TStudioOptions options;
  if (const auto port = arguments.TakeValue("--port")) options.Port = ParseInt32(*port, "--port", 0, 65535);
  options.Open = arguments.TakeFlag("--open");
  const TInstalledFiles installed = FindInstalledFiles();
  options.Files.Site = arguments.TakeValue("--site").value_or(installed.StudioSite);
  const fs::path scr = arguments.TakeValue("--scr").value_or(installed.ScrEngine);
  const fs::path linux = arguments.TakeValue("--linux").value_or(installed.LinuxEngine);
  const std::vector<std::string> files = arguments.TakePositionals();
  if (files.size() > 1) throw EUsageError("at most one FILE");

  std::error_code error;
  if (!fs::is_regular_file(options.Files.Site / "index.html", error)) {
    throw EQxError("no studio page in " + options.Files.Site.string() +
                   ": install the package, or build it with scripts/build-wasm and name it with --site");
  }
  options.Files.ScrEngine = ExistingFile(scr);
  options.Files.LinuxEngine = ExistingFile(linux);
  options.Files.ScrBuildHint = "scripts/build-win32 builds it (" + scr.string() + ")";
  options.Files.LinuxBuildHint = "cmake -S . -B build && cmake --build build --target quellmoor builds it (" +
                                 linux.string() + ")";
  if (!files.empty()) {
    options.Files.StartFile = ExistingFile(files[0]);
    if (!options.Files.StartFile) throw EQxError("cannot open " + files[0] + ": not a readable file");
  }
  return options;
}

bool ReadWhole(const fs::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void Answer(const TStudioFiles& files, const httplib::Request& request, httplib::Response& response) {
  TStudioAnswer answer = AnswerRequest(files, request.method, request.target);
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  if (answer.Status == 200 && answer.Body.empty()) {
    std::string bytes;
    if (ReadWhole(answer.File, bytes)) {
      response.status = 200;
      response.set_content(std::move(bytes), answer.ContentType);
      return;
    }
    answer = {404, {}, "Not found\n", "text/plain; charset=utf-8"};
  }
  response.status = answer.Status;
  response.set_content(answer.Body, answer.ContentType);
}

void OpenInBrowser(const std::string& address) {
  const char* arguments[] = {"xdg-open", address.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0) {
    std::fprintf(stderr, "qxscene studio: cannot start xdg-open; open %s yourself\n", address.c_str());
    return;
  }
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
}

int Run(TArguments& arguments) {
  const TStudioOptions options = ReadOptions(arguments);

  // SIGINT and SIGTERM go to one waiting thread, which stops the server;
  // the server's threads, started after this, inherit the blocked set.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  // A browser keeps up to six connections to a host open between requests,
  // each holding a thread of the pool: with fewer threads, a page's later
  // files would wait for a kept connection to time out.
  server.new_task_queue = [] { return new httplib::ThreadPool(12); };
  server.set_keep_alive_timeout(2);
  server.set_payload_max_length(64 * 1024);
  server.set_pre_routing_handler([&options](const httplib::Request& request, httplib::Response& response) {
    Answer(options.Files, request, response);
    return httplib::Server::HandlerResponse::Handled;
  });
  int port = 0;
  if (options.Port && *options.Port != 0) {
    if (!server.bind_to_port("127.0.0.1", *options.Port)) {
      throw EQxError("cannot listen on 127.0.0.1:" + std::to_string(*options.Port) + " (in use?)");
    }
    port = *options.Port;
  } else {
    port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) throw EQxError("cannot listen on 127.0.0.1");
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::printf("Quellmoor studio: %s\n", address.c_str());
  if (options.Files.StartFile) std::printf("opening %s\n", options.Files.StartFile->string().c_str());
  std::printf("Ctrl-C ends it.\n");
  std::fflush(stdout);
  if (options.Open) OpenInBrowser(address);

  std::thread stopper([&server, stopSignals] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
  });
  const bool served = server.listen_after_bind();
  // A server that ended on its own leaves the stopper waiting: wake it.
  if (!served) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return served || !server.is_running() ? 0 : 1;
}

}  // namespace

const TCommand StudioCommand = {"studio", "serve the scene studio, the page that makes scenes, on 127.0.0.1", kUsage,
                                Run};

}  // namespace qx::tool
