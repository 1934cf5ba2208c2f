#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/CompilerQuirks.h"
#include "common/TestSupport.h"
#include "scene/uProjectExtractor.h"
#include "scene/uByteWriter.h"
#include "scene/uPackageWriter.h"
#include "scene/uSceneLoad.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// The block size of the original byte-by-byte scan, which stored packages
// were tested against.
constexpr size_t kLegacyBlock = 1001;

// Bytes that look like program code and never hold the stored marker:
// successive bytes differ by 31, which no two marker bytes do, yet '|'
// (the stored marker's first byte) comes up again and again.
TBytes ProgramBytes(size_t count) {
  TBytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  return bytes;
}

TBytes EntryBytes(size_t count, uint8_t seed) {
  TBytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

TBytes StoredMarkerBytes() {
  const auto marker = StoredPackageMarker();
  return TBytes(marker.begin(), marker.end());
}

TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes all;
  for (const TBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TBytes PlainMarkerBytes() { return TBytes(PackageMarker.begin(), PackageMarker.end()); }

TEST(StoredPackageMarker, IsEachPlainCharacterPlusOne) {
  const auto stored = StoredPackageMarker();
  ASSERT_EQ(stored.size(), PackageMarker.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i], static_cast<uint8_t>(static_cast<uint8_t>(PackageMarker[i]) + 1));
  }
  EXPECT_EQ(stored[0], 0x7C);
}

// ---- FindPackage ----

struct TFindCase {
  const char* Name;
  TBytes File;
  bool Found;
  int32_t HeaderOffset;
  int32_t EntryCount;
};

// A file whose package starts at `start` after program-like bytes.
TFindCase PackageAt(const char* name, size_t start, const std::vector<TBytes>& entries) {
  return {name, Concat({ProgramBytes(start), SerializePackage(entries)}), true,
          static_cast<int32_t>(start + kPackageMarkerLength), static_cast<int32_t>(entries.size())};
}

std::vector<TFindCase> FindCases() {
  const TBytes entry = EntryBytes(40, 3);
  std::vector<TFindCase> cases = {
      PackageAt("at the start of the file", 0, {entry, entry}),
      PackageAt("across the 1001-byte boundary", kLegacyBlock - 6, {entry, entry}),
      PackageAt("ending on the 1001-byte boundary", kLegacyBlock - kPackageMarkerLength, {entry}),
      PackageAt("across the read-block boundary", kPackageReadBlockSize - 7, {entry, entry, entry}),
      PackageAt("starting on the read-block boundary", kPackageReadBlockSize, {entry}),
      PackageAt("one byte before the read-block boundary", kPackageReadBlockSize - 1, {entry}),
      PackageAt("ending on the read-block boundary", kPackageReadBlockSize - kPackageMarkerLength, {entry}),
      PackageAt("after several read blocks", 3 * kPackageReadBlockSize + 5, {}),
  };
  {
    // The byte before the marker equals the marker's first byte: a scan that
    // drops a broken partial match without retrying that byte misses it.
    TBytes program = ProgramBytes(500);
    program.push_back(0x7C);
    cases.push_back({"right after a 0x7C byte", Concat({program, SerializePackage({entry, entry})}), true,
                     static_cast<int32_t>(program.size() + kPackageMarkerLength), 2});
  }
  {
    // The first 12 bytes of the marker, broken off, then the real package.
    TBytes program = ProgramBytes(300);
    const TBytes stored = StoredMarkerBytes();
    program.insert(program.end(), stored.begin(), stored.end() - 1);
    cases.push_back({"right after a broken-off marker prefix", Concat({program, SerializePackage({entry})}), true,
                     static_cast<int32_t>(program.size() + kPackageMarkerLength), 1});
  }
  {
    // The plain marker text lies in the program's own data.
    TBytes program = Concat({ProgramBytes(200), PlainMarkerBytes(), ProgramBytes(77)});
    cases.push_back({"past the plain marker text", Concat({program, SerializePackage({entry, entry})}), true,
                     static_cast<int32_t>(program.size() + kPackageMarkerLength), 2});
  }
  {
    const TBytes first = Concat({ProgramBytes(90), SerializePackage({entry})});
    cases.push_back({"first of two packages", Concat({first, SerializePackage({entry, entry, entry})}), true,
                     90 + static_cast<int32_t>(kPackageMarkerLength), 1});
  }
  {
    TByteWriter negative;
    negative.Bytes(ProgramBytes(10)).Bytes(StoredMarkerBytes()).Int32(-3);
    cases.push_back({"with a negative entry count", negative.Take(), true, 23, -3});
  }
  cases.push_back({"no marker at all", ProgramBytes(3 * kPackageReadBlockSize), false, 0, 0});
  cases.push_back(
      {"only the plain marker text", Concat({ProgramBytes(99), PlainMarkerBytes(), ProgramBytes(9)}), false, 0, 0});
  cases.push_back({"an empty file", {}, false, 0, 0});
  {
    const TBytes stored = StoredMarkerBytes();
    cases.push_back({"a marker cut short by the end",
                     Concat({ProgramBytes(50), TBytes(stored.begin(), stored.end() - 1)}), false, 0, 0});
  }
  cases.push_back(
      {"entry count cut off", Concat({ProgramBytes(50), StoredMarkerBytes(), TBytes{2, 0, 0}}), false, 0, 0});
  cases.push_back({"entry count missing", Concat({ProgramBytes(50), StoredMarkerBytes()}), false, 0, 0});
  return cases;
}

