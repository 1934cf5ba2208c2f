#include "config/uIniFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>
#include <vector>

namespace qx {
namespace {

namespace fs = std::filesystem;

enum class TFileState { Missing, Unusable, Loaded };

struct TLoadedFile {
  TFileState State = TFileState::Missing;
  std::string Content;
};

// Never opens what is not a regular file (opening a FIFO would block) and
// never reads more than the cap.
TLoadedFile LoadFile(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return {};
  if (error || status.type() != fs::file_type::regular) return {TFileState::Unusable, {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {TFileState::Unusable, {}};
  // Read in blocks, so a small file costs a small buffer and a large one
  // stops just past the size limit.
  std::string content;
  char block[16 * 1024];
  while (in.read(block, sizeof block), in.gcount() > 0) {
    content.append(block, static_cast<size_t>(in.gcount()));
    if (content.size() > TIniFileStore::kMaxFileSize) return {TFileState::Unusable, {}};
  }
  if (in.bad()) return {TFileState::Unusable, {}};
  return {TFileState::Loaded, std::move(content)};
}

// One line of the file: its text and the line break after it ("\r\n",
// "\n", or on a last line nothing or a lone "\r", which is not part of the
// text either: a carriage return at the very end reads the same before and
// after a write appends a line behind it).
struct TLine {
  size_t Start;
  size_t TextLength;
  size_t BreakLength;
  size_t End() const { return Start + TextLength + BreakLength; }
};

std::vector<TLine> SplitLines(std::string_view content) {
  std::vector<TLine> lines;
  size_t start = 0;
  while (start < content.size()) {
    const size_t newline = content.find('\n', start);
    if (newline == std::string_view::npos) {
      const size_t lastBreak = content.back() == '\r' ? 1 : 0;
      lines.push_back({start, content.size() - start - lastBreak, lastBreak});
      break;
    }
    const bool crlf = newline > start && content[newline - 1] == '\r';
    const size_t textEnd = crlf ? newline - 1 : newline;
    lines.push_back({start, textEnd - start, newline + 1 - textEnd});
    start = newline + 1;
  }
  return lines;
}

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The name of a section header line ("[name]"), or nothing.
std::optional<std::string_view> SectionName(std::string_view text) {
  const std::string_view line = Trim(text);
  if (line.empty() || line[0] != '[') return std::nullopt;
  const size_t close = line.find(']');
  return Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

bool IsComment(std::string_view text) {
  const std::string_view line = Trim(text);
  return !line.empty() && line[0] == ';';
}

// Where the key of a "key=value" line matches: the position of its "=".
std::optional<size_t> KeyEquals(std::string_view text, std::string_view key) {
  if (IsComment(text) || SectionName(text)) return std::nullopt;
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos || !SameName(Trim(text.substr(0, equals)), key)) return std::nullopt;
  return equals;
}

std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool ValidSection(std::string_view section) {
  return !section.empty() && !HasLineBreak(section) && Trim(section) == section &&
         section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key) {
  return !key.empty() && !HasLineBreak(key) && Trim(key) == key && key.find('=') == std::string_view::npos &&
         key[0] != ';' && key[0] != '[';
}

// The lines of the first section of that name: [first, last) past its header.
struct TSectionSpan {
  size_t Header;
  size_t First;
  size_t Last;
};

std::optional<TSectionSpan> FindSection(std::string_view content, const std::vector<TLine>& lines,
                                        std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(content.substr(lines[i].Start, lines[i].TextLength));
    if (!name || !SameName(*name, section)) continue;
    size_t last = i + 1;
    while (last < lines.size() && !SectionName(content.substr(lines[last].Start, lines[last].TextLength))) ++last;
    return TSectionSpan{i, i + 1, last};
  }
  return std::nullopt;
}

bool EndsInLineFeed(std::string_view content, const TLine& line) {
  return line.BreakLength > 0 && content[line.End() - 1] == '\n';
}

// The line break the file already uses, "\r\n" for a new file.
std::string LineBreakOf(std::string_view content, const std::vector<TLine>& lines) {
  for (const TLine& line : lines)
    if (EndsInLineFeed(content, line)) return std::string(content.substr(line.Start + line.TextLength, line.BreakLength));
  return "\r\n";
}

// What a last line needs before another line can follow it: the file's line
// break when it has none, the "\n" that completes a lone "\r".
std::string BreakToComplete(std::string_view content, const TLine& line, const std::string& lineBreak) {
  if (line.BreakLength == 0) return lineBreak;
  return EndsInLineFeed(content, line) ? "" : "\n";
}

// The content with key set to value, everything else unchanged.
std::string WithValue(const std::string& content, std::string_view section, std::string_view key,
                      std::string_view value) {
  const std::vector<TLine> lines = SplitLines(content);
  const std::string lineBreak = LineBreakOf(content, lines);
  const std::string entry = std::string(key) + "=" + std::string(value);
  const auto span = FindSection(content, lines, section);
  if (!span) {
    std::string result = content;
    if (!lines.empty()) result += BreakToComplete(content, lines.back(), lineBreak);
    return result + "[" + std::string(section) + "]" + lineBreak + entry + lineBreak;
  }
  size_t insertAfter = span->Header;
  for (size_t i = span->First; i < span->Last; ++i) {
    const std::string_view text = std::string_view(content).substr(lines[i].Start, lines[i].TextLength);
    if (const auto equals = KeyEquals(text, key)) {
      std::string result = content;
      const size_t valueStart = lines[i].Start + *equals + 1;
      result.replace(valueStart, lines[i].Start + lines[i].TextLength - valueStart, value);
      return result;
    }
    if (!Trim(text).empty()) insertAfter = i;
  }
  const TLine& after = lines[insertAfter];
  std::string result = content.substr(0, after.End());
  result += BreakToComplete(content, after, lineBreak);
  result += entry + lineBreak;
  result += content.substr(after.End());
  return result;
}

// A name beside the settings file that no one can guess ahead: a link or
// a file planted there in advance would have to match it.
std::string UnpredictableNewFileName(const std::string& path) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device entropy;
  std::uniform_int_distribution<size_t> digit(0, sizeof kDigits - 2);
  std::string name = path + ".new-";
  for (int i = 0; i < 16; ++i) name += kDigits[digit(entropy)];
  return name;
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFileHandle = std::unique_ptr<std::FILE, TFileCloser>;

// Creates the new file exclusively ("x": never an existing file, never
// through a link, whatever was planted at the name) under a fresh name,
// trying a few names should one be taken.
std::optional<std::string> CreateNewFile(const std::string& path, TFileHandle& file) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = UnpredictableNewFileName(path);
    file.reset(std::fopen(name.c_str(), "wbx"));
    if (file) return name;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(name, error))) return std::nullopt;  // not a clash: the folder refuses
  }
  return std::nullopt;
}

