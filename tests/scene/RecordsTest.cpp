#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/CompilerQuirks.h"
#include "scene/uSceneRecords.h"

namespace qx {
namespace {

// Bytes as a file could hold them, varied so that a field read from the
// wrong offset shows.
template <size_t Size>
std::array<uint8_t, Size> FileBytes() {
  std::array<uint8_t, Size> bytes{};
  for (size_t i = 0; i < Size; ++i) bytes[i] = static_cast<uint8_t>(0xA1 + i * 3);
  return bytes;
}

// GCC 12 at -O2 folds the identical LittleEndianAt<24> and <32> into one
// (-fipa-icf) and then checks the 24-byte array against the 32-byte type:
// a bogus -Warray-bounds on reads that stay inside the array.
QX_GCC_IGNORE_BEGIN("-Warray-bounds")
template <size_t Size>
int64_t LittleEndianAt(const std::array<uint8_t, Size>& bytes, size_t offset, size_t width) {
  if (width == 1) return bytes[offset];
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word |= uint32_t{bytes[offset + i]} << (8 * i);
  return static_cast<int32_t>(word);
}
QX_GCC_IGNORE_END

template <class TRecord>
struct TFieldCase {
  const char* Name;
  size_t Offset;
  size_t Width;
  std::function<int64_t(const TRecord&)> Value;
};

// Reads a record from file bytes, checks each field against the bytes at its
// offset, and writes it back unchanged.
template <class TRecord>
void ExpectByteForByte(const std::vector<TFieldCase<TRecord>>& fields) {
  const auto bytes = FileBytes<sizeof(TRecord)>();
  const TRecord record = RecordFromBytes<TRecord>(bytes.data());
  for (const auto& field : fields) {
    SCOPED_TRACE(field.Name);
    EXPECT_EQ(field.Value(record), LittleEndianAt(bytes, field.Offset, field.Width));
  }
  std::array<uint8_t, sizeof(TRecord)> written{};
  RecordToBytes(record, written.data());
  EXPECT_EQ(written, bytes);
}

TEST(Records, WaveRecordFieldsSitAtTheirFileOffsets) {
  ExpectByteForByte<TWaveParam>({
      {"Amplitude", 0, 4, [](const TWaveParam& r) { return r.Amplitude; }},
      {"WaveCount", 4, 4, [](const TWaveParam& r) { return r.WaveCount; }},
      {"PhaseStep", 8, 4, [](const TWaveParam& r) { return r.PhaseStep; }},
      {"Direction", 12, 4, [](const TWaveParam& r) { return r.Direction; }},
      {"Horizontal", 16, 1, [](const TWaveParam& r) { return r.Horizontal; }},
      {"Vertical", 17, 1, [](const TWaveParam& r) { return r.Vertical; }},
      {"Perspective", 18, 1, [](const TWaveParam& r) { return r.Perspective; }},
      {"Reserved1", 19, 1, [](const TWaveParam& r) { return r.Reserved1; }},
      {"Period", 20, 4, [](const TWaveParam& r) { return r.Period; }},
      {"Jitter", 24, 4, [](const TWaveParam& r) { return r.Jitter; }},
      {"Reserved2", 28, 4, [](const TWaveParam& r) { return r.Reserved2; }},
  });
}

TEST(Records, WeatherRecordFieldsSitAtTheirFileOffsets) {
  ExpectByteForByte<TWeatherParam>({
      {"Kind", 0, 4, [](const TWeatherParam& r) { return r.Kind; }},
      {"Count", 4, 4, [](const TWeatherParam& r) { return r.Count; }},
      {"SpeedIndex", 8, 4, [](const TWeatherParam& r) { return r.SpeedIndex; }},
      {"Angle", 12, 4, [](const TWeatherParam& r) { return r.Angle; }},
      {"DropLength", 16, 4, [](const TWeatherParam& r) { return r.DropLength; }},
      {"Reserved", 20, 4, [](const TWeatherParam& r) { return r.Reserved; }},
  });
}

TEST(Records, SoundSlotFieldsSitAtTheirFileOffsets) {
  ExpectByteForByte<TSoundSlot>({
      {"FileName length", 0, 1, [](const TSoundSlot& r) { return r.FileName[0]; }},
      {"FileName first character", 1, 1, [](const TSoundSlot& r) { return r.FileName[1]; }},
      {"FileName last byte", 255, 1, [](const TSoundSlot& r) { return r.FileName[255]; }},
      {"PlayMode", 256, 4, [](const TSoundSlot& r) { return r.PlayMode; }},
      {"IntervalMin", 260, 4, [](const TSoundSlot& r) { return r.IntervalMin; }},
      {"IntervalMax", 264, 4, [](const TSoundSlot& r) { return r.IntervalMax; }},
  });
}

TEST(Records, ReservedWaveFieldsSurviveARoundTrip) {
  TWaveParam wave;
  wave.Reserved1 = 0xC3;
  wave.Reserved2 = -123456789;
  std::array<uint8_t, sizeof(TWaveParam)> bytes{};
  RecordToBytes(wave, bytes.data());
  EXPECT_EQ(bytes[19], 0xC3);
  const TWaveParam back = RecordFromBytes<TWaveParam>(bytes.data());
  EXPECT_EQ(back.Reserved1, 0xC3);
  EXPECT_EQ(back.Reserved2, -123456789);
  EXPECT_EQ(back, wave);
}

TEST(Records, NewRecordsHoldOnlyZeroBytes) {
  std::array<uint8_t, sizeof(TWaveParam)> wave{};
  std::array<uint8_t, sizeof(TWeatherParam)> weather{};
  std::array<uint8_t, sizeof(TSoundSlot)> slot{};
  wave.fill(0xEE);
  weather.fill(0xEE);
  slot.fill(0xEE);
  RecordToBytes(TWaveParam{}, wave.data());
  RecordToBytes(TWeatherParam{}, weather.data());
  RecordToBytes(TSoundSlot{}, slot.data());
  for (uint8_t byte : wave) EXPECT_EQ(byte, 0);
  for (uint8_t byte : weather) EXPECT_EQ(byte, 0);
  for (uint8_t byte : slot) EXPECT_EQ(byte, 0);
  EXPECT_FALSE(TSoundSlot{}.Used());
}

TEST(Records, SoundFileNamesAreLengthPrefixedAndCutTo255) {
  struct TCase {
    size_t Given;
    size_t Stored;
  };
  const TCase cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {1000, 255}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Given);
    std::string name(c.Given, ' ');
    for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('a' + i % 26);
    TSoundSlot slot;
    slot.SetFileName(name);
    EXPECT_EQ(slot.FileName[0], c.Stored);
    EXPECT_EQ(slot.FileNameText(), name.substr(0, c.Stored));
    EXPECT_EQ(slot.Used(), c.Stored > 0);
    for (size_t i = 0; i < c.Stored; ++i) ASSERT_EQ(slot.FileName[1 + i], static_cast<uint8_t>(name[i]));
    // The integer fields after the text are untouched.
    EXPECT_EQ(slot.PlayMode, Loop);
    EXPECT_EQ(slot.IntervalMin, 0);
  }
}

TEST(Records, AFileNameReadFromBytesKeepsItsStoredLength) {
  std::array<uint8_t, sizeof(TSoundSlot)> bytes{};
  bytes[0] = 3;
  bytes[1] = 'a';
  bytes[2] = 'b';
  bytes[3] = 'c';
  bytes[4] = 'z';  // beyond the length: not part of the text
  EXPECT_EQ(RecordFromBytes<TSoundSlot>(bytes.data()).FileNameText(), "abc");
}

}  // namespace
}  // namespace qx
