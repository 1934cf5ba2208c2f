// The checks an editor runs on a record before it takes it: every value
// the engine renders passes, every value it cannot names its field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/uRecordChecks.h"

namespace qx {
namespace {

struct TWaveRow {
  std::string Name;
  TWaveParam Wave;
  std::string Fault;  // a part of the expected text; empty: none
};

TEST(RecordChecks, AWaveIsRefusedForAPeriodOfZeroAndForFlagsOtherThanZeroOrOne) {
  const std::vector<TWaveRow> rows = {
      {"typical", {5, 9, 15, 1, 0, 1, 1, 0, 360, 0, 0}, ""},
      {"still and flat", {0, 0, 0, 0, 0, 0, 0, 0, 360, 0, 0}, ""},
      {"negative values", {-5, -9, -15, 0, 1, 1, 1, 0, -360, -4, 0}, ""},
      {"period zero", {5, 9, 15, 1, 0, 1, 1, 0, 0, 0, 0}, "Period: 0"},
      {"direction 2", {5, 9, 15, 2, 0, 1, 1, 0, 360, 0, 0}, "Direction: 2 is out of range (0 to 1)"},
      {"direction -1", {5, 9, 15, -1, 0, 1, 1, 0, 360, 0, 0}, "Direction: -1 is out of range (0 to 1)"},
      {"horizontal 2", {5, 9, 15, 1, 2, 1, 1, 0, 360, 0, 0}, "Horizontal: 2 is out of range (0 to 1)"},
      {"vertical 255", {5, 9, 15, 1, 0, 255, 1, 0, 360, 0, 0}, "Vertical: 255 is out of range (0 to 1)"},
      {"perspective 7", {5, 9, 15, 1, 0, 1, 7, 0, 360, 0, 0}, "Perspective: 7 is out of range (0 to 1)"},
  };
  for (const TWaveRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string fault = WaveRecordFault(row.Wave);
    if (row.Fault.empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(row.Fault), std::string::npos) << fault;
    }
  }
}

struct TWeatherRow {
  std::string Name;
  TWeatherParam Weather;
  std::string Fault;
};

TEST(RecordChecks, AWaveWithoutPeriodAmplitudeStepOrDirectionLeavesItsRegionStill) {
  const TWaveParam moving = TypicalWaveParam();
  ASSERT_FALSE(WaveLeavesRegionStill(moving));
  const struct {
    const char* Name;
    void (*Change)(TWaveParam&);
  } cases[] = {
      {"Period 0", [](TWaveParam& w) { w.Period = 0; }},
      {"Amplitude 0", [](TWaveParam& w) { w.Amplitude = 0; }},
      {"PhaseStep 0", [](TWaveParam& w) { w.PhaseStep = 0; }},
      {"no direction", [](TWaveParam& w) { w.Horizontal = 0; w.Vertical = 0; }},
      {"the zero record", [](TWaveParam& w) { w = TWaveParam{}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveParam wave = moving;
    c.Change(wave);
    EXPECT_TRUE(WaveLeavesRegionStill(wave));
  }
  TWaveParam sideways = moving;
  sideways.Vertical = 0;
  sideways.Horizontal = 1;
  EXPECT_FALSE(WaveLeavesRegionStill(sideways));
}

TEST(RecordChecks, WeatherNamesTheFieldOutsideItsRange) {
  const std::vector<TWeatherRow> rows = {
      {"none", {0, 0, 0, 0, 0, 0}, ""},
      {"snow at the edges", {1, kMaxWeatherCount, 20, 0, 0, 0}, ""},
      {"rain at the other edges", {2, 0, 0, 180, 100, 0}, ""},
      {"angle below", {2, 300, 10, -1, 10, 0}, "Angle: -1 is out of range (0 to 180)"},
      {"angle past 32 bits' worth", {2, 300, 10, INT32_MAX, 10, 0}, "Angle: 2147483647 is out of range (0 to 180)"},
      {"negative streaks", {2, 300, 10, 90, -5, 0}, "DropLength: -5 is out of range (0 to 100)"},
      {"streaks too long", {2, 300, 10, 90, 101, 0}, "DropLength: 101 is out of range (0 to 100)"},
      {"rain", {2, 300, 10, 80, 10, 0}, ""},
      {"unknown kind", {3, 300, 10, 90, 10, 0}, "Kind: 3 is out of range (0 to 2)"},
      {"negative kind", {-1, 300, 10, 90, 10, 0}, "Kind: -1"},
      {"negative count", {1, -1, 10, 90, 10, 0}, "Count: -1 is out of range (0 to 1000)"},
      {"too many", {1, kMaxWeatherCount + 1, 10, 90, 10, 0}, "Count: 1001"},
      {"speed past the table", {2, 300, 21, 90, 10, 0}, "SpeedIndex: 21 is out of range (0 to 20)"},
      {"negative speed", {2, 300, -1, 90, 10, 0}, "SpeedIndex: -1"},
  };
  for (const TWeatherRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string fault = WeatherRecordFault(row.Weather);
    if (row.Fault.empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(row.Fault), std::string::npos) << fault;
    }
  }
}

TEST(RecordChecks, ASoundSlotNeedsIntervalsOfNoLessThanZero) {
  struct TRow {
    std::string Name;
    int32_t PlayMode, IntervalMin, IntervalMax;
    std::string Fault;
  };
  const std::vector<TRow> rows = {
      {"loop", Loop, 0, 0, ""},
      {"random, bounds either way round", RandomInterval, 90, 20, ""},
      {"fixed", FixedInterval, 30, 0, ""},
      {"a mode without a name: kept, never played", 3, 0, 0, ""},
      {"negative mode, the same", -1, 0, 0, ""},
      {"negative minimum", FixedInterval, -5, 0, "IntervalMin: -5"},
      {"negative maximum", RandomInterval, 0, -5, "IntervalMax: -5"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TSoundSlot slot;
    slot.SetFileName("birds.wav");
    slot.PlayMode = row.PlayMode;
    slot.IntervalMin = row.IntervalMin;
    slot.IntervalMax = row.IntervalMax;
    const std::string fault = SoundSlotFault(slot);
    if (row.Fault.empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(row.Fault), std::string::npos) << fault;
    }
  }
}

TEST(RecordChecks, EveryFaultOfARecordIsListedWithItsField) {
  const TWaveParam wave = {5, 9, 15, 3, 2, 1, 1, 0, 0, 0, 0};
  const std::vector<TFieldFault> faults = WaveFieldFaults(wave);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].Field, "Direction");
  EXPECT_EQ(faults[1].Field, "Horizontal");
  EXPECT_EQ(faults[2].Field, "Period");
  EXPECT_EQ(WaveRecordFault(wave), faults[0].Text);
  EXPECT_EQ(FindFieldRule(WeatherFieldRules(), "Count")->Max, kMaxWeatherCount);
  EXPECT_EQ(FindFieldRule(WeatherFieldRules(), "count"), nullptr);
}

}  // namespace
}  // namespace qx
