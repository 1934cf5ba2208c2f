#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include "QxsceneRunner.h"
#include "common/CaseName.h"
#include "uVersion.h"
#include "common/TestSupport.h"
#include "scene/uProjectExtractor.h"
#include "scene/uRegionMask.h"
#include "scene/uByteWriter.h"
#include "uDemoScene.h"
#include "uDemoSounds.h"
#include "uImageIO.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"

namespace qx {
namespace {

using nlohmann::json;
using test::RunQxscene;
using test::SmallDescription;
using test::TTempDir;
using test::TToolRun;

// Messages are matched by a telling part, so their surrounding wording may change without breaking
// a test.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The base of the fixtures here. googletest makes a new object for each test, so each starts with
// a fresh directory that holds just picture.png and mask.png.
class Qxscene : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteSmallSceneFiles(Dir); }

  TToolRun Run(const std::vector<std::string>& arguments) { return RunQxscene(Dir, arguments); }

  // Builds the description into name and insists that it worked.
  void Build(const json& description, const std::string& name) {
    // The description keeps the output's full name: Build(d, "scene.qxp") writes scene.qxp.json
    // beside scene.qxp.
    test::WriteText(Dir.File(name + ".json"), description.dump(2));
    const TToolRun run = Run({"build", name + ".json", "-o", name});
    // A fatal failure leaves only this helper, not the test that called it. The test goes on and
    // fails again where it uses the missing file.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
  }

  json InfoJson(const std::string& file) {
    const TToolRun run = Run({"info", file, "--json"});
    // ASSERT can't be used here, since it returns without a value and this function returns one.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // Throws if the output isn't valid JSON, so each use of this helper also checks that nothing
    // else was printed to stdout.
    return json::parse(run.Out);
  }

  TTempDir Dir;
};

// ---- Help and usage --------------------------------------------------------

class QxsceneHelp : public Qxscene, public ::testing::WithParamInterface<const char*> {};

