// Bad scenes through the whole public load path: a program file carrying a
// package is extracted as the saver does it (project file, skipped entry,
// one sound), and the project is loaded from the extracted file. Each row
// is one way a downloaded scene can be wrong, with the exact message the
// user sees; after each, nothing but the target files was written, the
// project is in its documented state, and a good scene loads again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>
// jerror.h (the decoder's message numbers) needs FILE and size_t declared.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include "common/AllocationProbe.h"
#include "common/SceneFixtures.h"
#include "common/TestSupport.h"
#include "scene/JpegFixtures.h"
#include "scene/ProjectFileLayout.h"
#include "scene/uProjectExtractor.h"
#include "scene/uQXProject.h"
#include "scene/uByteWriter.h"
#include "uImageIO.h"
#include "scene/uPackageWriter.h"
#include "scene/uProjectWriter.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBeyondEnd = "Read beyond end of file";
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

TSoundSlot Slot(const std::string& name) {
  TSoundSlot slot;
  slot.SetFileName(name);
  slot.PlayMode = Loop;
  return slot;
}

// A 16 x 8 scene: the top half land, the bottom half water region 1.
TProjectFileContents GoodScene() {
  TWaveParam wave;
  wave.Amplitude = 4;
  wave.WaveCount = 9;
  wave.Period = 360;
  return test::TSceneBuilder(16, 8)
      .PictureQuality(80)
      .Wave(wave)
      .Weather(TWeatherParam{1, 40, 10, 0, 0, 0})
      .Sound(0, Slot("wind.wav"));
}

// Program code before the package: bytes that never hold the stored marker.
TBytes ProgramCode() {
  TBytes bytes(500);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  return bytes;
}