bool WriteAndClose(TFileHandle file, const std::string& content) {
  const bool written = std::fwrite(content.data(), 1, content.size(), file.get()) == content.size();
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace

std::optional<std::string> TIniFileStore::Read(const std::string& section, const std::string& key) {
  const TLoadedFile file = LoadFile(Path_);
  if (file.State != TFileState::Loaded) return std::nullopt;
  const std::string_view content = file.Content;
  const std::vector<TLine> lines = SplitLines(content);
  const auto span = FindSection(content, lines, section);
  if (!span) return std::nullopt;
  for (size_t i = span->First; i < span->Last; ++i) {
    const std::string_view text = content.substr(lines[i].Start, lines[i].TextLength);
    if (const auto equals = KeyEquals(text, key)) return std::string(StripQuotes(Trim(text.substr(*equals + 1))));
  }
  return std::nullopt;
}

bool TIniFileStore::Write(const std::string& section, const std::string& key, const std::string& value) {
  if (!ValidSection(section) || !ValidKey(key) || HasLineBreak(value)) return false;
  const TLoadedFile file = LoadFile(Path_);
  if (file.State == TFileState::Unusable) return false;
  // The rename would replace a file we may not write; refuse, as writing
  // it in place would fail. Opening for appending changes nothing.
  if (file.State == TFileState::Loaded && !std::ofstream(Path_, std::ios::binary | std::ios::app)) return false;
  const std::string content = WithValue(file.Content, section, key, value);

  TFileHandle handle;
  const std::optional<std::string> created = CreateNewFile(Path_, handle);
  if (!created) return false;
  const std::string& newFile = *created;
  std::error_code error;
  if (file.State == TFileState::Loaded) {
    const fs::perms perms = fs::status(Path_, error).permissions();
    if (!error) fs::permissions(newFile, perms, error);
  }
  if (!WriteAndClose(std::move(handle), content)) {
    fs::remove(newFile, error);
    return false;
  }
  if (!BeforeReplace(newFile)) {
    fs::remove(newFile, error);
    return false;
  }
  fs::rename(newFile, Path_, error);
  if (error) {
    fs::remove(newFile, error);
    return false;
  }
  return true;
}

bool TIniFileStore::BeforeReplace(const std::string&) { return true; }

std::unique_ptr<ISettingsStore> MakeIniFileStore(const std::string& path) {
  return std::make_unique<TIniFileStore>(path);
}

}  // namespace qx
