// qxscene build: a JSON scene description to a project file.

#include <cstdio>
#include <filesystem>

#include "common/uErrors.h"
#include "uCommands.h"
#include "uSceneBuilder.h"
#include "uSceneFile.h"

namespace qx::tool {

namespace {

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--out", .Alias = "-o", .ValueName = "FILE", .Help = "the project file to write"},
    {.Name = "--still-regions", .Help = "let regions of the mask without a record stay still"},
};

// The --help text: what comes before the options, their rows from the table, what comes after.
std::string Usage() {
  return "usage: qxscene build DESCRIPTION.json -o OUT.qxp [--still-regions]\n"
         "\n"
         "Builds a project file from a JSON scene description: title, description,\n"
         "picture (JPEG or PNG), mask (PNG; the colours 0000FF, FF00FF, FF0000 and\n"
         "FFFF00 are water regions 1 to 4, every other colour is land), up to four\n"
         "wave records, optional weather and up to eight sound slots. The format is\n"
         "described in tools/qxscene/README.md.\n"
         "\n"
         "A baseline JPEG picture is stored unchanged; any other picture is encoded\n"
         "as baseline JPEG at JpegQuality (default 90). The written file is loaded\n"
         "back with the engine's loader before the command succeeds.\n"
         "\n"
         "A water region of the mask needs its wave record (region 1 the first of\n"
         "Waves, and so on); one without is an error that names it.\n"
         "\n" +
         OptionsHelp(kOptions, 21);
}

int Run(TArguments& arguments) {
  const auto out = arguments.TakeValue("--out");
  const bool stillRegions = arguments.TakeFlag("--still-regions");
  const auto positionals = ExpectPositionals(arguments, 1, "one DESCRIPTION.json");
  if (!out) throw EUsageError("the output file is missing (-o OUT.qxp)");
  const TSceneDescription description = ReadSceneDescription(positionals[0]);
  const TBuiltScene built = BuildScene(description, stillRegions);
  for (const std::string& warning : built.Warnings) std::fprintf(stderr, "qxscene build: warning: %s\n", warning.c_str());

  const TBytes bytes = SerializeProject(built.Contents);
  WriteFileBytes(*out, bytes);
  TStderrMessageBox messageBox;
  TProject check(messageBox);
  if (!check.LoadFromFile(*out)) {
    std::error_code ignored;
    std::filesystem::remove(*out, ignored);
    throw EQxError(*out + ": the engine cannot load the file just written; it was removed");
  }
  std::printf("wrote %s: %zu bytes, picture %d x %d (%s)\n", out->c_str(), bytes.size(), check.Picture().Width(),
              check.Picture().Height(), built.PictureKept ? "baseline JPEG kept as it is" : "encoded as baseline JPEG");
  return 0;
}

}  // namespace

const TCommand BuildCommand = {"build", "build a project file from a JSON scene description",
                               Usage, &kOptions, Run};

}  // namespace qx::tool
