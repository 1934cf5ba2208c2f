// Quellmoor on the user's XScreenSaver list.
// Implements: reading a resource's value with its continuation lines,
// finding an entry that runs quellmoor, adding ours at the end of the list
// or making the list from the system's, and the file's safe replacement
// (a new file renamed over it, the old one kept as .bak).
// Leaves out: anything else about XScreenSaver's settings, which stay as
// they are, byte for byte.

#include "SdlXScreenSaverList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/uErrors.h"

namespace qx::sdl {

namespace fs = std::filesystem;

namespace {

// A settings file is a few kilobytes; anything past this is not one.
constexpr std::uintmax_t kLargestSettingsFile = 16u << 20;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool EndsWithBackslash(const std::string& line) { return !line.empty() && line.back() == '\\'; }

// The first and last line of the resource `name` in lines.
struct TResourceSpan {
  size_t First = 0;
  size_t Last = 0;
  size_t ValueStart = 0;  // in the first line, just after the colon
};

std::optional<TResourceSpan> FindResource(const std::vector<std::string>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, name.size(), name) != 0) continue;
    const size_t colon = line.find_first_not_of(" \t", start + name.size());
    if (colon == std::string::npos || line[colon] != ':') continue;
    TResourceSpan span{i, i, colon + 1};
    while (EndsWithBackslash(lines[span.Last]) && span.Last + 1 < lines.size()) ++span.Last;
    return span;
  }
  return std::nullopt;
}

// The program an entry runs: [-] [visual:] ["name"] command arguments.
std::string ProgramOfEntry(std::string entry) {
  entry = Trimmed(entry);
  if (!entry.empty() && entry[0] == '-') entry = Trimmed(entry.substr(1));
  if (!entry.empty() && entry[0] != '"') {
    const size_t wordEnd = entry.find_first_of(" \t");
    const std::string word = entry.substr(0, wordEnd);
    if (!word.empty() && word.back() == ':') entry = Trimmed(wordEnd == std::string::npos ? "" : entry.substr(wordEnd));
  }
  if (!entry.empty() && entry[0] == '"') {
    const size_t close = entry.find('"', 1);
    entry = close == std::string::npos ? std::string() : Trimmed(entry.substr(close + 1));
  }
  return entry.substr(0, entry.find_first_of(" \t"));
}

// Our entry after the block's last line (lines of one resource, the
// header first), in the layout XScreenSaver writes.
void AppendEntry(std::vector<std::string>& block) {
  const std::string entry = std::string("\t\t\t\t") + kXScreenSaverEntry + "\t\t\t    \\n";
  std::string& last = block.back();
  const bool lastIsHeader = block.size() == 1;
  const std::string content = lastIsHeader ? Trimmed(last.substr(last.find(':') + 1)) : Trimmed(last);
  if (content.empty() && !lastIsHeader) {
    // The list ends with an empty line after its last "\n\": ours goes before it.
    block.insert(block.end() - 1, entry + "\\");
    return;
  }
  if (content.empty()) {
    last += "\t\\";
  } else if (content.size() >= 2 && content.compare(content.size() - 2, 2, "\\n") == 0) {
    last += "\\";
  } else {
    last += "\t\\n\\";
  }
  block.push_back(entry);
}

std::vector<std::string> BlockOf(const std::vector<std::string>& systemLines) {
  std::vector<std::string> block;
  for (size_t i = 0; i < systemLines.size(); ++i) {
    const bool final = i + 1 == systemLines.size();
    block.push_back((i == 0 ? "programs:" : "") + systemLines[i] + (final ? "" : "\\"));
  }
  if (block.empty()) block.push_back("programs:");
  return block;
}

std::string ErrnoText() { return std::strerror(errno); }

std::string ReadSmallFile(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (!error && size > kLargestSettingsFile) {
    throw EQxError("cannot read " + file.string() + ": it is larger than a settings file can be");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EQxError("cannot read " + file.string() + ": " + ErrnoText());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EQxError("cannot read " + file.string());
  return text;
}

// Writes text to a new file `file` (which must not exist) with that mode.
void WriteNewFile(const fs::path& file, const std::string& text, mode_t mode) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) throw EQxError("cannot write " + file.string() + ": " + ErrnoText());
  size_t written = 0;
  bool ok = true;
  while (ok && written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<size_t>(n);
  }
  const std::string reason = ErrnoText();
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(file.c_str());
    throw EQxError("cannot write " + file.string() + ": " + reason);
  }
}

// Puts text in place of file at once: a new file beside it, renamed over it.
void ReplaceFile(const fs::path& file, const std::string& text, mode_t mode) {
  fs::path fresh = file;
  fresh += ".quellmoor-new";
  unlink(fresh.c_str());  // one left by a run that was killed
  WriteNewFile(fresh, text, mode);
  if (rename(fresh.c_str(), file.c_str()) != 0) {
    const std::string reason = ErrnoText();
    unlink(fresh.c_str());
    throw EQxError("cannot replace " + file.string() + ": " + reason);
  }
}

