#pragma once
// What the studio's server answers to a request: a file of the site
// folder, one of the engines it found, the file it was started on, or the
// small JSON that tells the page which of those exist. Nothing else: a
// path that climbs out of the folder, names it absolutely or hides either
// in an encoding is refused, and only GET and HEAD are served.

#include <filesystem>
#include <optional>
#include <string>

namespace qx::tool {

// The engines are looked for at every request, so that one built after the
// page was loaded is offered without a restart.
struct TStudioFiles {
  std::filesystem::path Site;                      // the page's folder
  std::optional<std::filesystem::path> ScrEngine;  // where quellmoor-engine.scr is, or would be once built
  std::optional<std::filesystem::path> LinuxEngine;
  std::optional<std::filesystem::path> StartFile;  // the scene the page opens at start
  std::string ScrBuildHint;                        // how to build a missing engine
  std::string LinuxBuildHint;
};

struct TStudioAnswer {
  int Status = 404;
  std::filesystem::path File;  // the file to send, for status 200 without Body
  std::string Body;            // the text to send instead (JSON, or the reason of a refusal)
  std::string ContentType = "text/plain; charset=utf-8";
};

// The route of the page's JSON: {"engines": {"scr": ..., "linux": ...}, "start": ...}.
inline constexpr const char* kStudioInfoPath = "/studio.json";
// The start file's route, whatever its name (which the JSON tells).
inline constexpr const char* kStudioStartPath = "/start/scene";

// method as the request gives it; target is the request's path as sent
// (percent-encoded, with any query).
TStudioAnswer AnswerRequest(const TStudioFiles& files, const std::string& method, const std::string& target);

// The type a file is served with, from its extension.
std::string ContentTypeOf(const std::filesystem::path& file);

}  // namespace qx::tool
