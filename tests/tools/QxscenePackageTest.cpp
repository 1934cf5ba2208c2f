// qxscene on packages that claim more than they hold, or hold damage: the
// tool reads no more than the engine would, and says what it left out.

#include <gtest/gtest.h>

#include <filesystem>

#include "QxsceneRunner.h"
#include "common/TestSupport.h"
#include "scene/uProjectExtractor.h"
#include "scene/uByteWriter.h"
#include "scene/uPackageWriter.h"

namespace qx {
namespace {

using nlohmann::json;
using test::TToolRun;

// A plain substring test, so the expectations pin the telling part of a message and leave the rest
// of its wording free. An empty part counts as found.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts the direct children of dir, subdirectories included. The empty braces stand for the
// default iterator, which marks the end. A missing dir makes the iterator's constructor throw, so
// callers must know that the directory exists.
size_t FilesIn(const std::string& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

// Holds a scratch directory and the bytes of a project that the tool itself built. Tests wrap
// those bytes into packed.exe with one of the WriteProgram overloads and then run the tool on it.
class QxscenePackage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The picture and the mask must be in place before the build, since scene.json names both.
    test::WriteSmallSceneFiles(Dir);
    test::WriteText(Dir.File("scene.json"), test::SmallDescription().dump());
    const TToolRun build = Run({"build", "scene.json", "-o", "scene.qxp"});
    // A fatal failure here makes googletest skip the test body, so no test goes on with an empty
    // Project.
    ASSERT_EQ(build.ExitCode, 0) << build.Err;
    Project = ReadFileBytes(Dir.File("scene.qxp"));
  }

  TToolRun Run(const std::vector<std::string>& arguments) { return test::RunQxscene(Dir, arguments); }

  // A program of 100 bytes with the package written as given: the stored
  // marker, then the count and whatever follows it.
  void WriteProgram(const TByteWriter& afterMarker) {
    // This overload takes raw bytes after the marker, so a test can store counts and sizes that
    // don't match what follows. The other overload goes through SerializePackage and yields a
    // package whose numbers agree with its entries.
    TByteWriter program;
    program.Bytes(TBytes(100, 1));
    const auto marker = StoredPackageMarker();
    program.Bytes(marker.data(), marker.size()).Bytes(afterMarker.Result());
    WriteFileBytes(Dir.File("packed.exe"), program.Result());
  }

  // Used where the package itself is well formed and the point lies in its number of entries or in
  // their contents.
  void WriteProgram(const std::vector<TBytes>& entries) {
    TBytes program(100, 1);
    const TBytes package = SerializePackage(entries);
    program.insert(program.end(), package.begin(), package.end());
    WriteFileBytes(Dir.File("packed.exe"), program);
  }

