#pragma once
// The scene's parameter records, stored in the project file exactly as they
// are held here and copied byte for byte, and the constants shared by the
// scene and its renderers.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

static_assert(std::endian::native == std::endian::little,
              "records are copied byte for byte from little-endian files");

// The mask data of a project file: width, height, then run values.
using TDynIntArray = std::vector<int32_t>;

inline constexpr std::string_view ProjectSignature = "QX060697";

// Falling-speed percentages of snow and rain, selected by a weather record's SpeedIndex.
inline constexpr std::array<int32_t, 21> SpeedTable = {
    10, 20, 30, 45, 50, 60, 70, 75, 80, 90, 100, 120, 140, 160, 180, 200, 220, 240, 360, 480, 500};

// One water region's wave.
struct TWaveParam {
  int32_t Amplitude = 0;
  int32_t WaveCount = 0;
  int32_t PhaseStep = 0;
  int32_t Direction = 0;
  uint8_t Horizontal = 0;
  uint8_t Vertical = 0;
  uint8_t Perspective = 0;
  uint8_t Reserved1 = 0;
  int32_t Period = 0;
  int32_t Jitter = 0;
  int32_t Reserved2 = 0;

  bool operator==(const TWaveParam&) const = default;
};

// The wave record a region gets unless told otherwise (the demo's, the
// scene tool's default, the studio's for a freshly painted region), so no
// water stands still by omission: about nine waves over the picture
// height, shifts growing from nothing at the top of the water to 5 pixels
// at its bottom.
inline TWaveParam TypicalWaveParam() {
  TWaveParam wave;
  wave.Amplitude = 5;
  wave.WaveCount = 9;
  wave.PhaseStep = 15;
  wave.Direction = 1;
  wave.Horizontal = 0;
  wave.Vertical = 1;
  wave.Perspective = 1;
  wave.Period = 360;
  wave.Jitter = 0;
  return wave;
}

// The scene's snow or rain.
struct TWeatherParam {
  int32_t Kind = 0;  // 0 none, 1 snow, 2 rain
  int32_t Count = 0;
  int32_t SpeedIndex = 0;
  int32_t Angle = 0;
  int32_t DropLength = 0;
  int32_t Reserved = 0;

  bool operator==(const TWeatherParam&) const = default;
};

enum TPlayMode : int32_t { Loop = 0, RandomInterval = 1, FixedInterval = 2 };

// One ambient sound. FileName is a length-prefixed text: byte 0 holds the
// length, bytes 1..length the characters.
struct TSoundSlot {
  static constexpr size_t kMaxNameLength = 255;

  uint8_t FileName[256] = {};
  int32_t PlayMode = Loop;
  int32_t IntervalMin = 0;
  int32_t IntervalMax = 0;

  std::string FileNameText() const {
    return std::string(reinterpret_cast<const char*>(FileName + 1), FileName[0]);
  }
  // Stores the text, cut to 255 characters.
  void SetFileName(std::string_view name) {
    const size_t length = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
    FileName[0] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i) FileName[1 + i] = static_cast<uint8_t>(name[i]);
  }
  bool Used() const { return FileName[0] != 0; }

  bool operator==(const TSoundSlot&) const = default;
};

constexpr int kWaveRegionCount = 4;
constexpr int kSoundSlotCount = 8;

static_assert(sizeof(TWaveParam) == 32);
static_assert(offsetof(TWaveParam, Amplitude) == 0);
static_assert(offsetof(TWaveParam, WaveCount) == 4);
static_assert(offsetof(TWaveParam, PhaseStep) == 8);
static_assert(offsetof(TWaveParam, Direction) == 12);
static_assert(offsetof(TWaveParam, Horizontal) == 16);
static_assert(offsetof(TWaveParam, Vertical) == 17);
static_assert(offsetof(TWaveParam, Perspective) == 18);
static_assert(offsetof(TWaveParam, Reserved1) == 19);
static_assert(offsetof(TWaveParam, Period) == 20);
static_assert(offsetof(TWaveParam, Jitter) == 24);
static_assert(offsetof(TWaveParam, Reserved2) == 28);

static_assert(sizeof(TWeatherParam) == 24);
static_assert(offsetof(TWeatherParam, Kind) == 0);
static_assert(offsetof(TWeatherParam, Count) == 4);
static_assert(offsetof(TWeatherParam, SpeedIndex) == 8);
static_assert(offsetof(TWeatherParam, Angle) == 12);
static_assert(offsetof(TWeatherParam, DropLength) == 16);
static_assert(offsetof(TWeatherParam, Reserved) == 20);

static_assert(sizeof(TSoundSlot) == 268);
static_assert(offsetof(TSoundSlot, FileName) == 0);
static_assert(offsetof(TSoundSlot, PlayMode) == 256);
static_assert(offsetof(TSoundSlot, IntervalMin) == 260);
static_assert(offsetof(TSoundSlot, IntervalMax) == 264);

// Records are read and written byte for byte, as the file stores them.
template <class TRecord>
TRecord RecordFromBytes(const uint8_t* bytes) {
  static_assert(std::is_trivially_copyable_v<TRecord>);
  TRecord record;
  std::memcpy(&record, bytes, sizeof record);
  return record;
}

template <class TRecord>
void RecordToBytes(const TRecord& record, uint8_t* bytes) {
  static_assert(std::is_trivially_copyable_v<TRecord>);
  std::memcpy(bytes, &record, sizeof record);
}

}  // namespace qx
