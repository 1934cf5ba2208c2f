#pragma once
// Whether a record holds values an editor may give the engine. Files may
// carry any bytes; these checks are for editors (the studio, the scene
// tool's descriptions) that take records field by field and want to
// refuse a value with its field and range before it reaches a scene. One
// table of field ranges serves them all, so the page, the engine and
// `qxscene build` take the same values.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scene/uSceneRecords.h"

namespace qx {

// The largest weather count an editor offers: snow and rain allocate per
// flake or drop, so the count stays where a frame remains cheap.
constexpr int32_t kMaxWeatherCount = 1000;

// The values a field may take: Min to Max, both included. A flag's range
// is 0 to 1.
struct TFieldRule {
  const char* Name;
  int64_t Min;
  int64_t Max;
};

// Every field of the record, in the record's order (the sound's FileName,
// a text, is left out).
const std::vector<TFieldRule>& WaveFieldRules();
const std::vector<TFieldRule>& WeatherFieldRules();
const std::vector<TFieldRule>& SoundFieldRules();
// The rule of a field by its name; nullptr for a name the record lacks.
const TFieldRule* FindFieldRule(const std::vector<TFieldRule>& rules, std::string_view name);

// "Kind: 7 is out of range (0 to 2)"
std::string OutOfRange(std::string_view field, int64_t value, int64_t min, int64_t max);

// One field an editor must mend, with why.
struct TFieldFault {
  std::string Field;
  std::string Text;  // "Field: value is ..."
};

std::vector<TFieldFault> WaveFieldFaults(const TWaveParam& wave);
std::vector<TFieldFault> WeatherFieldFaults(const TWeatherParam& weather);
std::vector<TFieldFault> SoundSlotFaults(const TSoundSlot& slot);

// A sound's file name as a scene keeps it: the last component of what was
// given ("../../etc/passwd" keeps "passwd"), so no name leads out of the
// folder the sounds are looked for in.
std::string LastNameComponent(std::string_view name);

// Whether a wave record leaves its region still: no Period to render, no
// amplitude, no phase step, or neither direction of shift. An editor gives
// a freshly painted region a moving record in place of such a one.
bool WaveLeavesRegionStill(const TWaveParam& wave);

// Each returns an empty text for a record the engine takes, else the
// first field at fault and why, in a user's words.
std::string WaveRecordFault(const TWaveParam& wave);
std::string WeatherRecordFault(const TWeatherParam& weather);
std::string SoundSlotFault(const TSoundSlot& slot);

}  // namespace qx
