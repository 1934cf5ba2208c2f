// qxscene info: what the engine sees in a project file, a scene file or a
// packed program.

#include <cstdio>

#include "uCommands.h"
#include "uSceneInfo.h"

namespace qx::tool {

namespace {

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--json", .Help =
        "print the same as one JSON object; the wave, weather and sound\n"
        "objects use the field names of the scene description"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene info FILE [--json]\n"
         "\n"
         "Loads FILE, a project file (.qxp), a scene file (.qxs) or a program with a\n"
         "scene package, with the engine's own loader and lists title, description,\n"
         "picture, thumbnail and mask sizes, the four wave records, the weather\n"
         "record and the used sound slots; for a scene file or a program also the\n"
         "package's position, its entry count and the sizes of entries 0 to 9 (the\n"
         "sounds named by their slots), all that the engine reads.\n"
         "\n" +
         OptionsHelp(kOptions, 11);
}

int Run(TArguments& arguments) {
  const bool json = arguments.TakeFlag("--json");
  const std::string file = ExpectPositionals(arguments, 1, "one FILE")[0];
  TStderrMessageBox messageBox;
  const TLoadedScene scene = LoadScene(file, messageBox, kEngineEntryCount);
  if (json) {
    std::printf("%s\n", SceneInfoJson(file, scene).dump(2, ' ', false, TJson::error_handler_t::replace).c_str());
  } else {
    std::fputs(SceneInfoText(file, scene).c_str(), stdout);
  }
  return 0;
}

}  // namespace

const TCommand InfoCommand = {"info", "list what a project file, a scene file or a packed program holds",
                              Usage, &kOptions, Run};

}  // namespace qx::tool