TBytes Concat(const TBytes& a, const TBytes& b) {
  TBytes all = a;
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

// A program carrying the project file as entry 0 and one sound as entry 2.
TBytes Packed(const TBytes& project) {
  return Concat(ProgramCode(), SerializePackage({project, TBytes(28, 0x11), TBytes(60, 0x22)}));
}

TBytes PackedScene(const TProjectFileContents& scene) { return Packed(SerializeProject(scene)); }

using TEdit = std::function<void(TProjectFileContents&)>;

TBytes EditedScene(const TEdit& edit) {
  TProjectFileContents scene = GoodScene();
  edit(scene);
  return PackedScene(scene);
}

// The good project file with the integer that begins `field` replaced.
TBytes PatchedField(int field, int32_t value) {
  const TProjectFileContents scene = GoodScene();
  TBytes bytes = SerializeProject(scene);
  test::PatchInt32(bytes, test::LayoutOf(scene).Start[static_cast<size_t>(field)], value);
  return Packed(bytes);
}

// The good project file cut `into` bytes into `field`.
TBytes CutInField(int field, size_t into) {
  const TProjectFileContents scene = GoodScene();
  TBytes bytes = SerializeProject(scene);
  bytes.resize(test::LayoutOf(scene).Start[static_cast<size_t>(field)] + into);
  return Packed(bytes);
}

// A package built by hand: the stored marker, the count, then each entry's
// size and bytes exactly as given.
TBytes RawPackage(int32_t count, const std::vector<std::pair<int32_t, TBytes>>& entries) {
  const auto marker = StoredPackageMarker();
  TByteWriter package;
  package.Bytes(marker.data(), marker.size()).Int32(count);
  for (const auto& [size, bytes] : entries) package.Int32(size).Bytes(bytes);
  return Concat(ProgramCode(), package.Take());
}

// Where the load fails: while the file is read (the items are then all
// empty), or while one of the bitmaps is handed over (those before it stay,
// it and those after it are empty, the mask keeps the rows it was given).
enum class TFailsAt { Reading, Mask, Picture, Thumbnail };

struct TBadScene {
  const char* Name;
  std::function<TBytes()> Program;
  std::string Error;
  TFailsAt Stage = TFailsAt::Reading;
  size_t AllocationLimit = 0;  // refuse allocations above this during the load
  bool PlantDirectory = false;  // a directory waits at the project file's name
};

std::string JpegError(int code, const std::string& role, const std::string& text) {
  return "JPEG error #" + std::to_string(code) + " in the " + role + ": " + text;
}

const std::vector<TBadScene>& BadScenes() {
  static const std::vector<TBadScene> scenes = {
      // The package.
      {"no package in the program", [] { return ProgramCode(); }, "File not found"},
      {"the plain marker, not the stored one",
       [] { return Concat(ProgramCode(), TBytes(PackageMarker.begin(), PackageMarker.end())); }, "File not found"},
      {"an entry count of 0", [] { return RawPackage(0, {{4, {1, 2, 3, 4}}}); }, "File not found"},
      {"a negative entry count", [] { return RawPackage(-3, {{4, {1, 2, 3, 4}}}); }, "File not found"},
      {"a negative size of the project entry", [] { return RawPackage(3, {{-1, {}}}); }, "File not found"},
      {"the package ends before the project entry's size", [] { return RawPackage(3, {}); }, kBeyondEnd},
      {"the package ends inside the project entry",
       [] {
         const TBytes project = SerializeProject(GoodScene());
         return RawPackage(3, {{static_cast<int32_t>(project.size()), TBytes(project.begin(), project.begin() + 900)}});
       },
       kBeyondEnd},
      {"a directory at the project file's name", [] { return PackedScene(GoodScene()); }, "File access denied",
       TFailsAt::Reading, 0, true},

      // The project file: its signature and its end.
      {"a signature in other letter case",
       [] {
         TBytes project = SerializeProject(GoodScene());
         project[1] = 'x';
         return Packed(project);
       },
       "Incorrect Project File!"},
      {"an empty project file", [] { return Packed({}); }, kBeyondEnd},
      {"cut inside the signature", [] { return CutInField(1, 5); }, kBeyondEnd},
      {"cut inside the title length", [] { return CutInField(2, 2); }, kBeyondEnd},
      {"cut inside the title", [] { return CutInField(3, 2); }, kBeyondEnd},
      {"cut inside the thumbnail", [] { return CutInField(7, 100); }, kBeyondEnd},
      {"cut inside the wave records", [] { return CutInField(9, 40); }, kBeyondEnd},
      {"cut inside the mask", [] { return CutInField(11, 6); }, kBeyondEnd},
      {"cut inside the picture", [] { return CutInField(13, 50); }, kBeyondEnd},
      {"cut inside the sound name length", [] { return CutInField(14, 3); }, kBeyondEnd},
      {"cut inside the weather record", [] { return CutInField(16, 23); }, kBeyondEnd},

      // Sizes and counts.
      {"a title longer than the file", [] { return PatchedField(2, kMaxInt); }, kBeyondEnd},
      {"a description longer than the file", [] { return PatchedField(4, 1 << 30); }, kBeyondEnd},
      {"a thumbnail larger than the file", [] { return PatchedField(6, kMaxInt); }, kBeyondEnd},
      {"a mask larger than the file", [] { return PatchedField(10, 1 << 29); }, kBeyondEnd},
      {"a picture larger than the file", [] { return PatchedField(12, kMaxInt); }, kBeyondEnd},
      {"a sound name longer than the file", [] { return PatchedField(14, kMaxInt); }, kBeyondEnd},
      {"a negative thumbnail size", [] { return PatchedField(6, -1); },
       "The project file gives a negative thumbnail size (-1)"},
      {"a negative wave record count", [] { return PatchedField(8, -4); },
       "The project file gives a negative wave record count (-4)"},
      {"a negative mask integer count", [] { return PatchedField(10, std::numeric_limits<int32_t>::min()); },
       "The project file gives a negative mask integer count (-2147483648)"},
      {"a negative picture size", [] { return PatchedField(12, -93202); },
       "The project file gives a negative picture size (-93202)"},
      {"five wave records", [] { return PatchedField(8, 5); }, "The file holds 5 wave records; at most 4 are allowed"},
      {"a mask of one integer", [] { return EditedScene([](auto& s) { s.MaskData = {16}; }); },
       "The mask data holds 1 integers; it needs at least its width and height"},
      {"a mask of no integers", [] { return EditedScene([](auto& s) { s.MaskData = {}; }); },
       "The mask data holds 0 integers; it needs at least its width and height"},
      {"a mask of another size than the picture", [] { return EditedScene([](auto& s) { s.MaskData = {8, 8, 640}; }); },
       "The mask of 8 x 8 pixels does not fit the picture of 16 x 8 pixels"},
      {"a mask of no width", [] { return EditedScene([](auto& s) { s.MaskData = {0, 8}; }); },
       "The mask of 0 x 8 pixels does not fit the picture of 16 x 8 pixels"},
      {"mask runs beyond the last row", [] { return EditedScene([](auto& s) { s.MaskData = {16, 8, 640, 641, 11}; }); },
       "Scan line index out of range", TFailsAt::Mask},
      {"a title beyond the memory there is",
       [] { return EditedScene([](auto& s) { s.Title.assign(30000, 't'); }); }, "Out of memory", TFailsAt::Reading,
       20000},
      {"a mask beyond the memory there is",
       [] { return EditedScene([](auto& s) { s.MaskData.resize(6000, 0); }); },  // runs of length 0
       "Out of memory", TFailsAt::Reading, 20000},
      {"a picture beyond the memory there is",
       [] {
         return EditedScene([](auto& s) {
           s.PictureJpeg.resize(30000, 0x5A);  // bytes after the end marker are never decoded
         });
       },
       "Out of memory while expanding memory stream", TFailsAt::Reading, 20000},

      // The pictures.
      {"a thumbnail that is no JPEG",
       [] { return EditedScene([](auto& s) { s.ThumbnailJpeg = {'n', 'o', 't', ' ', 'J', 'P', 'E', 'G'}; }); },
       JpegError(JERR_NO_SOI, "thumbnail", "Not a JPEG file: starts with 0x6e 0x6f")},
      {"an empty picture", [] { return EditedScene([](auto& s) { s.PictureJpeg = {}; }); },
       JpegError(JERR_INPUT_EMPTY, "picture", "Empty input file")},
      {"a picture cut inside its scan",
       [] { return EditedScene([](auto& s) { s.PictureJpeg = test::CutJpegInScanData(s.PictureJpeg); }); },
       JpegError(JWRN_JPEG_EOF, "picture", "Premature end of JPEG file"), TFailsAt::Picture},
      {"a thumbnail cut inside its scan",
       [] { return EditedScene([](auto& s) { s.ThumbnailJpeg = test::CutJpegInScanData(s.ThumbnailJpeg); }); },
       JpegError(JWRN_JPEG_EOF, "thumbnail", "Premature end of JPEG file"), TFailsAt::Thumbnail},
      {"a picture beyond the bitmap limits",
       [] {
         return EditedScene([](auto& s) {
           s.PictureJpeg = test::WithFrameSize(s.PictureJpeg, 20000, 8);
           s.MaskData = {20000, 8};
         });
       },
       "The picture of 20000 x 8 pixels is larger than a scene bitmap may be"},
      {"a picture of 65535 x 65535 pixels",
       [] {
         return EditedScene([](auto& s) {
           s.PictureJpeg = test::WithFrameSize(s.PictureJpeg, 65535, 65535);
           s.MaskData = {65535, 65535};
         });
       },
       JpegError(JERR_IMAGE_TOO_BIG, "picture", "Maximum supported image dimension is 65500 pixels")},
      {"a picture claiming more pixels than its data holds",
       [] {
         return EditedScene([](auto& s) {
           s.PictureJpeg = test::WithFrameSize(s.PictureJpeg, 16384, 4096);
           s.MaskData = {16384, 4096};
         });
       },
       "The picture claims 16384 x 4096 pixels, more than its " +
           std::to_string(GoodScene().PictureJpeg.size()) + " bytes of JPEG data can hold"},
      {"an arithmetic-coded thumbnail",
       [] { return EditedScene([](auto& s) { s.ThumbnailJpeg = test::ClaimingArithmeticCoding(s.ThumbnailJpeg); }); },
       "The thumbnail is an arithmetic-coded JPEG; scene pictures are Huffman-coded (baseline) JPEG"},
      {"a progressive picture of a thousand scans",
       [] {
         return EditedScene([](auto& s) {
           s.PictureJpeg = test::ProgressiveWithRepeatedScans(1000);
           s.MaskData = {64, 64};
         });
       },
       "The picture is a progressive JPEG of more than 100 scans", TFailsAt::Picture},
      {"a progressive thumbnail of a thousand scans",
       [] { return EditedScene([](auto& s) { s.ThumbnailJpeg = test::ProgressiveWithRepeatedScans(1000); }); },
       "The thumbnail is a progressive JPEG of more than 100 scans", TFailsAt::Thumbnail},
  };
  return scenes;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BadSceneTest : public ::testing::Test {
 protected:
  // Extracts as the saver does: the project file, the unused entry read
  // past, the first sound.
  void Extract(const TBytes& program) {
    WriteFileBytes(Program, program);
    ExtractPackage(Program, {ProjectFile, "", SoundFile});
  }

  test::TTempDir Dir;
  const std::string Program = Dir.File("scene.scr");
  const std::string ProjectFile = Dir.File("~QXTemp.QXP");
  const std::string SoundFile = Dir.File("~QXSnd2.wav");
  test::TRecordingMessageBox Box;
  TProject Project{Box};
};

TEST_F(BadSceneTest, EveryBadSceneFailsWithItsMessageAndLeavesTheProjectReady) {
  const TProjectFileContents good = GoodScene();
  Extract(PackedScene(good));
  ASSERT_TRUE(Project.LoadFromFile(ProjectFile));
  Project.SetSpeed(250);

  for (const TBadScene& bad : BadScenes()) {
    SCOPED_TRACE(bad.Name);
    fs::remove_all(ProjectFile);
    fs::remove_all(SoundFile);
    if (bad.PlantDirectory) fs::create_directory(ProjectFile);
    Extract(bad.Program());
    const std::vector<std::string> extracted = FilesIn(Dir.Path());
    for (const std::string& name : extracted) {
      EXPECT_TRUE(name == "scene.scr" || name == "~QXTemp.QXP" || name == "~QXSnd2.wav") << "wrote " << name;
    }

    Box.Messages.clear();
    bool loaded = true;
    {
      std::optional<test::TAllocationLimit> limit;
      if (bad.AllocationLimit > 0) limit.emplace(bad.AllocationLimit);
      loaded = Project.LoadFromFile(ProjectFile);
    }
    EXPECT_FALSE(loaded);
    ASSERT_EQ(Box.Messages.size(), 1u);
    EXPECT_EQ(Box.Messages[0].Title, "Error");
    EXPECT_EQ(Box.Messages[0].Icon, TMessageIcon::Error);
    EXPECT_EQ(Box.Messages[0].Text, "File: " + ProjectFile + "\r\n" + bad.Error);
    EXPECT_EQ(FilesIn(Dir.Path()), extracted) << "the load writes nothing";

    // The texts, sounds and speed of the last good load stay; the items are
    // the new ones, holding only what was handed over before the failure.
    EXPECT_EQ(Project.Title(), "Lake");
    EXPECT_EQ(Project.Sounds(), *good.Sounds);
    EXPECT_EQ(Project.Speed(), 250);
    EXPECT_EQ(Project.Mask().Empty(), bad.Stage == TFailsAt::Reading);
    EXPECT_EQ(Project.Picture().Empty(), bad.Stage != TFailsAt::Thumbnail);
    EXPECT_TRUE(Project.Thumbnail().Empty());
    for (int k = 0; k < kWaveRegionCount; ++k) EXPECT_EQ(Project.GetWaveParam(k), TWaveParam{});
    EXPECT_EQ(Project.WeatherParam(), TWeatherParam{});

    // The next good scene loads.
    fs::remove_all(ProjectFile);
    Extract(PackedScene(good));
    Box.Messages.clear();
    EXPECT_TRUE(Project.LoadFromFile(ProjectFile));
    EXPECT_TRUE(Box.Messages.empty());
    EXPECT_EQ(Project.Picture().Width(), 16);
  }
}

}  // namespace
}  // namespace qx