  test::TTempDir Dir;
  TBytes Project;
};

// The engine reads entries 0 to 9; 100,000 empty entries after them are
// counted, not written or listed, unless --all asks for them (up to 4096).
TEST_F(QxscenePackage, ManyEntriesAreCountedButOnlyTheEnginesAreWrittenOrListed) {
  // An empty entry still takes the four bytes of its size, so the entries left empty add about 400
  // KB to the program.
  std::vector<TBytes> entries(100000);
  entries[0] = Project;
  entries[2] = TBytes(30, 'a');
  WriteProgram(entries);

  const TToolRun extract = Run({"extract", "packed.exe", "out"});
  EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
  EXPECT_EQ(FilesIn(Dir.File("out")), 10u);
  // The number in a sound's file name is its entry index, not its slot: entry 2 becomes
  // sound2.wav.
  EXPECT_EQ(ReadFileBytes(Dir.File("out/sound2.wav")), TBytes(30, 'a'));
  EXPECT_TRUE(std::filesystem::exists(Dir.File("out/sound9.wav")));
  EXPECT_TRUE(Contains(extract.Err, "99990 further entries (10 to 99999) not written")) << extract.Err;

  // Goes to a directory of its own, so that the ten files of the first run don't blur the count.
  // With --all the limit is 4096 files, which leaves 100000 - 4096 = 95904 unwritten.
  const TToolRun all = Run({"extract", "packed.exe", "all", "--all"});
  EXPECT_EQ(all.ExitCode, 0) << all.Err;
  EXPECT_EQ(FilesIn(Dir.File("all")), 4096u);
  EXPECT_TRUE(Contains(all.Err, "95904 further entries (4096 to 99999) not written")) << all.Err;

  const TToolRun info = Run({"info", "packed.exe", "--json"});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;
  const json package = json::parse(info.Out)["Package"];
  EXPECT_EQ(package["EntryCount"], 100000);
  // The listing stops after ten sizes, as extract does without --all, while EntryCount still gives
  // the stored total. The remainder is 100000 - 10 = 99990.
  EXPECT_EQ(package["EntrySizes"], json({Project.size(), 0, 30, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(package["UnlistedEntries"], 99990);
  const TToolRun text = Run({"info", "packed.exe"});
  EXPECT_TRUE(Contains(text.Out, "99990 further entries (10 to 99999) not listed")) << text.Out;

  // Extra entries must not keep the scene in entry 0 from loading and drawing, and one frame is
  // enough to show that.
  const TToolRun render = Run({"render", "packed.exe", "--frames", "1", "--out", "frame.png"});
  EXPECT_EQ(render.ExitCode, 0) << render.Err;
}

// Stands in for the project's size in the table below, because the project is built in SetUp and
// its size is unknown where the table is written. No real file can have this size.
constexpr size_t kProjectSize = SIZE_MAX;

struct TDamagedPackage {
  const char* Name;
  // A function instead of finished bytes, since the project exists only once SetUp has run.
  // Lambdas without captures convert to this pointer.
  TByteWriter (*Package)(const TBytes& project);  // what follows the marker
  // An empty list means more than no files: the test then demands that out/ was not even created.
  std::vector<std::pair<const char*, size_t>> Written;  // file in out/ and its size (kProjectSize: the project's)
  const char* Said;  // in stdout and stderr
};

// googletest calls this to describe the parameter; without it, the struct would be shown as raw
// bytes.
void PrintTo(const TDamagedPackage& c, std::ostream* out) { *out << c.Name; }

class QxsceneExtractDamage : public QxscenePackage, public ::testing::WithParamInterface<TDamagedPackage> {};

// Every damaged package fails with exit code 1, after writing what comes
// before the damage, and each file is listed with the bytes it really got.
TEST_P(QxsceneExtractDamage, FailsAfterWritingWhatComesBefore) {
  WriteProgram(GetParam().Package(Project));
  const TToolRun run = Run({"extract", "packed.exe", "out"});
  EXPECT_EQ(run.ExitCode, 1);
  // The two streams are joined, so the message counts whichever of them carries it.
  EXPECT_TRUE(Contains(run.Out + run.Err, GetParam().Said)) << run.Out << run.Err;
  if (GetParam().Written.empty()) {
    EXPECT_FALSE(std::filesystem::exists(Dir.File("out")));
    // The directory doesn't exist in these cases, and FilesIn would throw on it.
    return;
  }
  EXPECT_EQ(FilesIn(Dir.File("out")), GetParam().Written.size());
  // The pair is copied, so the placeholder can be replaced by the real size below without touching
  // the shared parameter.
  for (auto [file, size] : GetParam().Written) {
    SCOPED_TRACE(file);
    if (size == kProjectSize) size = Project.size();
    // The size on disk and the size in the listing are checked apart: for the entry cut short both
    // must say 100, the bytes that were there, not the 5000 that were claimed.
    EXPECT_EQ(std::filesystem::file_size(Dir.File(std::string("out/") + file)), size);
    EXPECT_TRUE(Contains(run.Out, std::string("out/") + file + ": " + std::to_string(size) + " bytes")) << run.Out;
  }
}

// The cases run from damage in the count, through damage in the first entry, to damage after good
// entries. The first three write nothing; the others keep what precedes the fault. std::move lets
// each lambda hand over the temporary writer at the end of its chain of calls.
INSTANTIATE_TEST_SUITE_P(
    Packages, QxsceneExtractDamage,
    ::testing::Values(
        TDamagedPackage{"NegativeEntryCount", [](const TBytes&) { return std::move(TByteWriter().Int32(-1)); },
                        {},
                        "packed.exe: the scene package stores an entry count of -1; there is nothing to extract"},
        TDamagedPackage{"NoEntries", [](const TBytes&) { return std::move(TByteWriter().Int32(0)); },
                        {},
                        "stores an entry count of 0"},
        TDamagedPackage{"FirstEntryOfNegativeSize",
                        [](const TBytes&) { return std::move(TByteWriter().Int32(2).Int32(-5)); },
                        {},
                        "packed.exe: entry 0 has a negative size (-5); nothing was written"},
        TDamagedPackage{"LaterEntryOfNegativeSize",
                        [](const TBytes& p) {
                          // Four entries are claimed. Entry 0 is the project, entry 1 is empty and
                          // entry 2 has size -1, so reading stops there and two files remain.
                          return std::move(TByteWriter().Int32(4).Int32(static_cast<int32_t>(p.size())).Bytes(p)
                                               .Int32(0).Int32(-1));
                        },
                        {{"project.qxp", kProjectSize}, {"entry1.bin", 0}},
                        "entry 2 has a negative size (-1)"},
        TDamagedPackage{"EntryCutShort",
                        [](const TBytes& p) {
                          // Entry 2 claims 5000 bytes but the file ends after 100 of them. Those
                          // 100 are still written, and the run fails all the same.
                          return std::move(TByteWriter().Int32(3).Int32(static_cast<int32_t>(p.size())).Bytes(p)
                                               .Int32(0).Int32(5000).Bytes(TBytes(100, 's')));
                        },
                        {{"project.qxp", kProjectSize}, {"entry1.bin", 0}, {"sound2.wav", 100}},
                        "sound2.wav: 100 bytes (cut short: the package stores 5000)"},
        TDamagedPackage{"FewerEntriesThanClaimed",
                        [](const TBytes& p) {
                          // The file ends cleanly after entry 1, where the size of entry 2 would
                          // begin, so there is no partial entry to write.
                          return std::move(TByteWriter().Int32(5).Int32(static_cast<int32_t>(p.size())).Bytes(p).Int32(0));
                        },
                        {{"project.qxp", kProjectSize}, {"entry1.bin", 0}},
                        "the package stores 5 entries, but the file ends after 2"}),
    [](const ::testing::TestParamInfo<TDamagedPackage>& info) { return std::string(info.param.Name); });

// The engine loads a scratch copy of entry 0; its messages name the program
// and the entry instead, since the copy is gone when they are read.
TEST_F(QxscenePackage, LoadErrorsNameTheProgramAndItsEntry) {
  // Forty bytes get past the check of the signature but not through the project, so the loader
  // runs out of data instead of rejecting the file's kind.
  TBytes cut(Project.begin(), Project.begin() + 40);
  // Naming the vector type picks the overload that serializes a well-formed package; the damage
  // lies inside entry 0.
  WriteProgram(std::vector<TBytes>{cut, {}});
  // Both commands load the scene from entry 0, so both must translate the loader's message.
  const std::vector<std::string> commands[] = {{"info", "packed.exe"},
                                               {"render", "packed.exe", "--frames", "1", "--out", "f.png"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const TToolRun run = Run(command);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err, "File: packed.exe (entry 0 of its scene package): Read beyond end of file"))
        << run.Err;
    // Guards against the scratch copy's own name showing through in the message.
    EXPECT_FALSE(Contains(run.Err, "qxscene-")) << run.Err;
  }
}

}  // namespace
}  // namespace qx
