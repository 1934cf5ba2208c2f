// qxscene studio: the scene studio's local web server.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/uErrors.h"
#include "uCommands.h"
#include "uInstalledFiles.h"
#include "uStudioRoutes.h"
#include "uStudioServer.h"

extern char** environ;

namespace qx::tool {

namespace {

namespace fs = std::filesystem;

// The studio's own port: the same command serves the same address every
// time, so the browser offers the work it kept for that address.
constexpr uint16_t kDefaultStudioPort = 18480;

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--port", .ValueName = "N", .Help =
        "the port, 1 to 65535, or 0 for any free one (default: 18480,\n"
        "or a free one when another program has it, said on the\n"
        "second line); the address is printed on the first line.\n"
        "The browser keeps your work for one address: the same\n"
        "port finds it again"},
    {.Name = "--open", .Help = "also open the address in the browser (xdg-open)"},
    {.Name = "--site", .ValueName = "DIR", .Help =
        "the studio's page (default: the installed one,\n"
        "PREFIX/share/quellmoor/studio)"},
    {.Name = "--scr", .ValueName = "FILE", .Help =
        "the bare Windows engine (default: the installed one,\n"
        "PREFIX/share/quellmoor/quellmoor-engine.scr)"},
    {.Name = "--linux", .ValueName = "FILE", .Help =
        "the bare Linux program (default: the installed one,\n"
        "PREFIX/libexec/quellmoor/quellmoor-engine)"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene studio [FILE] [--port N] [--open] [--site DIR] [--scr ENGINE] [--linux ENGINE]\n"
         "\n"
         "Serves the scene studio on http://127.0.0.1 only, until Ctrl-C. The page\n"
         "opens FILE (a photo, a project file or a program with a scene) at start.\n"
         "It serves the site folder's files, the engines it exports onto and FILE;\n"
         "nothing else, and it writes nothing: exports reach you as downloads.\n"
         "\n" +
         OptionsHelp(kOptions, 17) +
         "PREFIX is the folder qxscene is installed in (PREFIX/bin/qxscene).\n"
         "\n"
         "It ends with status 0 on Ctrl-C or SIGTERM, and 1 when it cannot serve.\n";
}

struct TStudioOptions {
  TStudioFiles Files;
  std::optional<uint16_t> Port;  // nothing: the default port, or a free one when it is taken
  bool Open = false;
};

// Refuses a start file the server could not send, with the system's reason.
void CheckReadable(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw EQxError(CannotOpenMessage(file.string(), errno));
  struct stat status {};
  const bool plain = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const bool folder = S_ISDIR(status.st_mode);
  close(fd);
  if (folder) throw EQxError(CannotOpenMessage(file.string(), EISDIR));
  if (!plain) throw EQxError("cannot open " + file.string() + ": not a regular file");
}

TStudioOptions ReadOptions(TArguments& arguments) {
  TStudioOptions options;
  if (const auto port = arguments.TakeValue("--port")) {
    options.Port = static_cast<uint16_t>(ParseInt32(*port, "--port", 0, 65535));
  }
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
  options.Files.ScrEngine = fs::absolute(scr, error);
  options.Files.LinuxEngine = fs::absolute(linux, error);
  options.Files.ScrBuildHint = "scripts/build-win32 builds it (" + scr.string() + ")";
  options.Files.LinuxBuildHint = "cmake -S . -B build && cmake --build build --target quellmoor builds it (" +
                                 linux.string() + ")";
  if (!files.empty()) {
    CheckReadable(files[0]);
    options.Files.StartFile = fs::absolute(files[0], error);
  }
  return options;
}

// The listening socket: the port asked for, or the default one, or (when
// another program has the default one) any free port; note then says so.
int Listen(const std::optional<uint16_t>& asked, std::string& note) {
  const uint16_t wanted = asked.value_or(kDefaultStudioPort);
  const int fd = ListenOnLoopback(wanted);
  if (fd >= 0) return fd;
  const std::string reason = std::strerror(errno);
  if (asked) {
    throw EQxError("cannot listen on 127.0.0.1:" + std::to_string(wanted) + ": " + reason +
                   (errno == EADDRINUSE ? " (another studio, or another program, has that port)" : ""));
  }
  const int other = ListenOnLoopback(0);
  if (other < 0) throw EQxError(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  note = "Port " + std::to_string(kDefaultStudioPort) + " is taken (" + reason + "), so this studio uses port " +
         std::to_string(PortOf(other)) + "; the work the browser kept is on the other address.\n";
  return other;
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

  // SIGINT and SIGTERM are read from a descriptor the server's loop
  // watches, so that either ends it at once, whatever it is sending.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (stopFd < 0) throw EQxError(std::string("cannot wait for Ctrl-C: ") + std::strerror(errno));

  std::string note;
  const int listenFd = Listen(options.Port, note);
  const uint16_t port = PortOf(listenFd);
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::printf("Quellmoor studio: %s\n%s", address.c_str(), note.c_str());
  if (options.Files.StartFile) std::printf("opening %s\n", options.Files.StartFile->string().c_str());
  std::printf("Ctrl-C ends it.\n");
  std::fflush(stdout);
  if (options.Open) OpenInBrowser(address);

  ServeStudio(listenFd, port, options.Files, stopFd);
  close(listenFd);
  close(stopFd);
  return 0;
}

}  // namespace

const TCommand StudioCommand = {"studio", "serve the scene studio, the page that makes scenes, on 127.0.0.1",
                                Usage, &kOptions, Run};

}  // namespace qx::tool
