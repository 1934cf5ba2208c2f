#include "uStudioRoutes.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace qx::tool {

namespace {

namespace fs = std::filesystem;

TStudioAnswer Refused(int status, std::string reason) {
  TStudioAnswer answer;
  answer.Status = status;
  answer.Body = std::move(reason) + "\n";
  return answer;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of the target, percent-decoded once; nothing when the encoding
// is broken or decodes to a byte no file name of the site holds.
std::optional<std::string> DecodedPath(const std::string& target) {
  const std::string raw = target.substr(0, target.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '%') {
      if (i + 2 >= raw.size()) return std::nullopt;
      const int high = HexValue(raw[i + 1]);
      const int low = HexValue(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    path += c;
  }
  return path;
}

// Every segment a plain name: no "..", no ".", no empty one (so no "//"
// and no absolute path inside the path), no leading dot (hidden files).
bool PlainSegments(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment.empty() && !last) return false;
    if (!segment.empty() && segment[0] == '.') return false;
    start = end + 1;
  }
  return true;
}

nlohmann::json EngineInfo(const std::optional<fs::path>& engine, const char* url, const std::string& hint) {
  std::error_code error;
  if (engine && fs::is_regular_file(*engine, error)) {
    return {{"present", true}, {"url", url}, {"size", fs::file_size(*engine, error)}};
  }
  return {{"present", false}, {"build", hint}};
}

TStudioAnswer InfoAnswer(const TStudioFiles& files) {
  nlohmann::json start = nullptr;
  if (files.StartFile) {
    std::error_code error;
    const uintmax_t size = fs::file_size(*files.StartFile, error);
    start = {{"name", files.StartFile->filename().string()}, {"url", kStudioStartPath}};
    if (!error) start["size"] = size;
  }
  const nlohmann::json info = {
      {"engines",
       {{"scr", EngineInfo(files.ScrEngine, "/engines/quellmoor-engine.scr", files.ScrBuildHint)},
        {"linux", EngineInfo(files.LinuxEngine, "/engines/quellmoor", files.LinuxBuildHint)}}},
      {"start", start}};
  TStudioAnswer answer;
  answer.Status = 200;
  answer.Body = info.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  answer.ContentType = "application/json";
  return answer;
}

TStudioAnswer FileAnswer(const fs::path& file, const char* missing) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return Refused(404, missing);
  TStudioAnswer answer;
  answer.Status = 200;
  answer.File = file;
  answer.ContentType = ContentTypeOf(file);
  return answer;
}

// A file of the site, after its real path (links resolved) is checked to
// lie inside the site's real path.
TStudioAnswer SiteAnswer(const TStudioFiles& files, const std::string& path) {
  std::error_code error;
  const fs::path site = fs::canonical(files.Site, error);
  if (error) return Refused(404, "The studio's page is missing");
  fs::path wanted = site / fs::path(path.substr(1));
  if (path.back() == '/') wanted /= "index.html";
  const fs::path real = fs::weakly_canonical(wanted, error);
  if (error) return Refused(404, "Not found");
  const auto [siteEnd, realAt] = std::mismatch(site.begin(), site.end(), real.begin(), real.end());
  if (siteEnd != site.end() || realAt == real.end()) return Refused(403, "Outside the studio's folder");
  return FileAnswer(real, "Not found");
}

}  // namespace

std::string ContentTypeOf(const fs::path& file) {
  static const std::array<std::pair<const char*, const char*>, 12> kTypes = {{
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"}, {".json", "application/json"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"}, {".txt", "text/plain; charset=utf-8"},
  }};
  const std::string extension = file.extension().string();
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

TStudioAnswer AnswerRequest(const TStudioFiles& files, const std::string& method, const std::string& target) {
  if (method != "GET" && method != "HEAD") return Refused(405, "The studio only serves files (GET and HEAD)");
  const std::optional<std::string> path = DecodedPath(target);
  if (!path || !PlainSegments(*path)) return Refused(403, "Outside the studio's folder");
  if (*path == kStudioInfoPath) return InfoAnswer(files);
  if (*path == "/engines/quellmoor-engine.scr") {
    return files.ScrEngine ? FileAnswer(*files.ScrEngine, "The Windows engine is not built")
                           : Refused(404, "The Windows engine is not built");
  }
  if (*path == "/engines/quellmoor") {
    return files.LinuxEngine ? FileAnswer(*files.LinuxEngine, "The Linux engine is not built")
                             : Refused(404, "The Linux engine is not built");
  }
  if (files.StartFile && *path == kStudioStartPath) {
    return FileAnswer(*files.StartFile, "The start file is gone");
  }
  if (path->rfind("/engines/", 0) == 0 || path->rfind("/start/", 0) == 0) return Refused(404, "Not found");
  return SiteAnswer(files, *path);
}

}  // namespace qx::tool
