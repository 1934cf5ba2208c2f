#pragma once
// Which file the saver takes its scene from: its own program file (the
// scene appended by qxscene pack), or the file of --scene (a project file,
// a scene file or a program carrying a scene). The package is found here
// once and handed to the session; a bare project file
// is handed over as it is and read where it lies, field by field, every
// size checked against the bytes left, so a huge file is refused without
// being copied or held in memory.

#include <string>

#include "scene/uSceneLoad.h"

namespace qx::sdl {

// The running program's own file (/proc/self/exe). Raises EQxError when
// the system does not tell.
std::string OwnProgramPath();

// The scene the session is to show. sceneFile empty: the program itself.
// Raises EQxError naming the file when it holds no scene (neither a project
// file nor a package) or cannot be read. A bare project plays the WAVs
// beside it (the session finds them once the project is loaded).
TSceneSource ResolveScene(const std::string& programPath, const std::string& sceneFile);

}  // namespace qx::sdl
