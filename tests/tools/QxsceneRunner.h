#pragma once
// Runs the built qxscene binary and prepares small scenes for it.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/TestSupport.h"
#include "common/uSceneBitmap.h"

namespace qx::test {

struct TToolRun {
  int ExitCode = -1;  // -1: ended by a signal (a crash)
  std::string Out;
  std::string Err;
};

// Runs qxscene from the build tree with the arguments, in dir.
TToolRun RunQxscene(const TTempDir& dir, const std::vector<std::string>& arguments);

// A 64 x 48 picture whose colour changes from row to row, so that any
// vertical shift of the water shows.
TBitmap SmallPicture();
// Water region 1 in the lower half, region 2 in a patch at its left.
TBitmap SmallMask();

// Writes picture.png and mask.png (the two above) into dir.
void WriteSmallSceneFiles(const TTempDir& dir);

// A description of the small scene: title, two-line description, the two
// files; extra keys are merged in.
nlohmann::json SmallDescription(const nlohmann::json& extra = nlohmann::json::object());

void WriteText(const std::string& fileName, const std::string& text);
std::string ReadText(const std::string& fileName);

}  // namespace qx::test