std::vector<std::string> SystemList(const std::vector<fs::path>& appDefaults) {
  for (const fs::path& file : appDefaults) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) continue;
    if (auto lines = ResourceLines(ReadSmallFile(file), "*programs")) return *lines;
  }
  std::string places;
  for (const fs::path& file : appDefaults) places += (places.empty() ? "" : ", ") + file.string();
  throw EQxError("XScreenSaver's own list of hacks is in none of " + places + ": is XScreenSaver installed?");
}

}  // namespace

std::optional<std::vector<std::string>> ResourceLines(const std::string& text, const std::string& name) {
  const std::vector<std::string> lines = SplitLines(text);
  const std::optional<TResourceSpan> span = FindResource(lines, name);
  if (!span) return std::nullopt;
  std::vector<std::string> value;
  for (size_t i = span->First; i <= span->Last; ++i) {
    std::string line = i == span->First ? lines[i].substr(span->ValueStart) : lines[i];
    if (i < span->Last && EndsWithBackslash(line)) line.pop_back();
    value.push_back(line);
  }
  return value;
}

bool ListHasQuellmoor(const std::vector<std::string>& programsLines) {
  std::string joined;
  for (const std::string& line : programsLines) joined += line;
  size_t start = 0;
  for (;;) {
    const size_t end = joined.find("\\n", start);
    const std::string program = ProgramOfEntry(joined.substr(start, end == std::string::npos ? end : end - start));
    if (fs::path(program).filename() == "quellmoor") return true;
    if (end == std::string::npos) return false;
    start = end + 2;
  }
}

std::optional<std::string> WithQuellmoorEntry(const std::string& userText,
                                              const std::vector<std::string>& systemLines) {
  std::vector<std::string> lines = SplitLines(userText);
  const std::optional<TResourceSpan> span = FindResource(lines, "programs");
  if (!span) {
    if (ListHasQuellmoor(systemLines)) return std::nullopt;
    std::vector<std::string> block = BlockOf(systemLines);
    AppendEntry(block);
    std::string text = userText;
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text + "\n" + JoinLines(block) + "\n";
  }
  if (ListHasQuellmoor(*ResourceLines(userText, "programs"))) return std::nullopt;
  std::vector<std::string> block(lines.begin() + static_cast<std::ptrdiff_t>(span->First),
                                 lines.begin() + static_cast<std::ptrdiff_t>(span->Last) + 1);
  AppendEntry(block);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->First),
              lines.begin() + static_cast<std::ptrdiff_t>(span->Last) + 1);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(span->First), block.begin(), block.end());
  return JoinLines(lines);
}

std::string NewUserFile(const std::vector<std::string>& systemLines) {
  std::vector<std::string> block = BlockOf(systemLines);
  if (!ListHasQuellmoor(systemLines)) AppendEntry(block);
  return "# XScreenSaver Preferences File\n"
         "# Made by quellmoor --add-to-xscreensaver: XScreenSaver's own list of hacks\n"
         "# and Quellmoor; every other setting keeps XScreenSaver's default.\n"
         "\n" +
         JoinLines(block) + "\n";
}

TAddedToList AddToXScreenSaver(const fs::path& file, const std::vector<fs::path>& appDefaults) {
  // A link (a dotfile kept elsewhere) stays a link: the file it names changes.
  struct stat status {};
  const bool link = lstat(file.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  std::error_code error;
  const fs::path target = link ? fs::weakly_canonical(file, error) : file;
  if (error) throw EQxError("cannot follow the link " + file.string() + ": " + error.message());
  if (stat(target.c_str(), &status) != 0) {
    if (errno != ENOENT) throw EQxError("cannot read " + target.string() + ": " + ErrnoText());
    ReplaceFile(target, NewUserFile(SystemList(appDefaults)), 0644);
    return {target, std::nullopt, true};
  }
  if (!S_ISREG(status.st_mode)) throw EQxError(target.string() + " is not a regular file");
  const std::string text = ReadSmallFile(target);
  const std::optional<std::vector<std::string>> ownList = ResourceLines(text, "programs");
  const std::optional<std::string> changed =
      WithQuellmoorEntry(text, ownList ? std::vector<std::string>{} : SystemList(appDefaults));
  if (!changed) return {target, std::nullopt, false};
  fs::path backup = target;
  backup += ".bak";
  const mode_t mode = status.st_mode & 07777;
  ReplaceFile(backup, text, mode);
  ReplaceFile(target, *changed, mode);
  return {target, backup, true};
}

std::vector<fs::path> SystemAppDefaultsFiles() {
  return {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver",
          "/usr/local/share/X11/app-defaults/XScreenSaver"};
}

}  // namespace qx::sdl
