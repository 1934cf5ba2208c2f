#pragma once
// Which file the saver takes its scene from: its own program file (the
// scene appended by qxscene pack), or the file of --scene. A bare project
// file is packed into the private temporary directory first, so that the
// core reads every scene the same way, from a package.

#include <string>

namespace qx::sdl {

class TSdlTempDir;

// The running program's own file (/proc/self/exe). Raises EQxError when
// the system does not tell.
std::string OwnProgramPath();

// The file the session is to find its package in. sceneFile empty: the
// program itself. Raises EQxError naming the file when it holds no scene
// (neither a project file nor a package) or cannot be read.
std::string ResolveSceneFile(const std::string& programPath, const std::string& sceneFile, TSdlTempDir& tempDir);

}  // namespace qx::sdl
