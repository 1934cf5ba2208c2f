/*
 * Checks how a project file is read, from single reads on TMyStream up to a whole file through
 * TFileLoader. The loader tests build a scene in memory, serialise it, often patch or cut the
 * bytes at an offset taken from LayoutOf, and read the result back. The fixture turns a raised
 * EQxError into its text, so a test compares either with an empty string or with the exact
 * message. Reading parses the fields and the JPEG headers, while picture data is decoded later,
 * when GetPicture is called, so the two stages can fail separately. Several tests also measure or
 * limit memory, to show that sizes claimed by a file are checked before they are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "common/AllocationProbe.h"
#include "common/SceneFixtures.h"
#include "common/TestSupport.h"
#include "scene/ProjectFileLayout.h"
#include "common/uErrors.h"
#include "scene/uProjectFileReader.h"
#include "uImageIO.h"
#include "scene/uProjectWriter.h"


namespace qx {
namespace {

using test::LayoutOf;
using test::PatchInt32;
using test::TAllocationLimit;
using test::TLayout;

constexpr const char* kBeyondEnd = "Read beyond end of file";

// The decoder's message number, then its own text, then which image failed.
std::string JpegError(int code, const std::string& text, const std::string& role) {
  return "JPEG error #" + std::to_string(code) + " in the " + role + ": " + text;
}

// Bytes after the end marker are never read by the decoder; they give a
// picture field the size a test wants.
TBytes PaddedJpeg(const TBitmap& picture, size_t size) {
  // The JPEG must already fit into the requested size, because the resize would otherwise cut off
  // its tail and the end marker with it. The EXPECT only records that failure and lets the helper
  // carry on.
  TBytes bytes = EncodeJpeg(picture, 75);
  EXPECT_LE(bytes.size(), size);
  bytes.resize(size, 0x5A);
  return bytes;
}

// Both reserved fields get values other than zero, so a comparison of whole records notices if
// reading drops or clears them. The amplitude is what tells the records of one scene apart.
TWaveParam Wave(int32_t amplitude) {
  TWaveParam wave;
  wave.Amplitude = amplitude;
  wave.WaveCount = 9;
  wave.PhaseStep = 15;
  wave.Direction = 1;
  wave.Vertical = 1;
  wave.Reserved1 = 0xAB;
  wave.Period = 360;
  wave.Reserved2 = -7;
  return wave;
}

TSoundSlot Slot(const std::string& name, int32_t mode, int32_t intervalMin, int32_t intervalMax) {
  TSoundSlot slot;
  slot.SetFileName(name);
  slot.PlayMode = mode;
  slot.IntervalMin = intervalMin;
  slot.IntervalMax = intervalMax;
  return slot;
}

// A 16 x 8 scene: the top half land, the bottom half water region 1.
TProjectFileContents SmallScene() {
  return test::TSceneBuilder(16, 8)
      .PictureQuality(80)
      .Waves({Wave(5), Wave(6), Wave(7), Wave(8)})
      .Weather(TWeatherParam{2, 300, 10, 80, 15, 99})
      .Sound(0, Slot("wind.wav", RandomInterval, 5, 20))
      .Sound(1, Slot("birds.wav", FixedInterval, 30, 0));
}

// Shared by the stream and the loader tests. Each test works in its own temporary directory. Only
// EQxError is turned into text; an exception of another type leaves the helper and fails the test.
class FileLoaderTest : public ::testing::Test {
 protected:
  // Writes the bytes and reads them; returns the error's text, or "" on success.
  std::string Read(const TBytes& bytes) {
    WriteFileBytes(FileName(), bytes);
    return ReadFile(FileName());
  }
  std::string ReadFile(const std::string& fileName) {
    // A fresh loader for each read keeps the fields of an earlier file from satisfying the checks
    // made after this one.
    Loader = TFileLoader();
    try {
      Loader.ReadProject(fileName);
      return "";
    } catch (const EQxError& error) {
      return error.what();
    }
  }
  std::string FileName() const { return Dir.File("scene.qxp"); }

  test::TTempDir Dir;
  TFileLoader Loader;
};

// ------------------------------------------------------------------ TMyStream

class MyStreamTest : public FileLoaderTest {};

TEST_F(MyStreamTest, ReadsLittleEndianIntegersTextsAndBlocks) {
  // The 13 bytes are a text of 2, two integers of 4 and a block of 3. The bytes 1, 2, 3, 4 give
  // 0x04030201 because the lowest byte comes first, and FE FF FF FF gives 0xFFFFFFFE, which is -2
  // as a signed number.
  WriteFileBytes(FileName(), {'Q', 'X', 1, 2, 3, 4, 0xFE, 0xFF, 0xFF, 0xFF, 9, 8, 7});
  TMyStream file(FileName(), TMyStream::kOpenExisting);
  EXPECT_EQ(file.Size(), 13);
  EXPECT_EQ(file.ReadText(2), "QX");
  EXPECT_EQ(file.ReadInteger(), 0x04030201);
  EXPECT_EQ(file.ReadInteger(), -2);
  uint8_t block[3] = {};
  file.ReadBlock(block, 3);
  EXPECT_EQ(block[2], 7);
  EXPECT_EQ(file.Remaining(), 0);
}

// Five bytes are asked of a file of three. The first three reach the caller's block before the
// error is raised, and the rest of the block keeps its old zeros. A further read raises again.
TEST_F(MyStreamTest, AShortReadKeepsTheBytesPresentAndRaises) {
  WriteFileBytes(FileName(), {1, 2, 3});
  TMyStream file(FileName(), TMyStream::kOpenExisting);
  uint8_t block[5] = {};
  try {
    file.ReadBlock(block, 5);
    FAIL() << "no error";
  } catch (const EQxError& error) {
    EXPECT_STREQ(error.what(), kBeyondEnd);
  }
  EXPECT_EQ(block[2], 3);
  EXPECT_EQ(block[3], 0);
  EXPECT_THROW(file.ReadInteger(), EQxError);
}

TEST_F(MyStreamTest, ReadToStreamSizesTheStreamAndRewindsIt) {
  WriteFileBytes(FileName(), {5, 6, 7, 8, 9});
  TMyStream file(FileName(), TMyStream::kOpenExisting);
  // A block of zero bytes is accepted with a null buffer and must not move the position, since the
  // next read still has to begin at the byte 5.
  file.ReadBlock(nullptr, 0);
  TMemoryStream stream;
  // The stream starts larger than the data and with its position in the middle, so the checks
  // prove that ReadToStream shrinks it from 100 to 4 bytes and sets the position back to 0.
  stream.SetSize(100);
  stream.SetPosition(50);
  file.ReadToStream(stream, 4);
  EXPECT_EQ(stream.Size(), 4u);
  EXPECT_EQ(stream.Position(), 0u);
  EXPECT_EQ(stream.Data()[3], 8);
  EXPECT_EQ(stream.TakeBytes().size(), 4u);
  EXPECT_EQ(stream.Size(), 0u) << "taking the bytes empties the stream";
}

// The size asked for is compared with what the file still holds before the stream grows. With 5
// bytes present and 2147483647 requested, the stream stays empty, the file position stays at 0 and
// no allocation reaches 4096 bytes.
TEST_F(MyStreamTest, ReadToStreamBeyondTheEndTakesNoMemory) {
  WriteFileBytes(FileName(), {5, 6, 7, 8, 9});
  TMyStream file(FileName(), TMyStream::kOpenExisting);
  TMemoryStream stream;
  test::ResetLargestAllocation();
  try {
    file.ReadToStream(stream, std::numeric_limits<int32_t>::max());
    FAIL() << "no error";
  } catch (const EQxError& error) {
    EXPECT_STREQ(error.what(), kBeyondEnd);
  }
  EXPECT_LT(test::LargestAllocation(), 4096u);
  EXPECT_EQ(stream.Size(), 0u);
  EXPECT_EQ(file.Position(), 0) << "nothing was read";
}

TEST_F(MyStreamTest, OpenModes) {
  WriteFileBytes(FileName(), {1, 2, 3});
  {
    TMyStream file(FileName(), TMyStream::kCreate);
    EXPECT_EQ(file.Size(), 0) << "create empties an existing file";
  }
  // The size is checked once the inner block has closed the stream, so the emptying is seen on
  // disk and not just through the open object.
  EXPECT_EQ(std::filesystem::file_size(FileName()), 0u);

  const std::string fresh = Dir.File("fresh.bin");
  { TMyStream file(fresh, TMyStream::kCreate); }
  EXPECT_TRUE(std::filesystem::exists(fresh));

  const std::string untouched = Dir.File("untouched.bin");
  // 7 is neither of the two open modes. The constructor then raises nothing and creates nothing;
  // the object stays closed, and the error appears at the first read.
  TMyStream none(untouched, 7);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(untouched));
  try {
    none.ReadInteger();
    FAIL() << "no error";
  } catch (const EQxError& error) {
    EXPECT_STREQ(error.what(), "File not open");
  }
}

// ---------------------------------------------------------------- TFileLoader

TEST_F(FileLoaderTest, ReadsEveryFieldAndHandsEachItemOver) {
  // The items are checked along two paths: through the accessors, which look into the loader, and
  // through the Get methods, which fill objects owned by the caller.
  const TProjectFileContents scene = SmallScene();
  ASSERT_EQ(Read(SerializeProject(scene)), "");
  EXPECT_EQ(Loader.Title(), scene.Title);
  EXPECT_EQ(Loader.Description(), scene.Description);
  EXPECT_EQ(Loader.SoundFile(), "");
  EXPECT_EQ(Loader.MaskData(), scene.MaskData);
  EXPECT_EQ(Loader.Thumbnail().Width(), 8);
  EXPECT_EQ(Loader.Picture().Height(), 8);

  std::array<TWaveParam, 4> waves;
  Loader.GetWaveParams({&waves[0], &waves[1], &waves[2], &waves[3]});
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(waves[k], scene.WaveParams[k]) << "record " << k;
  EXPECT_EQ(waves[0].Reserved1, 0xAB) << "reserved fields are copied unchanged";
  TWeatherParam weather;
  Loader.GetWeatherParam(weather);
  EXPECT_EQ(weather, scene.Weather);
  std::array<TSoundSlot, kSoundSlotCount> sounds;
  Loader.GetSounds(sounds);
  EXPECT_EQ(sounds, *scene.Sounds);

  TBitmap picture, thumbnail;
  Loader.GetPicture(picture);
  Loader.GetThumbnail(thumbnail);
  EXPECT_EQ(picture.Width(), 16);
  EXPECT_EQ(picture.Height(), 8);
  EXPECT_EQ(thumbnail.Width(), 8);
  EXPECT_EQ(thumbnail.Height(), 6);
  // The top byte of a decoded pixel is zero, so the colour occupies the lower 24 bits.
  EXPECT_EQ(picture.Pixel(3, 3) >> 24, 0u);
}

TEST_F(FileLoaderTest, GetMaskDecodesTheMaskData) {
  ASSERT_EQ(Read(SerializeProject(SmallScene())), "");
  TBitmap mask;
  Loader.GetMask(mask);
  ASSERT_EQ(mask.Width(), 16);
  ASSERT_EQ(mask.Height(), 8);
  // Row 3 is the last land row and row 4 the first water row of the 8. Land decodes to 0 and water
  // region 1 to 0xFF in the lowest byte.
  EXPECT_EQ(mask.Pixel(15, 3), 0x00000000u);
  EXPECT_EQ(mask.Pixel(0, 4), 0x000000FFu);
}

// The sizes of the sample scene's file: its fields start where they do there.
TProjectFileContents SampleLikeScene() {
  TProjectFileContents scene;
  scene.Title = "Meadow";
  scene.Description = std::string(25, 'a') + "\r\n" + std::string(25, 'b');
  scene.ThumbnailJpeg = PaddedJpeg(TBitmap(80, 60, RGBPixel(90, 120, 60)), 1411);
  scene.WaveParams = {Wave(5), Wave(6), Wave(6), Wave(6)};
  // 529 runs alternating land and water over 1024 x 768 pixels.
  scene.MaskData = {1024, 768, 403464 * 10};
  // A run is stored as its pixel count times 10 plus its region. The first run covers 403464
  // pixels of land; the loop adds 527 runs of one pixel, stored as 11 for region 1 or 10 for land.
  // The last run takes the remaining 786432 - 403991 = 382441 pixels, stored as 3824411. Width,
  // height and 529 runs make 531 integers.
  int32_t covered = 403464;
  for (int run = 1; run < 528; ++run, ++covered) scene.MaskData.push_back(10 + run % 2);
  scene.MaskData.push_back((1024 * 768 - covered) * 10 + 1);
  scene.PictureJpeg = PaddedJpeg(TBitmap(1024, 768, RGBPixel(40, 80, 160)), 93202);
  scene.Weather.Count = 300;
  return scene;
}

TEST_F(FileLoaderTest, ASampleLikeFileHasTheKnownFieldOffsetsAndLoads) {
  const TProjectFileContents scene = SampleLikeScene();
  ASSERT_EQ(scene.MaskData.size(), 531u);
  const TLayout layout = LayoutOf(scene);
  // Pairs of field number and byte offset. Each offset follows from the sizes before it: the title
  // text starts at 12 and the thumbnail data at 78, so 78 + 1411 = 1489 is the wave record count.
  // Four records of 32 bytes take 1493 to 1621, and 531 mask integers of 4 bytes take 1625 to
  // 3749. Field 15 is left out; it is the empty sound name and shares its offset with field 16.
  const std::array<std::pair<int, size_t>, 13> known = {{{2, 8},
                                                         {3, 12},
                                                         {6, 74},
                                                         {7, 78},
                                                         {8, 1489},
                                                         {9, 1493},
                                                         {10, 1621},
                                                         {11, 1625},
                                                         {12, 3749},
                                                         {13, 3753},
                                                         {14, 96955},
                                                         {16, 96959},
                                                         {17, 96983}}};
  for (auto [field, offset] : known) EXPECT_EQ(layout.Start[static_cast<size_t>(field)], offset) << "field " << field;
  const TBytes bytes = SerializeProject(scene);
  // The eight sound slots of 268 bytes add 2144 to the offset 96983. Start[18] is not a field but
  // the end of the file.
  ASSERT_EQ(bytes.size(), 99127u);
  ASSERT_EQ(layout.Start[18], bytes.size());

  ASSERT_EQ(Read(bytes), "");
  EXPECT_EQ(Loader.Title().size(), 6u);
  EXPECT_EQ(Loader.Thumbnail().Width(), 80);
  EXPECT_EQ(Loader.Thumbnail().Height(), 60);
  EXPECT_EQ(Loader.Picture().Width(), 1024);
  EXPECT_EQ(Loader.Picture().Height(), 768);
  EXPECT_EQ(Loader.MaskData().size(), 531u);
  TWeatherParam weather;
  Loader.GetWeatherParam(weather);
  EXPECT_EQ(weather.Kind, 0);
  EXPECT_EQ(weather.Count, 300);
  TBitmap picture;
  Loader.GetPicture(picture);
  EXPECT_EQ(picture.PixelCount(), 1024u * 768u);

  // Cut right after the weather record: an older file, complete as it is.
  const TBytes older(bytes.begin(), bytes.begin() + 96983);
  ASSERT_EQ(Read(older), "");
  std::array<TSoundSlot, kSoundSlotCount> sounds;
  Loader.GetSounds(sounds);
  EXPECT_EQ(sounds, (std::array<TSoundSlot, kSoundSlotCount>{}));
  // One byte less cuts into the weather record, which is required, so the same file that loaded at
  // 96983 bytes now fails.
  EXPECT_EQ(Read(TBytes(bytes.begin(), bytes.begin() + 96982)), kBeyondEnd);
}

// Cut lengths at every field boundary, one byte either side, and inside each field.
std::vector<size_t> CutsAroundFields(const TLayout& layout, int lastField) {
  std::vector<size_t> cuts;
  for (size_t field = 1; field <= static_cast<size_t>(lastField); ++field) {
    const size_t start = layout.Start[field];
    const size_t end = layout.Start[field + 1];
    // A field of 4 bytes at offset 8 gives the cuts 8, 9, 10 and 11. The test below drops
    // candidates outside the field: an empty field has start equal to end and gives none, and a
    // field of one byte does not give the cut start + 1.
    for (size_t cut : {start, start + 1, (start + end) / 2, end - 1})
      if (cut >= start && cut < end) cuts.push_back(cut);
  }
  return cuts;
}

TEST_F(FileLoaderTest, AFileCutAnywhereBeforeTheEndOfTheWeatherRecordFails) {
  const TProjectFileContents scene = SmallScene();
  const TBytes bytes = SerializeProject(scene);
  // Field 16 is the weather record, so the longest cut is one byte short of the point where a file
  // counts as complete.
  for (size_t length : CutsAroundFields(LayoutOf(scene), 16)) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    ASSERT_EQ(Read(TBytes(bytes.begin(), bytes.begin() + static_cast<long>(length))), kBeyondEnd);
  }
}

TEST_F(FileLoaderTest, AFileCutInsideTheSoundSlotsKeepsWhatItHolds) {
  const TProjectFileContents scene = SmallScene();
  TBytes bytes = SerializeProject(scene);
  const size_t slotsStart = LayoutOf(scene).Start[17];
  bytes.push_back(0x77);  // bytes after the slots are ignored
  // Taken after the extra byte was appended, because push_back may move the buffer and invalidate
  // iterators. The end is moved back by one to leave that byte out.
  const TBytes storedSlots(bytes.begin() + static_cast<long>(slotsStart), bytes.end() - 1);
  std::vector<size_t> cuts = {bytes.size()};
  for (size_t k = 0; k < kSoundSlotCount; ++k) {
    // Around the record's start, inside its name, and inside its play mode.
    for (size_t offset : {0, 1, 5, 256, 258, 267}) cuts.push_back(slotsStart + k * sizeof(TSoundSlot) + offset);
  }
  for (size_t length : cuts) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    ASSERT_EQ(Read(TBytes(bytes.begin(), bytes.begin() + static_cast<long>(length))), "");
    std::array<TSoundSlot, kSoundSlotCount> sounds;
    Loader.GetSounds(sounds);
    TBytes loaded(storedSlots.size());
    // The loaded slots are turned back into raw bytes, so a slot that was read in part can be
    // compared byte by byte with what the file held.
    for (size_t k = 0; k < kSoundSlotCount; ++k) RecordToBytes(sounds[k], loaded.data() + k * sizeof(TSoundSlot));
    // The number of slot bytes the cut file still has. A cut at offset 5 of slot 1 leaves 268 + 5
    // = 273: bytes 0 to 272 must match the file and the rest must be zero. The uncut file has one
    // byte too many, which the minimum removes.
    const size_t present = std::min(length - slotsStart, storedSlots.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
      ASSERT_EQ(loaded[i], i < present ? storedSlots[i] : 0) << "slot byte " << i;
    }
  }
}

// A file whose reads fail with a disk error from a given position on, as a
// damaged disk or a vanished network share does.
class TFailingStream : public TMyStream {
 public:
  TFailingStream(const std::string& fileName, int64_t failFrom)
      : TMyStream(fileName, kOpenExisting), FailFrom_(failFrom) {}

 protected:
  // A read that ends at or before FailFrom_ goes to the real file. One that would pass it delivers
  // nothing at all, not even the bytes before the limit. The return value 0 alone could also mean
  // the end of the file; the code in error marks it as a failure.
  size_t ReadFromFile(void* buffer, size_t count, int& error) override {
    if (Position() + static_cast<int64_t>(count) <= FailFrom_) return TMyStream::ReadFromFile(buffer, count, error);
    error = EIO;
    return 0;
  }

 private:
  int64_t FailFrom_;
};

// The cases inside the sound slots matter most. A file that ends there is accepted, so a disk
// error mistaken for the end would load with silently missing sounds.
TEST_F(FileLoaderTest, ADiskErrorIsNeverTakenForTheEndOfTheFile) {
  const TProjectFileContents scene = SmallScene();
  const TLayout layout = LayoutOf(scene);
  WriteFileBytes(FileName(), SerializeProject(scene));
  struct TCase {
    const char* Name;
    size_t FailFrom;
  };
  const TCase cases[] = {
      {"in the title", layout.Start[3]},
      {"in the picture", layout.Start[13] + 10},
      {"in the weather record", layout.Start[16]},
      {"in the first sound slot", layout.Start[17]},
      {"in the last sound slot", layout.Start[17] + 7 * sizeof(TSoundSlot) + 3},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TFailingStream file(FileName(), static_cast<int64_t>(test.FailFrom));
    TFileLoader loader;
    try {
      loader.ReadProject(file);
      FAIL() << "no error";
    } catch (const EQxError& error) {
      EXPECT_STREQ(error.what(), "Disk read error");
    }
  }
}

TEST_F(FileLoaderTest, TheSignatureMustMatchExactly) {
  const TBytes good = SerializeProject(SmallScene());
  // The variants differ in the case of letters, in the last character or altogether. Each literal
  // must hold at least 8 characters, since 8 are copied; the last one spells out its zero bytes
  // for that reason.
  for (const char* signature : {"qx060697", "QX060698", "Qx060697", "RIFF\0\0\0\0"}) {
    SCOPED_TRACE(signature);
    TBytes bytes = good;
    std::copy(signature, signature + 8, bytes.begin());
    EXPECT_EQ(Read(bytes), "Incorrect Project File!");
    // A wrong signature is all that is read.
    EXPECT_EQ(Read(TBytes(bytes.begin(), bytes.begin() + 8)), "Incorrect Project File!");
  }
}

TEST_F(FileLoaderTest, FewerWaveRecordsLeaveTheOthersZero) {
  TProjectFileContents scene = SmallScene();
  scene.WaveParams = {Wave(3), Wave(4)};
  ASSERT_EQ(Read(SerializeProject(scene)), "");
  std::array<TWaveParam, 4> waves;
  // Filled with other values first, so the zeros expected in records 2 and 3 must have been
  // written by GetWaveParams and cannot be left over from the array's start.
  waves.fill(Wave(99));
  Loader.GetWaveParams({&waves[0], &waves[1], &waves[2], &waves[3]});
  EXPECT_EQ(waves[0], Wave(3));
  EXPECT_EQ(waves[1], Wave(4));
  EXPECT_EQ(waves[2], TWaveParam{});
  EXPECT_EQ(waves[3], TWaveParam{});
}

// Title, description and sound name are empty here, so no text bytes follow their lengths.
// Replacing a length with a negative value therefore leaves the rest of the file in place, and it
// loads only if the reader consumes no bytes for that text.
TEST_F(FileLoaderTest, ATextLengthOfZeroOrLessGivesAnEmptyTextAndReadsNothing) {
  TProjectFileContents scene = SmallScene();
  scene.Title = "";
  scene.Description = "";
  const TLayout layout = LayoutOf(scene);
  for (int32_t length : {0, -1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(length);
    TBytes bytes = SerializeProject(scene);
    PatchInt32(bytes, layout.Start[2], length);
    PatchInt32(bytes, layout.Start[4], length);
    PatchInt32(bytes, layout.Start[14], length);
    ASSERT_EQ(Read(bytes), "");
    EXPECT_EQ(Loader.Title(), "");
    EXPECT_EQ(Loader.Description(), "");
    EXPECT_EQ(Loader.SoundFile(), "");
    EXPECT_EQ(Loader.Thumbnail().Width(), 8) << "the next field follows the length";
  }
}

TEST_F(FileLoaderTest, BadSizesAndCountsFailWithAClearError) {
  struct TCase {
    int Field;
    int32_t Value;
    std::string Error;
  };
  // Only the count or size is patched; the data behind it stays as it was. The expected texts
  // therefore show that the value itself is judged before any of its data is read. Field 8 is the
  // wave record count, field 10 the mask integer count, and fields 6 and 12 are the sizes of the
  // two JPEGs.
  const TCase cases[] = {
      {6, -1, "The project file gives a negative thumbnail size (-1)"},
      {8, -1, "The project file gives a negative wave record count (-1)"},
      {10, -3, "The project file gives a negative mask integer count (-3)"},
      {12, std::numeric_limits<int32_t>::min(), "The project file gives a negative picture size (-2147483648)"},
      {8, 5, "The file holds 5 wave records; at most 4 are allowed"},
      {8, std::numeric_limits<int32_t>::max(), "The file holds 2147483647 wave records; at most 4 are allowed"},
      {10, 1, "The mask data holds 1 integers; it needs at least its width and height"},
      {10, 0, "The mask data holds 0 integers; it needs at least its width and height"},
  };
  const TProjectFileContents scene = SmallScene();
  const TLayout layout = LayoutOf(scene);
  for (const TCase& test : cases) {
    SCOPED_TRACE("field " + std::to_string(test.Field) + " = " + std::to_string(test.Value));
    TBytes bytes = SerializeProject(scene);
    PatchInt32(bytes, layout.Start[static_cast<size_t>(test.Field)], test.Value);
    EXPECT_EQ(Read(bytes), test.Error);
  }
}

TEST_F(FileLoaderTest, ASizeBeyondTheFileFailsBeforeAnythingIsAllocated) {
  const TProjectFileContents scene = SmallScene();
  const TLayout layout = LayoutOf(scene);
  const TBytes good = SerializeProject(scene);
  for (int field : {2, 4, 6, 10, 12, 14}) {
    // For the mask count, 0x3FFFFFFF integers are 4294967292 bytes, a product that no longer fits
    // a signed 32-bit integer. The file's own length is the mildest case: it is too large only
    // because the field does not start at offset 0.
    for (int32_t value : {std::numeric_limits<int32_t>::max(), 0x3FFFFFFF, static_cast<int32_t>(good.size())}) {
      SCOPED_TRACE("field " + std::to_string(field) + " = " + std::to_string(value));
      TBytes bytes = good;
      PatchInt32(bytes, layout.Start[static_cast<size_t>(field)], value);
      WriteFileBytes(FileName(), bytes);
      // Reset after the file is written, so that the buffers used to build and save the test file
      // do not count towards the measured read.
      test::ResetLargestAllocation();
      EXPECT_EQ(ReadFile(FileName()), kBeyondEnd);
      EXPECT_LT(test::LargestAllocation(), good.size()) << "no allocation of the size asked for";
    }
  }
}

TEST_F(FileLoaderTest, AMaskOfAnotherSizeThanThePictureFails) {
  struct TCase {
    TDynIntArray Mask;
    std::string Error;
  };
  // The last case has two negative sides whose product is 128, the same as 16 * 8, so comparing
  // pixel counts would accept it. Width and height have to be compared one by one.
  const TCase cases[] = {
      {{8, 8, 640}, "The mask of 8 x 8 pixels does not fit the picture of 16 x 8 pixels"},
      {{16, 9, 1440}, "The mask of 16 x 9 pixels does not fit the picture of 16 x 8 pixels"},
      {{-16, -8}, "The mask of -16 x -8 pixels does not fit the picture of 16 x 8 pixels"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Error);
    TProjectFileContents scene = SmallScene();
    scene.MaskData = test.Mask;
    EXPECT_EQ(Read(SerializeProject(scene)), test.Error);
  }
}

TEST_F(FileLoaderTest, ABadJpegHeaderFailsTheReadAndBadDataFailsTheDrawing) {
  TProjectFileContents scene = SmallScene();
  scene.ThumbnailJpeg = {'n', 'o', 't', ' ', 'J', 'P', 'E', 'G'};
  // 0x6e and 0x6f are the letters n and o of the text stored in place of the thumbnail.
  EXPECT_EQ(Read(SerializeProject(scene)), JpegError(JERR_NO_SOI, "Not a JPEG file: starts with 0x6e 0x6f", "thumbnail"));

  scene = SmallScene();
  scene.PictureJpeg = {};
  EXPECT_EQ(Read(SerializeProject(scene)), JpegError(JERR_INPUT_EMPTY, "Empty input file", "picture"));

  scene = SmallScene();
  scene.PictureJpeg = test::CutJpegInScanData(scene.PictureJpeg);
  ASSERT_EQ(Read(SerializeProject(scene)), "") << "the header is intact";
  TBitmap picture;
  try {
    Loader.GetPicture(picture);
    FAIL() << "no error";
  } catch (const EQxError& error) {
    // Data that ends early is only a warning to libjpeg, which by default fills in the missing
    // part and goes on. Here it must surface as an error, carrying the number of that warning.
    EXPECT_EQ(error.what(), JpegError(JWRN_JPEG_EOF, "Premature end of JPEG file", "picture"));
  }
}

TEST_F(FileLoaderTest, APictureBeyondTheBitmapLimitsFailsTheRead) {
  TProjectFileContents scene = SmallScene();
  // The frame header holds the height at bytes 5 and 6 and the width at 7 and 8.
  TBytes& jpeg = scene.PictureJpeg;
  // FF C0 starts a baseline frame header. Two bytes of length and one of precision follow, which
  // is why the height begins at byte 5 counted from the marker.
  const uint8_t frameMarker[] = {0xFF, 0xC0};
  const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(frameMarker), std::end(frameMarker));
  ASSERT_NE(sof, jpeg.end());
  const size_t at = static_cast<size_t>(sof - jpeg.begin());
  // 20000 is 0x4E20, stored with the high byte first as 4E 20.
  jpeg[at + 7] = 20000 >> 8;
  jpeg[at + 8] = 20000 & 0xFF;
  // The mask gets the same claimed size, so a mismatch between mask and picture cannot be the
  // reason for the failure.
  scene.MaskData = {20000, 8};
  EXPECT_EQ(Read(SerializeProject(scene)), "The picture of 20000 x 8 pixels is larger than a scene bitmap may be");
}

// A few hundred bytes of JPEG that claim a huge picture: refused while the
// file is read, with no allocation anywhere near the claimed size.
TEST_F(FileLoaderTest, APictureClaimingMorePixelsThanItsDataHoldsFailsBeforeAnythingLargeIsAllocated) {
  struct TCase {
    bool Thumbnail;
    uint16_t Width, Height;
    std::string Error;
  };
  // The cases reach different checks. 16384 x 4096 is 67108864 pixels, refused because so little
  // data cannot hold them; 65500 x 65500 exceeds the bitmap limits; 65535 exceeds the largest side
  // libjpeg accepts, so its own error appears. The texts are only the beginnings of the messages.
  const TCase cases[] = {
      {false, 16384, 4096, "The picture claims 16384 x 4096 pixels, more than its"},
      {true, 16384, 4096, "The thumbnail claims 16384 x 4096 pixels, more than its"},
      {false, 65500, 65500, "The picture of 65500 x 65500 pixels is larger than a scene bitmap may be"},
      {true, 65535, 65535, "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG) + " in the thumbnail: Maximum supported"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Error);
    TProjectFileContents scene = SmallScene();
    TBytes& jpeg = test.Thumbnail ? scene.ThumbnailJpeg : scene.PictureJpeg;
    const uint8_t frameMarker[] = {0xFF, 0xC0};
    const auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(frameMarker), std::end(frameMarker));
    ASSERT_NE(sof, jpeg.end());
    sof[5] = static_cast<uint8_t>(test.Height >> 8);
    sof[6] = static_cast<uint8_t>(test.Height);
    sof[7] = static_cast<uint8_t>(test.Width >> 8);
    sof[8] = static_cast<uint8_t>(test.Width);
    // Only the picture is compared with the mask, so a changed thumbnail leaves the mask data
    // alone.
    if (!test.Thumbnail) scene.MaskData = {test.Width, test.Height};
    const TBytes bytes = SerializeProject(scene);
    WriteFileBytes(FileName(), bytes);
    test::ResetLargestAllocation();
    const std::string error = ReadFile(FileName());
    EXPECT_EQ(error.substr(0, test.Error.size()), test.Error) << error;
    EXPECT_LT(test::LargestAllocation(), 64 * 1024u) << "the largest allocation of the read";
  }
}

TEST_F(FileLoaderTest, FilesThatCannotBeOpened) {
  EXPECT_EQ(ReadFile(Dir.File("missing.qxp")), "File not found");
  EXPECT_EQ(ReadFile(Dir.File("missing/scene.qxp")), "File not found");
  // The path of a directory is reported as denied, not as missing.
  EXPECT_EQ(ReadFile(Dir.Path().string()), "File access denied");
}

TEST_F(FileLoaderTest, AFileWithoutReadPermissionIsDenied) {
  WriteFileBytes(FileName(), SerializeProject(SmallScene()));
  std::filesystem::permissions(FileName(), std::filesystem::perms::none);
  // Some users, such as root, can open a file whatever its permissions say. The probe finds that
  // out, and the test is skipped because the refusal cannot be produced.
  if (std::FILE* probe = std::fopen(FileName().c_str(), "rb")) {
    std::fclose(probe);
    GTEST_SKIP() << "this user reads files without read permission";
  }
  EXPECT_EQ(ReadFile(FileName()), "File access denied");
}

TEST_F(FileLoaderTest, ExhaustedMemoryHasItsOwnMessages) {
  constexpr size_t kLimit = 20000;
  struct TCase {
    const char* Name;
    // A plain function pointer is enough because the lambdas capture nothing; kLimit is a
    // compile-time constant and can be used without a capture.
    void (*Grow)(TProjectFileContents&);
    const char* Error;
  };
  const TCase cases[] = {
      {"title", [](TProjectFileContents& scene) { scene.Title.assign(kLimit + 1, 't'); }, "Out of memory"},
      {"description", [](TProjectFileContents& scene) { scene.Description.assign(kLimit + 1, 'd'); },
       "Out of memory"},
      {"mask",
       [](TProjectFileContents& scene) {
         // 20000 integers take 80000 bytes, four times the limit. The title, description and
         // picture cases exceed it by a single byte.
         scene.MaskData.resize(kLimit);
         scene.MaskData.back() = 0;
       },
       "Out of memory"},
      {"picture",
       [](TProjectFileContents& scene) { scene.PictureJpeg = PaddedJpeg(TBitmap(16, 8, 0), kLimit + 1); },
       "Out of memory while expanding memory stream"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TProjectFileContents scene = SmallScene();
    test.Grow(scene);
    WriteFileBytes(FileName(), SerializeProject(scene));
    // The limit starts only after the file is written, because serialising the enlarged scene
    // needs more than 20000 bytes itself. It ends with each pass of the loop, so the next scene
    // can be built.
    TAllocationLimit limit(kLimit);
    EXPECT_EQ(ReadFile(FileName()), test.Error);
  }
}

}  // namespace
}  // namespace qx