TEST(FindPackage, FindsTheFirstStoredMarkerWhereverItLies) {
  const test::TTempDir dir;
  for (const TFindCase& c : FindCases()) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.File("program.bin");
    if (c.File.empty()) {
      std::ofstream(file, std::ios::binary | std::ios::trunc).close();
    } else {
      WriteFileBytes(file, c.File);
    }
    // Outputs keep these when nothing is found.
    int32_t headerOffset = -111;
    int32_t entryCount = -222;
    EXPECT_EQ(FindPackage(file, headerOffset, entryCount), c.Found);
    EXPECT_EQ(headerOffset, c.Found ? c.HeaderOffset : -111);
    EXPECT_EQ(entryCount, c.Found ? c.EntryCount : -222);
  }
}

TEST(FindPackage, ReportsFalseForFilesThatCannotBeRead) {
  const test::TTempDir dir;
  for (const std::string& name : {dir.File("missing.bin"), dir.Path().string(), std::string()}) {
    SCOPED_TRACE(name);
    int32_t headerOffset = 5;
    int32_t entryCount = 6;
    EXPECT_FALSE(FindPackage(name, headerOffset, entryCount));
    EXPECT_EQ(headerOffset, 5);
    EXPECT_EQ(entryCount, 6);
  }
}

// ---- ExtractPackage ----

class ExtractPackageTest : public ::testing::Test {
 protected:
  // Writes program bytes followed by the given package bytes.
  void WriteProgram(const TBytes& package, size_t programSize = 2000) {
    WriteFileBytes(Program_, Concat({ProgramBytes(programSize), package}));
  }

  void Extract(const std::vector<std::string>& names) { ExtractPackage(Program_, names); }

  std::string Target(const std::string& name) const { return Dir_.File(name); }

  bool Exists(const std::string& name) const { return fs::exists(Dir_.Path() / name); }

  TBytes Content(const std::string& name) const { return ReadFileBytes(Target(name)); }

  // Every file in the directory apart from the program.
  std::vector<std::string> ExtractedFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name != "program.bin") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TTempDir Dir_;
  std::string Program_ = Dir_.File("program.bin");
};

