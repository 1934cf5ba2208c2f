#pragma once
// Turns a scene description into the contents of a project file: the
// picture as baseline JPEG, its thumbnail, the run-length mask and the
// records.

#include <string>
#include <vector>

#include "scene/uProjectWriter.h"
#include "uSceneDescription.h"

namespace qx::tool {

struct TBuiltScene {
  TProjectFileContents Contents;
  bool PictureKept = false;            // the input was a baseline JPEG, stored unchanged
  std::vector<std::string> Warnings;   // things that load but may not be meant
};

// Raises EQxError naming the file and the value at fault, and naming each
// region of the mask that has water but no wave record (with the record to
// add), unless stillRegions lets those regions stay still (a warning then).
TBuiltScene BuildScene(const TSceneDescription& description, bool stillRegions = false);


}  // namespace qx::tool