// The help text is checked from two sides: the command's own usage, and its line in the general
// overview.
TEST_P(QxsceneHelp, EverySubcommandDescribesItself) {
  const TToolRun run = Run({GetParam(), "--help"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the usage line.
  EXPECT_EQ(run.Out.rfind(std::string("usage: qxscene ") + GetParam(), 0), 0u) << run.Out;
  const TToolRun overview = Run({"--help"});
  EXPECT_EQ(overview.ExitCode, 0);
  // The two spaces before the name and the one after it match the command's entry in the list, not
  // a chance mention inside a sentence.
  EXPECT_TRUE(Contains(overview.Out, std::string("  ") + GetParam() + " ")) << overview.Out;
}

TEST_F(Qxscene, VersionIsTheProjectsOne) {
  const TToolRun run = Run({"--version"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Compared whole, so that scripts can rely on one line with the name and the version and nothing
  // more.
  EXPECT_EQ(run.Out, std::string("qxscene ") + kVersion + "\n");
  EXPECT_TRUE(Contains(Run({"--help"}).Out, "qxscene --version"));
}

// A new subcommand needs its name here to have its help checked. The values also become the test
// names, through CaseName.
INSTANTIATE_TEST_SUITE_P(Commands, QxsceneHelp,
                         ::testing::Values("build", "pack", "info", "extract", "render", "demo"), test::CaseName);

// None of the files named in these cases exists. Exit code 2 therefore also shows that the
// arguments are checked before a file is opened, since a missing file would give exit code 1.
TEST_F(Qxscene, CommandLineMistakesExitWithTwoAndSayWhat) {
  struct TCase {
    std::vector<std::string> Arguments;
    const char* Expected;
  };
  // The first case has no arguments at all. The counts in the messages leave out the command
  // itself: info a b has 2 arguments.
  const TCase cases[] = {
      {{}, "usage: qxscene COMMAND"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"build", "a.json"}, "-o OUT.qxp"},
      {{"build", "a.json", "-o"}, "-o needs a value"},
      {{"info"}, "expected one FILE, got 0 arguments"},
      {{"info", "a", "b"}, "expected one FILE, got 2 arguments"},
      {{"info", "a.qxp", "--colour"}, "unknown option \"--colour\""},
      {{"pack", "program"}, "expected PROGRAM and PROJECT.qxp"},
      {{"extract", "a"}, "expected FILE and DIR"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    const TToolRun run = Run(c.Arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(Contains(run.Err, c.Expected)) << run.Err;
  }
}

TEST_F(Qxscene, AMistakeEndsWithTheHintToTheHelpAndNotTheWholeUsage) {
  EXPECT_EQ(Run({"frobnicate"}).Err, "qxscene: unknown command \"frobnicate\"\nsee 'qxscene --help'\n");
  EXPECT_EQ(Run({"info", "a.qxp", "--json", "--json"}).Err,
            "qxscene info: --json is given more than once\nsee 'qxscene info --help'\n");
}

// ---- build, then info --json -----------------------------------------------

const json kZeroWave = {{"Amplitude", 0}, {"WaveCount", 0},      {"PhaseStep", 0},
                        {"Direction", 0}, {"Horizontal", false}, {"Vertical", false},
                        {"Perspective", false}, {"Period", 0},   {"Jitter", 0}};
// The values the tool fills in for fields a description leaves out. The round trips compare with
// them, so a change of the tool's defaults must be made here too.
const json kTypicalWave = {{"Amplitude", 5}, {"WaveCount", 9},     {"PhaseStep", 15},
                           {"Direction", 1}, {"Horizontal", false}, {"Vertical", true},
                           {"Perspective", true}, {"Period", 360},  {"Jitter", 0}};
// What info shows when a description has no Weather at all. A Weather that gives just its Kind
// gets other defaults, as the table below shows.
const json kZeroWeather = {{"Kind", 0}, {"Count", 0}, {"SpeedIndex", 0}, {"Angle", 0}, {"DropLength", 0}};

// Expected record for a description that gives only some fields: the named ones change, the rest
// stay typical.
json TypicalWaveWith(const json& changes) {
  json wave = kTypicalWave;
  wave.update(changes);
  return wave;
}

// A record whose fixed fields differ from the typical ones, such as WaveCount 7 against 9 and
// PhaseStep -4 against 15. A field that the tool dropped and filled with its default would
// therefore show. Exactly one of Horizontal and Vertical is set.
json Wave(int amplitude, int period, bool horizontal) {
  return {{"Amplitude", amplitude}, {"WaveCount", 7},           {"PhaseStep", -4},
          {"Direction", 0},         {"Horizontal", horizontal}, {"Vertical", !horizontal},
          {"Perspective", false},   {"Period", period},         {"Jitter", 6}};
}

// Gives all four fields, so one value serves both as input and as the record expected from info.
json Sound(const std::string& name, const char* mode, int low, int high) {
  return {{"FileName", name}, {"PlayMode", mode}, {"IntervalMin", low}, {"IntervalMax", high}};
}

// One description and what info must report for it. Given holds only what differs from the small
// description, while the other three are the complete expected values.
struct TRoundTrip {
  const char* Name;
  json Given;           // merged into the small description
  // Four entries even if fewer were given, because a project stores four records and info lists
  // them all.
  json Waves;           // the four records info must show
  json Weather;
  json Sounds;
};

// Lets googletest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const TRoundTrip& c, std::ostream* out) { *out << c.Name; }

class QxsceneRoundTrip : public Qxscene, public ::testing::WithParamInterface<TRoundTrip> {};

// Covers the whole way from description through the project file to the listing, so a field that
// is lost or swapped on either side shows up.
TEST_P(QxsceneRoundTrip, InfoShowsEveryFieldAsGiven) {
  Build(SmallDescription(GetParam().Given), "scene.qxp");
  const json info = InfoJson("scene.qxp");
  EXPECT_EQ(info["FileKind"], "project");
  EXPECT_EQ(info["Title"], "Tarn");
  EXPECT_EQ(info["Description"], "A small tarn.\r\nSecond line.");
  EXPECT_EQ(info["Picture"], json({{"Width", 64}, {"Height", 48}}));
  // The thumbnail has its own size, here larger than the picture, and the same 4:3 shape.
  EXPECT_EQ(info["Thumbnail"], json({{"Width", 80}, {"Height", 60}}));
  EXPECT_EQ(info["Mask"]["Width"], 64);
  // Water fills the lower 24 rows, 64 * 24 = 1536 pixels. Region 2 takes 10 * 18 = 180 of them,
  // which leaves 1356 for region 1; regions 3 and 4 are absent.
  EXPECT_EQ(info["Mask"]["RegionPixels"], json({64 * 24 - 10 * 18, 10 * 18, 0, 0}));
  EXPECT_EQ(info["Waves"], GetParam().Waves);
  EXPECT_EQ(info["Weather"], GetParam().Weather);
  EXPECT_EQ(info["Sounds"], GetParam().Sounds);
  // Package belongs to programs that carry a scene; a bare project file must not have it.
  EXPECT_FALSE(info.contains("Package"));
}

// The cases separate three kinds of gap. Without a Waves key all four records are typical; with a
// short list the records after it are zero; and fields missing from a given record take the
// typical values, even in an empty record. Weather works alike: absent means zeros, but Kind alone
// brings Count 300, SpeedIndex 10, Angle 90 and DropLength 10. Negative amplitudes and periods
// must survive. EightSounds sits on both upper limits, eight slots and a name of 255 characters;
// the build errors below go one beyond each.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, QxsceneRoundTrip,
    ::testing::Values(
        TRoundTrip{"EveryField",
                   {{"Waves", {Wave(3, 180, true), Wave(-2, 90, false), Wave(8, 360, true), Wave(1, -360, false)}},
                    {"Weather", {{"Kind", 2}, {"Count", 120}, {"SpeedIndex", 0}, {"Angle", 70}, {"DropLength", 15}}},
                    {"Sounds",
                     {Sound("birds.wav", "Loop", 0, 0), Sound("owl.wav", "RandomInterval", 5, 30),
                      Sound("bell.wav", "FixedInterval", 60, 0)}}},
                   {Wave(3, 180, true), Wave(-2, 90, false), Wave(8, 360, true), Wave(1, -360, false)},
                   {{"Kind", 2}, {"Count", 120}, {"SpeedIndex", 0}, {"Angle", 70}, {"DropLength", 15}},
                   {Sound("birds.wav", "Loop", 0, 0), Sound("owl.wav", "RandomInterval", 5, 30),
                    Sound("bell.wav", "FixedInterval", 60, 0)}},
        TRoundTrip{"TwoRecordsLeaveTheOthersZero",
                   {{"Waves", {Wave(3, 180, true), Wave(4, 360, false)}}},
                   {Wave(3, 180, true), Wave(4, 360, false), kZeroWave, kZeroWave},
                   kZeroWeather,
                   json::array()},
        TRoundTrip{"DefaultsAreFourTypicalRecordsAndNoWeather",
                   json::object(),
                   {kTypicalWave, kTypicalWave, kTypicalWave, kTypicalWave},
                   kZeroWeather,
                   json::array()},
        TRoundTrip{"MissingFieldsTakeTheTypicalValues",
                   {{"Waves", {{{"Amplitude", 2}, {"Horizontal", true}}, json::object()}},
                    {"Weather", {{"Kind", 1}}},
                    {"Sounds", {{{"FileName", "wind.wav"}}}}},
                   {TypicalWaveWith({{"Amplitude", 2}, {"Horizontal", true}}), kTypicalWave, kZeroWave,
                    kZeroWave},
                   {{"Kind", 1}, {"Count", 300}, {"SpeedIndex", 10}, {"Angle", 90}, {"DropLength", 10}},
                   {Sound("wind.wav", "Loop", 0, 0)}},
        TRoundTrip{"EightSounds",
                   {{"Sounds",
                     {Sound("1.wav", "Loop", 0, 0), Sound("2.wav", "Loop", 0, 0), Sound("3.wav", "Loop", 0, 0),
                      Sound("4.wav", "Loop", 0, 0), Sound("5.wav", "Loop", 0, 0), Sound("6.wav", "Loop", 0, 0),
                      Sound("7.wav", "Loop", 0, 0), Sound(std::string(255, 'x'), "FixedInterval", 1, 2)}}},
                   {kTypicalWave, kTypicalWave, kTypicalWave, kTypicalWave},
                   kZeroWeather,
                   {Sound("1.wav", "Loop", 0, 0), Sound("2.wav", "Loop", 0, 0), Sound("3.wav", "Loop", 0, 0),
                    Sound("4.wav", "Loop", 0, 0), Sound("5.wav", "Loop", 0, 0), Sound("6.wav", "Loop", 0, 0),
                    Sound("7.wav", "Loop", 0, 0), Sound(std::string(255, 'x'), "FixedInterval", 1, 2)}}),
    [](const ::testing::TestParamInfo<TRoundTrip>& info) { return std::string(info.param.Name); });

// The small mask has water in regions 1 and 2: each needs its record, or
// --still-regions to let it stay still.
TEST_F(Qxscene, EveryRegionWithWaterNeedsARecordUnlessItMayStayStill) {
  struct TCase {
    const char* Name;
    // How many typical records the description gives. Records belong to regions by position, so 1
    // covers region 1 only.
    size_t Records;
    bool StillRegions;
    int ExitCode;
    const char* Expected;  // in stderr; nullptr: nothing there
  };
  // Two records cover both regions of the mask. A third belongs to a region without water and does
  // no harm, not even a warning. With one record, region 2 has none: that is an error, or with
  // --still-regions a warning and a finished file.
  const TCase cases[] = {
      {"ARecordForEachRegion", 2, false, 0, nullptr},
      {"RecordsForAbsentRegionsNeedNone", 3, false, 0, nullptr},
      {"ARegionWithoutItsRecord", 1, false, 1,
       "Mask mask.png: region 2 (colour FF00FF) has water but no wave record. Waves holds 1 of the 2 records it "
       "needs: add one at its end"},
      {"StillRegionsAllowed", 1, true, 0,
       "warning: Mask mask.png: region 2 (colour FF00FF) has water but no wave record; it stays still"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one directory. Without this, the file of an earlier case would still be
    // there after a failed build and upset the check at the end of the loop.
    std::filesystem::remove(Dir.File("scene.qxp"));
    test::WriteText(Dir.File("scene.json"),
                    SmallDescription({{"Waves", std::vector<json>(c.Records, kTypicalWave)}}).dump());
    std::vector<std::string> arguments = {"build", "scene.json", "-o", "scene.qxp"};
    if (c.StillRegions) arguments.push_back("--still-regions");
    const TToolRun run = Run(arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    if (c.Expected) {
      EXPECT_TRUE(Contains(run.Err, c.Expected)) << run.Err;
    } else {
      // Success without the option must also be silent, so a needless warning fails the case.
      EXPECT_EQ(run.Err, "");
    }
    // The output must exist exactly when the build succeeded, which rules out a file left by a
    // failed build.
    EXPECT_EQ(std::filesystem::exists(Dir.File("scene.qxp")), c.ExitCode == 0);
  }
}

// The record the error shows, pasted where it says, builds.
TEST_F(Qxscene, TheRecordAMissingRegionIsShownBuildsWhenAdded) {
  // One record for a mask with two regions, so region 2 lacks its own. The single record in braces
  // becomes an array of one.
  const json description = SmallDescription({{"Waves", {Wave(3, 180, true)}}});
  test::WriteText(Dir.File("one.json"), description.dump());
  const TToolRun run = Run({"build", "one.json", "-o", "one.qxp"});
  ASSERT_EQ(run.ExitCode, 1);
  // The record stands on a line of its own, indented by two spaces. start is the line break before
  // it, and end is its closing brace.
  const size_t start = run.Err.find("\n  {");
  const size_t end = run.Err.find("}\n", start);
  // If the start isn't found, the second search begins at npos and fails as well, so both are
  // checked before the text is cut.
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << run.Err;
  json mended = description;
  // Skips the line break and the two spaces, and keeps the closing brace. With start 100 and end
  // 140, this takes 140 + 1 - 100 - 3 = 38 characters from position 103. The record goes to the
  // end of the list, where the message says it belongs.
  mended["Waves"].push_back(json::parse(run.Err.substr(start + 3, end + 1 - start - 3)));
  Build(mended, "mended.qxp");
  // The suggested record is the typical one and lands in region 2; the last two stay zero.
  EXPECT_EQ(InfoJson("mended.qxp")["Waves"], json({Wave(3, 180, true), kTypicalWave, kZeroWave, kZeroWave}));
}

TEST_F(Qxscene, MaskWithoutWaterIsAllowedWithAWarning) {
  TBitmap land(64, 48);
  // A colour that belongs to no region, so each region count comes out as 0.
  land.Fill(0x00336699);
  WritePngFile(land, Dir.File("land.png"));
  test::WriteText(Dir.File("dry.json"), SmallDescription({{"Mask", "land.png"}}).dump());
  const TToolRun run = Run({"build", "dry.json", "-o", "dry.qxp"});
  // A scene without water still builds. Only a mask that needs records and lacks them is an error.
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "has no water")) << run.Err;
  EXPECT_EQ(InfoJson("dry.qxp")["Mask"]["RegionPixels"], json({0, 0, 0, 0}));
}

TEST_F(Qxscene, DescriptionThatIsNotARegularFileIsRefused) {
  // /dev/zero never ends, so a tool that read it to the end of the file would hang here instead of
  // failing. The refusal has to come from the kind of file, before its contents are read.
  const TToolRun run = Run({"build", "/dev/zero", "-o", "scene.qxp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, "Cannot read /dev/zero: not a regular file")) << run.Err;
}

// Texts of a scene reach the terminal with their controls escaped; the JSON
// listing carries them exactly, as valid JSON.
TEST_F(Qxscene, InfoEscapesControlCharactersInTextOutput) {
  const std::string title = "\x1b]0;owned\x07\x1b[2JLake";
  const std::string description = "First\x1b[31m line\r\nSecond\rline";
  Build(SmallDescription({{"Title", title},
                          {"Description", description},
                          {"Sounds", {Sound("a\x1b[1mb.wav", "Loop", 0, 0)}}}),
        "scene.qxp");
  const TToolRun text = Run({"info", "scene.qxp"});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_TRUE(std::none_of(text.Out.begin(), text.Out.end(),
                           [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F; }))
      << text.Out;
  EXPECT_TRUE(Contains(text.Out, "Title:        \\x1b]0;owned\\x07\\x1b[2JLake\n")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "Description:  First\\x1b[31m line\n              Second\\x0dline\n")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "slot 1: a\\x1b[1mb.wav")) << text.Out;
  const json info = InfoJson("scene.qxp");
  EXPECT_EQ(info["Title"], title);
  EXPECT_EQ(info["Description"], description);
}

// Looks for the needle as one unbroken run, which is how a picture stored byte for byte appears
// inside a project file.
bool HoldsBytes(const TBytes& haystack, const TBytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A baseline JPEG is stored byte for byte; a PNG or a progressive JPEG is
// encoded afresh, at the description's quality.
TEST_F(Qxscene, BaselineJpegIsKeptAndOtherPicturesAreEncoded) {
  // Quality 70 must match the JpegQuality in the description below. Otherwise the PNG case would
  // encode to other bytes and not be found.
  const TBytes baseline = EncodeJpeg(test::SmallPicture(), 70);
  // The same pixels in a form that may not be stored as it is, so the tool has to decode and
  // encode them again.
  const TBytes progressive = EncodeJpeg(test::SmallPicture(), {.Progressive = true});
  WriteFileBytes(Dir.File("baseline.jpg"), baseline);
  WriteFileBytes(Dir.File("progressive.jpg"), progressive);
  struct TCase {
    const char* Picture;
    const char* Said;  // on stdout
    bool HoldsBaseline;
  };
  // The PNG holds the same pixels as the baseline JPEG's source, and the same
  // pixels at the same quality encode to the same bytes.
  for (const TCase& c : {TCase{"baseline.jpg", "baseline JPEG kept as it is", true},
                         TCase{"progressive.jpg", "encoded as baseline JPEG", false},
                         TCase{"picture.png", "encoded as baseline JPEG", true}}) {
    SCOPED_TRACE(c.Picture);
    // Each round overwrites scene.json and scene.qxp; the exit code is checked before the file is
    // read, so a stale result can't pass for a new one.
    test::WriteText(Dir.File("scene.json"), SmallDescription({{"Picture", c.Picture}, {"JpegQuality", 70}}).dump());
    const TToolRun run = Run({"build", "scene.json", "-o", "scene.qxp"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, c.Said)) << run.Out;
    const TBytes built = ReadFileBytes(Dir.File("scene.qxp"));
    // The progressive file has already lost detail once, so encoding its decoded pixels at quality
    // 70 doesn't give the baseline bytes. The PNG is lossless and does.
    EXPECT_EQ(HoldsBytes(built, baseline), c.HoldsBaseline);
    EXPECT_FALSE(HoldsBytes(built, progressive));
  }
}

// Both builds share the same picture and differ only in the quality, so the sizes show that the
// setting reaches the encoder.
TEST_F(Qxscene, HigherQualityMakesALargerFile) {
  Build(SmallDescription({{"JpegQuality", 50}}), "coarse.qxp");
  Build(SmallDescription({{"JpegQuality", 95}}), "fine.qxp");
  EXPECT_GT(std::filesystem::file_size(Dir.File("fine.qxp")), std::filesystem::file_size(Dir.File("coarse.qxp")));
}

// ---- build errors ----------------------------------------------------------

struct TBuildError {
  // Becomes the test's name, so it may hold only letters, digits and underscores and must be
  // unique in the table.
  const char* Name;
  // Text instead of a JSON value, because some cases are broken in ways that a JSON value can't
  // express.
  std::string Description;  // the file's text
  const char* Expected;     // in stderr
};

void PrintTo(const TBuildError& c, std::ostream* out) { *out << c.Name; }

class QxsceneBuildError : public Qxscene, public ::testing::WithParamInterface<TBuildError> {
 protected:
  // Adds the unsuitable inputs that the table below names. The base SetUp runs first, so the good
  // picture and mask are there and each case has just one fault.
  void SetUp() override {
    Qxscene::SetUp();
    // A valid mask in every respect but its size, half the picture's in each direction.
    TBitmap small(32, 24);
    small.Fill(MaskColors[0]);
    WritePngFile(small, Dir.File("small-mask.png"));
    WriteFileBytes(Dir.File("mask.jpg"), EncodeJpeg(test::SmallMask(), 100));
    // The start of a GIF is enough, since the file must be refused for its kind before anything is
    // decoded.
    WriteFileBytes(Dir.File("picture.gif"), {'G', 'I', 'F', '8', '9', 'a', 0, 0});
    // Opening a FIFO for reading normally blocks until something opens it for writing, which
    // nothing does here. The tool must notice the file's kind without waiting on it.
    ASSERT_EQ(mkfifo(Dir.File("fifo.png").c_str(), 0600), 0);
  }
};

TEST_P(QxsceneBuildError, FailsNamingTheFaultAndWritesNothing) {
  test::WriteText(Dir.File("scene.json"), GetParam().Description);
  const TToolRun run = Run({"build", "scene.json", "-o", "scene.qxp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, GetParam().Expected)) << run.Err;
  // A new directory for each test means that a scene.qxp found here could only come from this
  // failed build.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("scene.qxp")));
}

// A fault replaces or adds one top-level key; the rest of the description stays valid.
std::string With(const json& extra) { return SmallDescription(extra).dump(2); }

// Built from a vector, so a count of 0 gives an empty array, which is an error, unlike a missing
// Waves key.
std::string WithWaves(size_t count) { return With({{"Waves", std::vector<json>(count, kTypicalWave)}}); }

INSTANTIATE_TEST_SUITE_P(
    Faults, QxsceneBuildError,
    ::testing::Values(
        TBuildError{"MissingPicture", With({{"Picture", "nothere.png"}}), "nothere.png"},
        TBuildError{"MaskOfAnotherSize", With({{"Mask", "small-mask.png"}}),
                    "Mask small-mask.png is 32 x 24 pixels, but the picture picture.png is 64 x 48"},
        TBuildError{"MaskAsJpeg", With({{"Mask", "mask.jpg"}}), "mask.jpg is not a PNG"},
        TBuildError{"PictureNeitherJpegNorPng", With({{"Picture", "picture.gif"}}), "neither a JPEG nor a PNG"},
        TBuildError{"PeriodZero", With({{"Waves", {{{"Period", 0}}}}}), "Waves[0].Period: 0 is not allowed"},
        TBuildError{"FiveWaves", WithWaves(5), "5 records given; 1 to 4 are allowed"},
        TBuildError{"NoWaves", WithWaves(0), "0 records given; 1 to 4 are allowed"},
        TBuildError{"NineSounds", With({{"Sounds", std::vector<json>(9, Sound("a.wav", "Loop", 0, 0))}}),
                    "9 slots given; at most 8 are allowed"},
        TBuildError{"BadJson", "{\n  \"Picture\": \"picture.png\",\n  \"Mask\": \"mask.png\"\n  \"Title\": \"x\"\n}",
                    "scene.json: not valid JSON: parse error at line 4"},
        TBuildError{"NotAnObject", "[1, 2]", "must be a JSON object"},
        TBuildError{"MisspeltWaveField", With({{"Waves", {{{"Amplitde", 3}}}}}), "unknown field \"Amplitde\""},
        TBuildError{"MisspeltTopField", With({{"Wave", json::array()}}), "unknown field \"Wave\""},
        TBuildError{"FlagAsNumber", With({{"Waves", {{{"Vertical", 1}}}}}), "Waves[0].Vertical: 1 is not true or false"},
        TBuildError{"WeatherKindThree", With({{"Weather", {{"Kind", 3}}}}), "Weather.Kind: 3 is out of range (0 to 2)"},
        TBuildError{"WeatherWithoutKind", With({{"Weather", {{"Count", 3}}}}), "\"Kind\" is missing"},
        TBuildError{"SpeedIndexBeyondTable", With({{"Weather", {{"Kind", 1}, {"SpeedIndex", 21}}}}),
                    "Weather.SpeedIndex: 21 is out of range (0 to 20)"},
        TBuildError{"NegativeCount", With({{"Weather", {{"Kind", 1}, {"Count", -1}}}}), "Weather.Count: -1"},
        TBuildError{"UnknownPlayMode", With({{"Sounds", {Sound("a.wav", "Sometimes", 0, 0)}}}),
                    "Sounds[0].PlayMode: \"Sometimes\" is not one of"},
        TBuildError{"EmptySoundName", With({{"Sounds", {Sound("", "Loop", 0, 0)}}}), "Sounds[0].FileName"},
        TBuildError{"SoundNameTooLong", With({{"Sounds", {Sound(std::string(256, 'x'), "Loop", 0, 0)}}}),
                    "a name of 256 characters"},
        TBuildError{"AmplitudeBeyondInt32", With({{"Waves", {{{"Amplitude", 4294967296}}}}}),
                    "Waves[0].Amplitude: 4294967296 is too large for Amplitude (at most 2147483647)"},
        TBuildError{"AmplitudeBelowInt32", With({{"Waves", {{{"Amplitude", -4294967296}}}}}),
                    "Waves[0].Amplitude: -4294967296 is too small for Amplitude (at least -2147483648)"},
        TBuildError{"WeatherKindSeven", With({{"Weather", {{"Kind", 7}}}}), "Weather.Kind: 7 is out of range (0 to 2)"},
        TBuildError{"CountBeyondInt32", With({{"Weather", {{"Kind", 1}, {"Count", 2147483648}}}}),
                    "Weather.Count: 2147483648 is too large for Count (at most 1000)"},
        TBuildError{"CountOfTwoToThe64",
                    R"({"Picture": "picture.png", "Mask": "mask.png", "Weather": {"Kind": 1, "Count": 18446744073709551616}})",
                    "Weather.Count: too large for Count (at most 1000)"},
        TBuildError{"CountBeyondADouble",
                    R"({"Picture": "picture.png", "Mask": "mask.png", "Weather": {"Kind": 1, "Count": 1e400}})",
                    "the number 1e400 given for \"Count\" in \"Weather\" is too large for any field"},
        TBuildError{"AngleOfInt32Max", With({{"Weather", {{"Kind", 2}, {"Angle", 2147483647}}}}),
                    "Weather.Angle: 2147483647 is out of range (0 to 180)"},
        TBuildError{"NegativeStreaks", With({{"Weather", {{"Kind", 2}, {"DropLength", -5}}}}),
                    "Weather.DropLength: -5 is out of range (0 to 100)"},
        TBuildError{"NegativeInterval", With({{"Sounds", {Sound("a.wav", "FixedInterval", -1, 0)}}}),
                    "Sounds[0].IntervalMin: -1 is out of range (0 to 2147483647)"},
        TBuildError{"QualityZero", With({{"JpegQuality", 0}}), "JpegQuality: 0 is out of range (1 to 100)"},
        TBuildError{"MissingMask", R"({"Picture": "picture.png"})", "\"Mask\" is missing"},
        TBuildError{"EmptyDescription", "", "scene.json: not valid JSON"},
        TBuildError{"PictureFromADevice", With({{"Picture", "/dev/zero"}}), "Cannot read /dev/zero: not a regular file"},
        TBuildError{"MaskFromADevice", With({{"Mask", "/dev/zero"}}), "Cannot read /dev/zero: not a regular file"},
        TBuildError{"PictureFromAFifo", With({{"Picture", "fifo.png"}}), "fifo.png: not a regular file"},
        TBuildError{"MaskIsADirectory", With({{"Mask", "."}}), "not a regular file (a directory)"},
        TBuildError{"DeeplyNestedValue",
                    "{\"Picture\": \"picture.png\", \"Mask\": \"mask.png\", \"Title\": " +
                        std::string(60000, '[') + std::string(60000, ']') + "}",
                    "scene.json: values are nested deeper than 32 levels"},
        TBuildError{"DuplicateKey", R"({"Picture": "picture.png", "Mask": "mask.png", "Picture": "other.png"})",
                    "scene.json: the field \"Picture\" is given twice in the top level"}),
    [](const ::testing::TestParamInfo<TBuildError>& info) { return std::string(info.param.Name); });

// ---- pack, extract, info on programs ---------------------------------------

class QxscenePack : public Qxscene {
 protected:
  void SetUp() override {
    Qxscene::SetUp();
    Build(SmallDescription({{"Sounds", {Sound("rain.wav", "Loop", 0, 0), Sound("owl.wav", "RandomInterval", 4, 9)}}}),
          "scene.qxp");
    // Varied but repeatable filler: the product wraps at 32 bits and its top byte is kept, so i =
    // 0 gives 0 and i = 1 gives 0x9E. The length of 3000 is the marker position that later tests
    // expect.
    for (uint32_t i = 0; i < 3000; ++i) Program.push_back(static_cast<uint8_t>((i * 2654435761u) >> 24));
    WriteFileBytes(Dir.File("program.exe"), Program);
    WriteFileBytes(Dir.File("rain.wav"), Wave(5000));
    WriteFileBytes(Dir.File("owl.wav"), Wave(1200));
  }

  // Makes 12 bytes of RIFF and WAVE header followed by dataBytes of filler, so 5000 gives a file
  // of 5012 bytes. The length field stays zero and no format chunk follows; packing copies the
  // bytes and doesn't need a playable sound. Inside this fixture the name hides the free function
  // Wave that makes wave records.
  static TBytes Wave(size_t dataBytes) {
    TBytes bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (size_t i = 0; i < dataBytes; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    return bytes;
  }

  TBytes Program;
};

TEST_F(QxscenePack, PackThenExtractGivesBackEveryFile) {
  // Sounds are given in slot order and follow the project and the empty entry 1, so rain.wav
  // becomes entry 2 and owl.wav entry 3.
  const TToolRun pack = Run({"pack", "program.exe", "scene.qxp", "rain.wav", "owl.wav", "-o", "packed.exe"});
  ASSERT_EQ(pack.ExitCode, 0) << pack.Err;
  EXPECT_EQ(pack.Err, "");
  const TBytes packed = ReadFileBytes(Dir.File("packed.exe"));
  // Also keeps the comparison below within packed, since std::equal is given no end for its second
  // range.
  ASSERT_GT(packed.size(), Program.size());
  // The program must come through unchanged at the start of the file; the package is only
  // appended.
  EXPECT_TRUE(std::equal(Program.begin(), Program.end(), packed.begin()));

  const TToolRun extract = Run({"extract", "packed.exe", "out"});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
  // The sounds come out under their entry numbers, not their original names.
  const std::pair<const char*, const char*> files[] = {
      {"out/project.qxp", "scene.qxp"}, {"out/sound2.wav", "rain.wav"}, {"out/sound3.wav", "owl.wav"}};
  for (const auto& [extracted, original] : files) {
    SCOPED_TRACE(extracted);
    EXPECT_EQ(ReadFileBytes(Dir.File(extracted)), ReadFileBytes(Dir.File(original)));
  }
  EXPECT_EQ(std::filesystem::file_size(Dir.File("out/entry1.bin")), 0u);
  // The project, the empty entry 1 and two sounds; nothing else may be written.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.File("out")), {}), 4);
}

TEST_F(QxscenePack, InfoOnAPackedProgramShowsTheSceneAndThePackage) {
  ASSERT_EQ(Run({"pack", "program.exe", "scene.qxp", "rain.wav", "owl.wav", "-o", "packed.exe"}).ExitCode, 0);
  const json info = InfoJson("packed.exe");
  EXPECT_EQ(info["FileKind"], "program");
  EXPECT_EQ(info["Title"], "Tarn");
  EXPECT_EQ(info["Sounds"].size(), 2u);
  EXPECT_EQ(info["Package"]["MarkerOffset"], Program.size());
  EXPECT_EQ(info["Package"]["HeaderOffset"], Program.size() + 13);
  EXPECT_EQ(info["Package"]["EntryCount"], 4);
  EXPECT_EQ(info["Package"]["EntrySizes"],
            json({std::filesystem::file_size(Dir.File("scene.qxp")), 0, 5012, 1212}));
  const TToolRun text = Run({"info", "packed.exe"});
  EXPECT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_TRUE(Contains(text.Out, "Package:      marker at byte 3000, 4 entries")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "slot 2: owl.wav, RandomInterval, IntervalMin 4, IntervalMax 9")) << text.Out;
}

// A scene file is the package alone: every command that opens a program's
// scene opens it, with its sounds, and packs it onto a program as it is.
TEST_F(QxscenePack, ASceneFileHoldsTheWholeSceneForEveryCommand) {
  const TToolRun write = Run({"pack", "--scene-file", "scene.qxp", "rain.wav", "owl.wav", "-o", "scene.qxs"});
  ASSERT_EQ(write.ExitCode, 0) << write.Err;
  const std::vector<TBytes> entries = {ReadFileBytes(Dir.File("scene.qxp")), {}, ReadFileBytes(Dir.File("rain.wav")),
                                       ReadFileBytes(Dir.File("owl.wav"))};
  EXPECT_TRUE(ReadFileBytes(Dir.File("scene.qxs")) == SerializePackage(entries));

  const json info = InfoJson("scene.qxs");
  EXPECT_EQ(info["FileKind"], "scene");
  EXPECT_EQ(info["Title"], "Tarn");
  EXPECT_EQ(info["Package"]["MarkerOffset"], 0);
  EXPECT_EQ(info["Package"]["EntrySizes"], json({entries[0].size(), 0, 5012, 1212}));
  const TToolRun text = Run({"info", "scene.qxs"});
  EXPECT_TRUE(Contains(text.Out, "(scene file, ")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "entry 2: 5012 bytes at byte ")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "(sound of slot 0: rain.wav)")) << text.Out;
  EXPECT_TRUE(Contains(text.Out, "(sound of slot 1: owl.wav)")) << text.Out;

  const TToolRun extract = Run({"extract", "scene.qxs", "out"});
  ASSERT_EQ(extract.ExitCode, 0) << extract.Err;
  EXPECT_EQ(ReadFileBytes(Dir.File("out/project.qxp")), entries[0]);
  EXPECT_EQ(ReadFileBytes(Dir.File("out/sound3.wav")), entries[3]);

  const TToolRun render = Run({"render", "scene.qxs", "--frames", "2", "--out", "frame.png"});
  ASSERT_EQ(render.ExitCode, 0) << render.Err;
  const TToolRun fromProject = Run({"render", "scene.qxp", "--frames", "2", "--out", "project-frame.png"});
  ASSERT_EQ(fromProject.ExitCode, 0) << fromProject.Err;
  EXPECT_EQ(ReadFileBytes(Dir.File("frame.png")), ReadFileBytes(Dir.File("project-frame.png")));

  ASSERT_EQ(Run({"pack", "program.exe", "scene.qxs", "-o", "from-scene.exe"}).ExitCode, 0);
  ASSERT_EQ(Run({"pack", "program.exe", "scene.qxp", "rain.wav", "owl.wav", "-o", "from-files.exe"}).ExitCode, 0);
  EXPECT_TRUE(ReadFileBytes(Dir.File("from-scene.exe")) == ReadFileBytes(Dir.File("from-files.exe")));
  EXPECT_EQ(InfoJson("from-scene.exe")["FileKind"], "program");
}

TEST_F(QxscenePack, SoundFilesBesideASceneFileAreAMistake) {
  ASSERT_EQ(Run({"pack", "--scene-file", "scene.qxp", "rain.wav", "owl.wav", "-o", "scene.qxs"}).ExitCode, 0);
  const TToolRun run = Run({"pack", "program.exe", "scene.qxs", "rain.wav", "-o", "packed.exe"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(Contains(run.Err, "scene.qxs is a scene file, which carries its own sounds")) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir.File("packed.exe")));
}

// One file for two slots leaves the second slot without a sound. That is allowed, so packing goes
// on and just says so.
TEST_F(QxscenePack, SoundCountThatDiffersFromTheSlotsIsAWarning) {
  const TToolRun run = Run({"pack", "program.exe", "scene.qxp", "rain.wav", "-o", "packed.exe"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "warning: 1 sound files given, but scene.qxp uses 2 sound slots")) << run.Err;
}

TEST_F(QxscenePack, ProgramThatAlreadyCarriesAPackageIsRefused) {
  ASSERT_EQ(Run({"pack", "program.exe", "scene.qxp", "rain.wav", "owl.wav", "-o", "packed.exe"}).ExitCode, 0);
  // Uses the result of the first run as the program. Its old marker would come before a new one,
  // so a second package must not be added.
  const TToolRun again = Run({"pack", "packed.exe", "scene.qxp", "-o", "twice.exe"});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_TRUE(Contains(again.Err, "packed.exe already carries a scene package (marker at byte 3000)")) << again.Err;
  // The refusal must come before the output is created.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("twice.exe")));
}

TEST_F(QxscenePack, ProjectTheEngineCannotLoadIsRefused) {
  // Begins like a project file but ends after nine bytes, so the loader accepts its start and then
  // runs out of data. The project is thus loaded before packing, not merely recognised by its
  // first bytes.
  WriteFileBytes(Dir.File("bad.qxp"), {'Q', 'X', '0', '6', '0', '6', '9', '7', 1});
  const TToolRun run = Run({"pack", "program.exe", "bad.qxp", "-o", "packed.exe"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, "Read beyond end of file")) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir.File("packed.exe")));
}

// A project file holds no package, so there are no entries to extract, and the message names the
// file's kind.
TEST_F(QxscenePack, ExtractingAProjectFileIsRefused) {
  const TToolRun run = Run({"extract", "scene.qxp", "out"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, "scene.qxp is a project file")) << run.Err;
}

// ---- info on damaged files -------------------------------------------------

struct TDamage {
  const char* Name;
  // Gets the bytes of a good project and returns the damaged file. Cases that need no project
  // ignore the argument.
  TBytes (*Make)(const TBytes& project);  // from a good project file
  const char* Expected;                    // in stderr
};

// count must not exceed the size of bytes, since the iterator would then pass the end.
TBytes Prefix(const TBytes& bytes, size_t count) { return TBytes(bytes.begin(), bytes.begin() + static_cast<long>(count)); }

// Lays out a program as the pack command does, but accepts entries that the command would refuse,
// such as garbage in place of the project.
TBytes Packed(const TBytes& program, const std::vector<TBytes>& entries) {
  TBytes bytes = program;
  const TBytes package = SerializePackage(entries);
  bytes.insert(bytes.end(), package.begin(), package.end());
  return bytes;
}

void PrintTo(const TDamage& c, std::ostream* out) { *out << c.Name; }

class QxsceneDamage : public Qxscene, public ::testing::WithParamInterface<TDamage> {};

// Damage must end in exit code 1 and a message, not in a crash.
TEST_P(QxsceneDamage, InfoFailsCleanly) {
  Build(SmallDescription(), "good.qxp");
  WriteFileBytes(Dir.File("damaged"), GetParam().Make(ReadFileBytes(Dir.File("good.qxp"))));
  const TToolRun run = Run({"info", "damaged"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, GetParam().Expected)) << run.Err;
  // Nothing may reach stdout, not even the fields that could be read before the damage.
  EXPECT_EQ(run.Out, "");
}

// The first five cases damage a bare file, the others a package inside a program of 100 bytes. The
// fixed tail after the picture is 4 + 24 + 8 * 268 = 2172 bytes, so cutting 2200 removes it and
// the last 28 bytes of the picture. A cut inside the tail could miss the picture, and the sound
// slots are optional. The signature case keeps 10 bytes, enough to be taken for a project.
INSTANTIATE_TEST_SUITE_P(
    Files, QxsceneDamage,
    ::testing::Values(
        TDamage{"Empty", [](const TBytes&) { return TBytes{}; }, "neither a project file"},
        TDamage{"NotAScene", [](const TBytes&) { return TBytes(500, 'z'); }, "neither a project file"},
        TDamage{"CutInThePicture", [](const TBytes& p) { return Prefix(p, p.size() - 2200); },
                "Read beyond end of file"},
        TDamage{"CutAfterTheSignature", [](const TBytes& p) { return Prefix(p, 10); }, "Read beyond end of file"},
        TDamage{"PictureBytesDamaged",
                [](const TBytes& p) {
                  // A copy with the same length, so sizes and offsets stay right and only the
                  // picture's own data is wrong.
                  TBytes damaged = p;
                  // The picture ends where the sound name length, the weather
                  // record and the eight sound slots begin.
                  const auto pictureEnd = damaged.end() - (4 + 24 + 8 * 268);
                  // Overwrites 250 bytes near the end of the picture and spares its last 50, so
                  // the fault lies within the compressed data. This needs a picture of more than
                  // 300 bytes.
                  std::fill(pictureEnd - 300, pictureEnd - 50, uint8_t{0xFF});
                  return damaged;
                },
                "JPEG error"},
        TDamage{"PackageWithGarbageProject",
                [](const TBytes&) { return Packed(TBytes(100, 1), {TBytes(40, 'x'), {}}); },
                "File: damaged (entry 0 of its scene package): Incorrect Project File!"},
        TDamage{"PackageCutInTheProject",
                [](const TBytes& p) {
                  // Without entry 1 and into the picture, past the optional sound slots.
                  const TBytes packed = Packed(TBytes(100, 1), {p, {}});
                  // Drops the 4 bytes that hold the size of the empty entry 1, then 2500 more: the
                  // project's tail of 2172 bytes and 328 bytes of the picture.
                  return Prefix(packed, packed.size() - 4 - 2500);
                },
                "Read beyond end of file"},
        TDamage{"PackageWithNegativeSize",
                [](const TBytes&) {
                  // A single empty entry puts its size in the last four bytes of the file.
                  TBytes packed = Packed(TBytes(100, 1), {TBytes{}});
                  // Four bytes of 0xFF read as a signed 32-bit -1.
                  std::fill(packed.end() - 4, packed.end(), uint8_t{0xFF});
                  return packed;
                },
                "holds no project file (entry 0 has a negative size (-1))"},
        TDamage{"PackageWithoutEntries", [](const TBytes&) { return Packed(TBytes(100, 1), {}); },
                "holds no project file"},
        TDamage{"NegativeEntryCount",
                [](const TBytes&) {
                  // Without entries the package ends with its count, so here the last four bytes
                  // are the count, not a size.
                  TBytes packed = Packed(TBytes(100, 1), {});
                  std::fill(packed.end() - 4, packed.end(), uint8_t{0xFF});
                  return packed;
                },
                "holds no project file (the package stores an entry count of -1)"},
        TDamage{"HugeEntryCount",
                [](const TBytes&) {
                  TBytes packed = Packed(TBytes(100, 1), {});
                  // Numbers are stored with the low byte first: FF FF FF 7F is 0x7FFFFFFF, or
                  // 2147483647, the largest signed 32-bit value. The file ends right after it, so
                  // the tool must find that no entry follows and not reserve room for the claimed
                  // number.
                  std::fill(packed.end() - 4, packed.end() - 1, uint8_t{0xFF});
                  packed.back() = 0x7F;
                  return packed;
                },
                "the package stores 2147483647 entries, but the file ends after 0"}),
    [](const ::testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Name); });

// Two ways for an input to be unusable: it isn't there, or it is a device that would never stop
// giving bytes. Both must be named in the message.
TEST_F(Qxscene, InfoOnAMissingFileNamesIt) {
  const TToolRun run = Run({"info", "nothere.qxp"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(Contains(run.Err, "Cannot open nothere.qxp: No such file or directory")) << run.Err;
  const TToolRun device = Run({"info", "/dev/zero"});
  EXPECT_EQ(device.ExitCode, 1);
  EXPECT_TRUE(Contains(device.Err, "/dev/zero: not a regular file")) << device.Err;
}

// ---- demo --------------------------------------------------------------------

// The demo is the same bytes in every run, and its sources build it again.
TEST_F(Qxscene, DemoIsDeterministicAndItsSourcesRebuildIt) {
  const TToolRun demo = Run({"demo", "demo", "--sources"});
  ASSERT_EQ(demo.ExitCode, 0) << demo.Err;
  const TBytes written = ReadFileBytes(Dir.File("demo/demo.qxp"));
  EXPECT_EQ(written, SerializeProject(MakeDemoProject(TDemoWeather::None)));
  for (const char* variant : {"demo/demo-snow.qxp", "demo/demo-rain.qxp"}) {
    EXPECT_TRUE(std::filesystem::exists(Dir.File(variant))) << variant;
  }
  for (TDemoWeather weather : {TDemoWeather::None, TDemoWeather::Snow, TDemoWeather::Rain}) {
    for (const TDemoSound& sound : DemoSounds(weather)) {
      EXPECT_EQ(ReadFileBytes(Dir.File(std::string("demo/") + sound.FileName)), MakeDemoSoundFile(sound.Kind))
          << sound.FileName;
    }
  }
  for (const auto& [weather, name] : {std::pair{TDemoWeather::None, "demo"}, std::pair{TDemoWeather::Rain, "demo-rain"}}) {
    SCOPED_TRACE(name);
    std::vector<TBytes> entries = {SerializeProject(MakeDemoProject(weather)), {}};
    for (const TDemoSound& sound : DemoSounds(weather)) entries.push_back(MakeDemoSoundFile(sound.Kind));
    EXPECT_TRUE(ReadFileBytes(Dir.File(std::string("demo/") + name + ".qxs")) == SerializePackage(entries))
        << "the scene file holds the project and its sounds";
  }
  const TToolRun build = Run({"build", "demo/demo.json", "-o", "rebuilt.qxp"});
  ASSERT_EQ(build.ExitCode, 0) << build.Err;
  EXPECT_EQ(ReadFileBytes(Dir.File("rebuilt.qxp")), written);
}

// Each scene packed onto the engine: the project, the unused entry, then
// its sounds in slot order, named after the scene with the engine's
// extension. Small enough that a packed demo stays under 1.5 MB with an
// engine of up to 700 KB (the Windows one is the larger).
TEST_F(Qxscene, DemoPacksEachSceneWithItsSoundsOntoTheEngine) {
  // Filler without a marker is enough for an engine, since packing only appends to it.
  const TBytes engine(5000, 'E');
  WriteFileBytes(Dir.File("engine.scr"), engine);
  const TToolRun demo = Run({"demo", "out", "--pack", "engine.scr"});
  ASSERT_EQ(demo.ExitCode, 0) << demo.Err;
  const std::pair<TDemoWeather, const char*> variants[] = {
      {TDemoWeather::None, "demo"}, {TDemoWeather::Snow, "demo-snow"}, {TDemoWeather::Rain, "demo-rain"}};
  for (const auto& [weather, name] : variants) {
    SCOPED_TRACE(name);
    // The project is read back from the tool's own output and the sounds are made here, so the
    // check is on how they are put together. The empty braces are the unused entry 1.
    std::vector<TBytes> entries = {ReadFileBytes(Dir.File(std::string("out/") + name + ".qxp")), {}};
    for (const TDemoSound& sound : DemoSounds(weather)) entries.push_back(MakeDemoSoundFile(sound.Kind));
    TBytes expected = engine;
    const TBytes package = SerializePackage(entries);
    expected.insert(expected.end(), package.begin(), package.end());
    // The whole file is compared, so extra bytes after the package would fail as well. The
    // extension .scr is taken from engine.scr.
    EXPECT_TRUE(ReadFileBytes(Dir.File(std::string("out/") + name + ".scr")) == expected);
    // 800 KB for the package and 700 KB for the engine add up to 1500 KB, the bound given above.
    EXPECT_LT(package.size(), 800u * 1024);
  }
}

// Nothing is written when the engine is missing or already carries a scene
// (the engine would find that one first).
TEST_F(Qxscene, DemoPacksOnlyOntoABareEngine) {
  const TToolRun missing = Run({"demo", "out", "--pack", "nothere.scr"});
  EXPECT_EQ(missing.ExitCode, 1);
  EXPECT_TRUE(Contains(missing.Err, "Cannot open nothere.scr")) << missing.Err;
  TBytes packed(100, 'E');
  // Entry 0 is three bytes that are no project, so the refusal must rest on the package being
  // there, not on its scene loading.
  const TBytes package = SerializePackage({TBytes{1, 2, 3}, {}});
  packed.insert(packed.end(), package.begin(), package.end());
  WriteFileBytes(Dir.File("packed.scr"), packed);
  const TToolRun demo = Run({"demo", "out", "--pack", "packed.scr"});
  EXPECT_EQ(demo.ExitCode, 1);
  EXPECT_TRUE(Contains(demo.Err, "packed.scr already carries a scene package")) << demo.Err;
  // Checked after both runs, so neither the missing engine nor the packed one may have created the
  // directory.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("out")));
}

}  // namespace
}  // namespace qx
