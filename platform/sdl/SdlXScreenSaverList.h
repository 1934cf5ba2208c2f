#pragma once
// `quellmoor --add-to-xscreensaver`: Quellmoor joins the user's own list of
// XScreenSaver hacks, the `programs` resource of ~/.xscreensaver, without
// touching the rest of the file. The entry goes at the end of the list, so
// that the index the file's `selected` setting holds still names the hack it
// named. A file that does not exist yet is made of the system's list (the
// `*programs` resource of XScreenSaver's app-defaults file) plus ours: a
// `programs` line of ours alone would be the user's only hack.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qx::sdl {

// The entry added: XScreenSaver finds the program on its hacks' path.
inline constexpr const char* kXScreenSaverEntry = "quellmoor --root";

// The value of the resource `name` ("programs", or "*programs" in an
// app-defaults file) as its lines, each continuation's backslash removed;
// nothing when the text has no such resource.
std::optional<std::vector<std::string>> ResourceLines(const std::string& text, const std::string& name);

// Whether one of the list's entries (enabled or not) runs a program named
// quellmoor.
bool ListHasQuellmoor(const std::vector<std::string>& programsLines);

// The text with our entry at the end of its programs list; a text without
// a programs resource gains one made of systemLines and ours. Nothing when
// the list holds Quellmoor already.
std::optional<std::string> WithQuellmoorEntry(const std::string& userText, const std::vector<std::string>& systemLines);

// A new ~/.xscreensaver made of the system's list and ours.
std::string NewUserFile(const std::vector<std::string>& systemLines);

// What AddToXScreenSaver did, for the user.
struct TAddedToList {
  std::filesystem::path File;
  std::optional<std::filesystem::path> Backup;  // the file as it was; none when it was made
  bool Changed = false;                         // false: Quellmoor was on the list already
};

// Adds Quellmoor to the list in `file` (~/.xscreensaver; a link is
// followed, and the file it names is changed). An existing file's new text
// is written to a file beside it and renamed over it, its mode kept, the
// old one kept as <file>.bak. appDefaults: where XScreenSaver's own list
// may be, the first readable one is used when the file is made. Raises
// EQxError with the reason when a file cannot be read or written.
TAddedToList AddToXScreenSaver(const std::filesystem::path& file,
                               const std::vector<std::filesystem::path>& appDefaults);

// Where Debian and other systems keep XScreenSaver's app-defaults file.
std::vector<std::filesystem::path> SystemAppDefaultsFiles();

}  // namespace qx::sdl
