// qxscene find-water: the water of a photo found from taps, as a mask PNG.

#include <cstdio>
#include <string>

#include "making/uWaterFinder.h"
#include "uCommands.h"
#include "uImageIO.h"

namespace qx::tool {

namespace {

// The options Run reads; their spellings, values and repeats.
const TOptionTable kOptions = {
    {.Name = "--at", .ValueName = "X,Y", .Repeat = TRepeat::Collected},
    {.Name = "--not", .ValueName = "X,Y", .Repeat = TRepeat::Collected},
    {.Name = "--out", .Alias = "-o", .ValueName = "FILE"},
};

constexpr const char* kUsage =
    "usage: qxscene find-water PHOTO --at X,Y [--at X,Y ...] [--not X,Y ...] --out MASK.png\n"
    "\n"
    "Finds the water of PHOTO (JPEG or PNG) that is connected to the taps and\n"
    "writes it as a PNG of the photo's size: white where it found water, black\n"
    "elsewhere. The studio's \"Find water\" tool finds the same pixels.\n"
    "\n"
    "  --at X,Y     a point on the water, in the photo's pixels from its top-left\n"
    "               corner; give more than one for water that a boat or a\n"
    "               reflection cuts in parts\n"
    "  --not X,Y    a point that is not water, such as fog or sky of the water's\n"
    "               colour, where the found water should stop\n"
    "  --out FILE   the mask to write\n";

TTap ParseTap(const std::string& text, const char* option) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) throw EUsageError(std::string(option) + " wants X,Y, not \"" + text + "\"");
  TTap tap;
  tap.X = ParseInt32(text.substr(0, comma), option, 0, INT32_MAX);
  tap.Y = ParseInt32(text.substr(comma + 1), option, 0, INT32_MAX);
  return tap;
}

TBitmap MaskPicture(const TWaterMask& mask) {
  TBitmap picture(mask.Width, mask.Height, 0);
  for (int32_t y = 0; y < mask.Height; ++y) {
    TPixel* row = picture.Row(y);
    const uint8_t* water = &mask.Pixels[static_cast<size_t>(y) * mask.Width];
    for (int32_t x = 0; x < mask.Width; ++x) row[x] = water[x] ? kWhite : 0;
  }
  return picture;
}

int Run(TArguments& arguments) {
  TWaterTaps taps;
  for (const std::string& text : arguments.TakeValues("--at")) taps.Water.push_back(ParseTap(text, "--at"));
  for (const std::string& text : arguments.TakeValues("--not")) taps.NotWater.push_back(ParseTap(text, "--not"));
  const auto out = arguments.TakeValue("--out");
  const std::string photoFile = ExpectPositionals(arguments, 1, "one PHOTO")[0];
  if (taps.Water.empty()) throw EUsageError("--at X,Y is missing: tap at least once on the water");
  if (!out) throw EUsageError("--out MASK.png is missing");

  const TBitmap photo = ReadImageFile(photoFile);
  const TWaterMask mask = FindWater(photo, taps);
  WritePngFile(MaskPicture(mask), *out);
  std::printf("%s: %zu of %d x %d pixels are water\n", out->c_str(), mask.Count(), mask.Width, mask.Height);
  return 0;
}

// The help, its option rows written out in the text.
std::string Usage() { return kUsage; }

}  // namespace

const TCommand FindWaterCommand = {"find-water", "find the water of a photo from taps on it, as a mask PNG",
                                   Usage, &kOptions, Run};

}  // namespace qx::tool