TEST_F(ExtractPackageTest, WritesEachEntryToTheNameAtItsPositionAndReadsPastEmptyNames) {
  const TBytes project = EntryBytes(3000, 1);
  const TBytes unused = EntryBytes(28, 2);
  const TBytes sound2 = EntryBytes(1500, 3);
  const TBytes sound3 = EntryBytes(10, 4);
  WriteProgram(SerializePackage({project, unused, sound2, sound3}));

  Extract({Target("~QXTemp.QXP"), "", Target("~QXSnd2.wav"), Target("~QXSnd3.wav")});

  EXPECT_EQ(ExtractedFiles(), (std::vector<std::string>{"~QXSnd2.wav", "~QXSnd3.wav", "~QXTemp.QXP"}));
  EXPECT_EQ(Content("~QXTemp.QXP"), project);
  EXPECT_EQ(Content("~QXSnd2.wav"), sound2);
  EXPECT_EQ(Content("~QXSnd3.wav"), sound3);
}

TEST_F(ExtractPackageTest, AKnownHeaderOffsetExtractsTheSameWithoutAnotherScan) {
  const TBytes project = EntryBytes(3000, 1);
  const TBytes sound2 = EntryBytes(70000, 3);
  WriteProgram(SerializePackage({project, EntryBytes(28, 2), sound2}));
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  ASSERT_TRUE(FindPackage(Program_, headerOffset, entryCount));

  ExtractPackage(Program_, headerOffset, {Target("p"), "", Target("s")});

  EXPECT_EQ(Content("p"), project);
  EXPECT_EQ(Content("s"), sound2);
  ExtractPackage(Program_, -1, {Target("bad")});
  EXPECT_FALSE(Exists("bad")) << "a negative offset extracts nothing";
}

TEST_F(ExtractPackageTest, OneNameExtractsOnlyTheProjectFile) {
  const TBytes project = EntryBytes(700, 9);
  WriteProgram(SerializePackage({project, EntryBytes(28, 1), EntryBytes(900, 2), EntryBytes(50, 3)}));

  Extract({Target("~QXTemp.QXP")});

  EXPECT_EQ(ExtractedFiles(), std::vector<std::string>{"~QXTemp.QXP"});
  EXPECT_EQ(Content("~QXTemp.QXP"), project);
}

TEST_F(ExtractPackageTest, EntriesOfAnySizeAreCopiedWhole) {
  const std::vector<size_t> sizes = {0,
                                     1,
                                     kLegacyBlock - 1,
                                     kLegacyBlock,
                                     kLegacyBlock + 1,
                                     3 * kLegacyBlock + 17,
                                     kPackageReadBlockSize,
                                     kPackageReadBlockSize + 1,
                                     3 * kPackageReadBlockSize + 999};
  std::vector<TBytes> entries;
  std::vector<std::string> names;
  for (size_t i = 0; i < sizes.size(); ++i) {
    entries.push_back(EntryBytes(sizes[i], static_cast<uint8_t>(i)));
    names.push_back(Target("entry" + std::to_string(i)));
  }
  WriteProgram(SerializePackage(entries));

  Extract(names);

  for (size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    ASSERT_TRUE(Exists("entry" + std::to_string(i)));
    EXPECT_EQ(Content("entry" + std::to_string(i)), entries[i]);
  }
}

TEST_F(ExtractPackageTest, AnExistingTargetIsEmptiedFirst) {
  WriteFileBytes(Target("old"), EntryBytes(5000, 1));
  WriteProgram(SerializePackage({EntryBytes(0, 0), EntryBytes(3, 7)}));

  Extract({Target("old"), Target("next")});

  EXPECT_EQ(Content("old"), TBytes{});
  EXPECT_EQ(Content("next"), EntryBytes(3, 7));
}

