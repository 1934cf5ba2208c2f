/*
 * Runs the qxscene binary through the shell, inside a test's scratch directory, and makes the
 * small scene that the tests feed it. Arguments are quoted one by one, the two output streams go
 * to files in that directory, and both are read back once the process has ended.
 */
#include "QxsceneRunner.h"

#include <sys/wait.h>

#include <cstdlib>

#include "common/CompilerQuirks.h"
#include "scene/uRegionMask.h"
#include "scene/uByteWriter.h"
#include "uImageIO.h"

namespace qx::test {

namespace {

// Quotes for a POSIX shell. A single quote can't stand inside single quotes, so it closes them,
// adds an escaped one and reopens: it's becomes 'it'\''s'. An empty text becomes '' and stays an
// argument.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void WriteText(const std::string& fileName, const std::string& text) {
  WriteFileBytes(fileName, TBytes(text.begin(), text.end()));
}

std::string ReadText(const std::string& fileName) {
  const TBytes bytes = ReadFileBytes(fileName);
  return std::string(bytes.begin(), bytes.end());
}

TToolRun RunQxscene(const TTempDir& dir, const std::vector<std::string>& arguments) {
  const std::string tool = (BinaryDir() / "tools" / "qxscene" / "qxscene").string();
  std::string command = "cd " + Quoted(dir.Path().string()) + " && " + Quoted(tool);
  // GCC bug 105329: a bogus -Wrestrict inside std::string's operator+ at -O3.
  QX_GCC_IGNORE_BEGIN("-Wrestrict")
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  QX_GCC_IGNORE_END
  command += " >" + Quoted(dir.File(".stdout")) + " 2>" + Quoted(dir.File(".stderr"));
  const int status = std::system(command.c_str());
  TToolRun run;
  // std::system returns a wait status, from which the macros take the exit code.
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadText(dir.File(".stdout"));
  run.Err = ReadText(dir.File(".stderr"));
  return run;
}

TBitmap SmallPicture() {
  TBitmap picture(64, 48);
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x)
      picture.SetPixel(x, y, RGBPixel(static_cast<uint8_t>(y * 37 % 256), static_cast<uint8_t>(x * 4),
                                      static_cast<uint8_t>(255 - y * 5)));
  return picture;
}

TBitmap SmallMask() {
  TBitmap mask(64, 48);
  mask.Fill(0);
  // Region 2 covers x 0 to 9 in rows 30 to 47, 10 * 18 = 180 pixels; tests count on this.
  for (int32_t y = 24; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) mask.SetPixel(x, y, x < 10 && y >= 30 ? MaskColors[1] : MaskColors[0]);
  return mask;
}

void WriteSmallSceneFiles(const TTempDir& dir) {
  WritePngFile(SmallPicture(), dir.File("picture.png"));
  WritePngFile(SmallMask(), dir.File("mask.png"));
}

nlohmann::json SmallDescription(const nlohmann::json& extra) {
  nlohmann::json description = {{"Title", "Tarn"},
                                {"Description", "A small tarn.\r\nSecond line."},
                                {"Picture", "picture.png"},
                                {"Mask", "mask.png"}};
  // Replaces whole top-level values: a Picture in extra takes the place of the one above.
  description.update(extra);
  return description;
}

}  // namespace qx::test
