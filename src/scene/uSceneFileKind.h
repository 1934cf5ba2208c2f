#pragma once
// Telling a scene file apart, once for every reader: a project file on its
// own (.qxp, it begins with the project signature), a scene file (.qxs, the
// scene package with nothing in front of it: the project and its sounds as
// a program carries them), or a program carrying a package after its own
// bytes (a Linux saver, a Windows .scr). Anything else holds no scene.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx {

class TProject;

// A package's entry 0 is the project, entry 1 is not used, entries 2 and on
// are the sounds of the used slots in slot order.
inline constexpr size_t kPackageFirstSoundEntry = 2;

// Where a scene comes from.
struct TSceneSource {
  enum class TKind {
    Package,      // a package in the file, found at HeaderOffset
    BareProject,  // a project file on its own, loaded where it lies
    None,         // the file carries no scene (nothing is extracted)
  };
  TKind Kind = TKind::None;
  std::string File;
  int32_t HeaderOffset = 0;  // a package: the position just past its marker
  int32_t EntryCount = 0;    // a package: the count it claims; a bare project: 1, or 2 + its sounds beside it
  // A bare project: the file played for each used slot, in slot order
  // (SoundsBesideProject). Entry k >= 2 is SoundFiles[k - 2], "" when it is
  // not there.
  std::vector<std::string> SoundFiles;
};

enum class TSceneFileKind {
  ProjectFile,  // a project file on its own: no sounds inside
  SceneFile,    // a package at the file's very start: the whole scene
  Program,      // a program with a package after its own bytes
  NoScene,      // no scene: no signature and no package, an empty file, or one that cannot be read
};

// Scans the file for its package once. Kind None when it carries none (or
// cannot be read).
TSceneSource FindScenePackage(const std::string& file);
// A project file given on its own: nothing is extracted for it, and its
// sizes are checked against the file's as it is read, so a huge file costs
// no memory or disk.
TSceneSource BareProjectSource(const std::string& file);

// What the file is: one look at its first bytes and, unless they are the
// project signature, one scan for the package. Raises nothing; a file that
// cannot be read holds no scene, and the caller says why. The caller sees
// to it that the file is a regular one (opening a FIFO would wait).
TSceneSource ClassifySceneFile(const std::string& file);

// The kind of file a source stands for.
TSceneFileKind SceneFileKindOf(const TSceneSource& source);

// "project file", "scene file", "program with a scene package", "no scene".
const char* SceneFileKindName(TSceneFileKind kind);

// The last component of a sound slot's name, taken apart at '/' and '\'
// alike: the file it names beside a project. Empty when nothing usable is
// left ("", "." or ".."), so a name never reaches out of that folder.
std::string SoundNameBeside(const std::string& slotName);

// A bare project's source with the WAVs beside it as its sound entries: one
// per used slot, found by SoundNameBeside in the project file's folder. The
// source as it is when none of them is there.
TSceneSource SoundsBesideProject(const TSceneSource& bare, const TProject& project);

}  // namespace qx