// The target names are fixed names in a shared directory: whatever someone
// planted at them must neither be written through nor make extraction fail
// beyond its own entry.
TEST_F(ExtractPackageTest, WhatIsPlantedAtATargetNameIsNeverWrittenThrough) {
  const fs::path outside = Dir_.Path() / "outside";
  fs::create_directory(outside);
  const std::string victim = (outside / "victim").string();
  const TBytes victimBytes = EntryBytes(40, 9);
  struct TCase {
    const char* Name;
    void (*Plant)(const fs::path& target, const fs::path& outside);
    bool Extracted;  // else the entry fails and the planted thing stays
  };
  const TCase cases[] = {
      {"a link to a file elsewhere", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "victim", t); },
       true},
      {"a link to a name elsewhere that does not exist yet",
       [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "new", t); }, true},
      {"a link to a directory elsewhere", [](const fs::path& t, const fs::path& o) { fs::create_directory_symlink(o, t); },
       true},
      {"a link to itself", [](const fs::path& t, const fs::path&) { fs::create_symlink(t, t); }, true},
      {"a directory",
       [](const fs::path& t, const fs::path&) {
         fs::create_directory(t);
         WriteFileBytes((t / "inside").string(), TBytes{1, 2, 3});
       },
       false},
      {"a read-only file",
       [](const fs::path& t, const fs::path&) {
         WriteFileBytes(t.string(), TBytes{4, 5, 6});
         fs::permissions(t, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       false},
  };
  const std::vector<TBytes> entries = {EntryBytes(3000, 1), EntryBytes(28, 2), EntryBytes(1500, 3)};
  WriteProgram(SerializePackage(entries));
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    WriteFileBytes(victim, victimBytes);
    const fs::path target = Target("~QXTemp.QXP");
    test.Plant(target, outside);

    Extract({target.string(), "", Target("~QXSnd2.wav")});

    EXPECT_EQ(ReadFileBytes(victim), victimBytes) << "the file a link pointed to is unchanged";
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(outside), fs::directory_iterator()),
              std::vector<fs::path>{outside / "victim"})
        << "nothing was created or removed elsewhere";
    if (test.Extracted) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "the link itself was replaced";
      EXPECT_EQ(Content("~QXTemp.QXP"), entries[0]);
    } else if (fs::is_directory(target)) {
      EXPECT_EQ(ReadFileBytes((target / "inside").string()), (TBytes{1, 2, 3}));
    } else {
      EXPECT_EQ(Content("~QXTemp.QXP"), (TBytes{4, 5, 6}));
    }
    EXPECT_EQ(Content("~QXSnd2.wav"), entries[2]) << "later entries are still extracted";
    std::error_code ignored;
    if (!fs::is_symlink(fs::symlink_status(target))) fs::permissions(target, fs::perms::owner_all, ignored);
    fs::remove_all(target, ignored);
    fs::remove(Target("~QXSnd2.wav"), ignored);
    fs::remove(outside / "new", ignored);
  }
}

// However many entries a package claims, extraction goes no further than
// the list of names.
TEST_F(ExtractPackageTest, APackageClaimingMillionsOfEntriesExtractsOnlyTheListedOnes) {
  TByteWriter package;
  package.Bytes(StoredMarkerBytes()).Int32(2147483647);
  for (uint8_t k = 0; k < 5; ++k) package.Int32(100).Bytes(EntryBytes(100, k));
  WriteProgram(package.Take());

  Extract({Target("e0"), "", Target("e2")});

  EXPECT_EQ(ExtractedFiles(), (std::vector<std::string>{"e0", "e2"}));
  EXPECT_EQ(Content("e2"), EntryBytes(100, 2));
}

