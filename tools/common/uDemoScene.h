#pragma once
// The built-in demo scene, painted by our own code so that every build
// makes the same bytes: sky, hills and a lake that mirrors them.

#include "common/uSceneBitmap.h"
#include "scene/uSceneRecords.h"
#include "scene/uProjectWriter.h"

namespace qx {

enum class TDemoWeather { None, Snow, Rain };

// The 1024 x 768 landscape picture and its region mask (mask words of the
// region codes, water in the lake).
TBitmap PaintDemoPicture();
TBitmap PaintDemoMask();

// TypicalWaveParam (scene/uSceneRecords.h) is the record the demo gives each region.

// The whole project file contents of the demo scene or a weather variant.
TProjectFileContents MakeDemoProject(TDemoWeather weather);

}  // namespace qx
