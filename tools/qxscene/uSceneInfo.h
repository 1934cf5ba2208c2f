#pragma once
// What `qxscene info` shows of a loaded scene, as text or as JSON.

#include <string>

#include "uRecordJson.h"
#include "uSceneFile.h"

namespace qx::tool {

// The whole listing as JSON, keys named as the records name their fields.
TJson SceneInfoJson(const std::string& fileName, const TLoadedScene& scene);

// The same for a reader.
std::string SceneInfoText(const std::string& fileName, const TLoadedScene& scene);

}  // namespace qx::tool