TEST_F(ExtractPackageTest, TheShorterOfEntryCountAndNameListDecides) {
  const std::vector<TBytes> entries = {EntryBytes(10, 1), EntryBytes(20, 2), EntryBytes(30, 3)};
  struct TCase {
    const char* Name;
    size_t NameCount;
    size_t Extracted;
  };
  const TCase cases[] = {
      {"fewer names than entries", 2, 2},
      {"as many names as entries", 3, 3},
      {"more names than entries", 5, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::TTempDir dir;
    const std::string program = dir.File("program.bin");
    WriteFileBytes(program, Concat({ProgramBytes(100), SerializePackage(entries)}));
    std::vector<std::string> names;
    // GCC bug 105329: a bogus -Wrestrict inside std::string's operator+ at -O3.
    QX_GCC_IGNORE_BEGIN("-Wrestrict")
    for (size_t i = 0; i < c.NameCount; ++i) names.push_back(dir.File("t" + std::to_string(i)));
    QX_GCC_IGNORE_END

    ExtractPackage(program, names);

    for (size_t i = 0; i < c.NameCount; ++i) {
      SCOPED_TRACE(i);
      const bool expected = i < c.Extracted;
      ASSERT_EQ(fs::exists(names[i]), expected);
      if (expected) {
        EXPECT_EQ(ReadFileBytes(names[i]), entries[i]);
      }
    }
  }
}

TEST_F(ExtractPackageTest, EmptyNamesAnywhereReadPastTheirEntries) {
  const std::vector<TBytes> entries = {EntryBytes(1200, 1), EntryBytes(28, 2), EntryBytes(2500, 3), EntryBytes(0, 4),
                                       EntryBytes(64, 5)};
  WriteProgram(SerializePackage(entries));

  Extract({"", "", Target("~QXSnd2.wav"), "", Target("~QXSnd4.wav")});

  EXPECT_EQ(ExtractedFiles(), (std::vector<std::string>{"~QXSnd2.wav", "~QXSnd4.wav"}));
  EXPECT_EQ(Content("~QXSnd2.wav"), entries[2]);
  EXPECT_EQ(Content("~QXSnd4.wav"), entries[4]);
}

TEST_F(ExtractPackageTest, NoEntriesAreExtractedForACountOfZeroOrLess) {
  for (int32_t count : {0, -1, -2147483647 - 1}) {
    SCOPED_TRACE(count);
    TByteWriter package;
    package.Bytes(StoredMarkerBytes()).Int32(count).Int32(4).Bytes(EntryBytes(4, 1));
    WriteProgram(package.Take());

    Extract({Target("a"), Target("b")});

    EXPECT_EQ(ExtractedFiles(), std::vector<std::string>{});
  }
}

TEST_F(ExtractPackageTest, NothingIsExtractedWithoutAPackage) {
  WriteFileBytes(Program_, Concat({ProgramBytes(5000), PlainMarkerBytes(), TBytes{1, 0, 0, 0, 4, 0, 0, 0}}));
  Extract({Target("a")});
  EXPECT_EQ(ExtractedFiles(), std::vector<std::string>{});

  ExtractPackage(Target("missing.bin"), {Target("b")});
  EXPECT_EQ(ExtractedFiles(), std::vector<std::string>{});
}

TEST_F(ExtractPackageTest, ATargetThatCannotBeCreatedStillAdvancesByItsEntry) {
  const std::vector<TBytes> entries = {EntryBytes(1800, 1), EntryBytes(70000, 2), EntryBytes(33, 3)};
  WriteProgram(SerializePackage(entries));

  Extract({Target("no-such-dir/project"), Target("sound1"), Dir_.Path().string()});

  EXPECT_EQ(ExtractedFiles(), std::vector<std::string>{"sound1"});
  EXPECT_EQ(Content("sound1"), entries[1]);
}

TEST_F(ExtractPackageTest, EachEntryThatCannotBeWrittenIsReportedWithTheSystemsReason) {
  const std::vector<TBytes> entries = {EntryBytes(1800, 1), EntryBytes(70000, 2), EntryBytes(33, 3)};
  WriteProgram(SerializePackage(entries));
  int32_t headerOffset = 0;
  int32_t entryCount = 0;
  ASSERT_TRUE(FindPackage(Program_, headerOffset, entryCount));
  std::vector<TEntryWriteFailure> failures;

  ExtractPackage(Program_, headerOffset, {Target("no-such-dir/project"), Target("sound1"), Dir_.Path().string()},
                 nullptr, &failures);

  // A directory at a name is left alone: that name keeps it, which is no
  // failure to write.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Entry, 0u);
  EXPECT_EQ(failures[0].Error, ENOENT);

  // A stop is no failure, and begins no file.
  TStopFlag stop;
  stop.Request();
  failures.clear();
  ExtractPackage(Program_, headerOffset, {Target("p"), Target("s")}, &stop, &failures);
  EXPECT_TRUE(failures.empty());
  EXPECT_FALSE(Exists("p"));
}

TEST(WriteFailureText, SaysWhyInTheProgramsWords) {
  struct TCase {
    int Error;
    const char* Expected;
  };
  const TCase cases[] = {
      {ENOSPC, "not enough space in TMPDIR (/tmp/quellmoor-1) for the scene's sounds"},
      {EACCES, "cannot write the scene's sounds to TMPDIR (/tmp/quellmoor-1): Permission denied"},
      {EIO, "cannot write the scene's sounds to TMPDIR (/tmp/quellmoor-1): Input/output error"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_EQ(WriteFailureText(c.Error, "/tmp/quellmoor-1/", "the scene's sounds"), c.Expected);
  }
}

TEST_F(ExtractPackageTest, ACutPackageGivesTheBytesPresentAndEmptyFilesAfter) {
  const TBytes first = EntryBytes(500, 1);
  const TBytes second = EntryBytes(2 * kPackageReadBlockSize, 2);
  const TBytes package = SerializePackage({first, second, EntryBytes(40, 3), EntryBytes(40, 4), EntryBytes(40, 5)});
  // Cut inside the second entry, past a whole read block of it.
  const size_t secondStart = kPackageMarkerLength + 4 + 4 + first.size() + 4;
  const size_t present = kPackageReadBlockSize + 123;
  WriteProgram(TBytes(package.begin(), package.begin() + static_cast<ptrdiff_t>(secondStart + present)));

  Extract({Target("e0"), Target("e1"), Target("e2"), "", Target("e4")});

  EXPECT_EQ(Content("e0"), first);
  EXPECT_EQ(Content("e1"), TBytes(second.begin(), second.begin() + static_cast<ptrdiff_t>(present)));
  EXPECT_EQ(Content("e2"), TBytes{});
  EXPECT_EQ(Content("e4"), TBytes{});
}

TEST_F(ExtractPackageTest, APackageCutInsideAnEntrySizeGivesEmptyFiles) {
  const TBytes first = EntryBytes(64, 1);
  const TBytes package = SerializePackage({first, EntryBytes(64, 2), EntryBytes(64, 3)});
  const size_t secondSizeStart = kPackageMarkerLength + 4 + 4 + first.size();
  WriteProgram(TBytes(package.begin(), package.begin() + static_cast<ptrdiff_t>(secondSizeStart + 2)));

  Extract({Target("e0"), Target("e1"), Target("e2")});

  EXPECT_EQ(Content("e0"), first);
  EXPECT_EQ(Content("e1"), TBytes{});
  EXPECT_EQ(Content("e2"), TBytes{});
}

TEST_F(ExtractPackageTest, ANegativeEntrySizeStopsTheExtraction) {
  const TBytes first = EntryBytes(1500, 1);
  for (int32_t size : {-1, -1001, -2147483647 - 1}) {
    SCOPED_TRACE(size);
    TByteWriter package;
    package.Bytes(StoredMarkerBytes()).Int32(4);
    package.Int32(static_cast<int32_t>(first.size())).Bytes(first);
    package.Int32(size).Bytes(EntryBytes(60, 2));
    package.Int32(8).Bytes(EntryBytes(8, 3));
    WriteProgram(package.Take());

    Extract({Target("e0"), Target("e1"), Target("e2"), Target("e3")});

    EXPECT_EQ(ExtractedFiles(), std::vector<std::string>{"e0"});
    EXPECT_EQ(Content("e0"), first);
    fs::remove(Target("e0"));
  }
}

TEST_F(ExtractPackageTest, AnEntrySizeBeyondTheFileCopiesWhatIsThere) {
  TByteWriter package;
  package.Bytes(StoredMarkerBytes()).Int32(2).Int32(2147483647).Bytes(EntryBytes(300, 1));
  WriteProgram(package.Take());

  Extract({Target("e0"), Target("e1")});

  EXPECT_EQ(Content("e0"), EntryBytes(300, 1));
  EXPECT_EQ(Content("e1"), TBytes{});
}

}  // namespace
}  // namespace qx
