#pragma once
// The scene records as JSON objects whose keys are the records' own field
// names. The scene description (input) and `info --json` (output) share
// these forms, so an info listing can be pasted back into a description.

#include <string>

#include <nlohmann/json.hpp>

#include "scene/uSceneRecords.h"

namespace qx::tool {

using TJson = nlohmann::json;

TJson WaveToJson(const TWaveParam& wave);
TJson WeatherToJson(const TWeatherParam& weather);
TJson SoundToJson(const TSoundSlot& slot);

// The readers raise EQxError naming `where` (such as "Waves[1]"), the key
// and the value. Keys they do not know are refused, so a misspelt field
// cannot silently fall back to its default.
//
// Every field is held to the editors' rules (scene/uRecordChecks), so a
// description takes the values the studio takes.
//
// Missing wave fields take the typical record's values; Period 0 is refused.
TWaveParam WaveFromJson(const TJson& object, const std::string& where);
// Kind is required; Count defaults to 300, SpeedIndex to 10, Angle to 90
// and DropLength to 10.
TWeatherParam WeatherFromJson(const TJson& object, const std::string& where);
// FileName is required (1 to 255 characters); PlayMode defaults to "Loop".
TSoundSlot SoundFromJson(const TJson& object, const std::string& where);

const char* PlayModeName(int32_t playMode);

// Shared by the description reader: an int32 member, or fallback when absent.
// A number past the 32-bit range is "too large for KEY (at most MAX)" (or
// too small), one inside it but outside min..max "out of range (MIN to MAX)".
int32_t IntMember(const TJson& object, const std::string& key, const std::string& where, int32_t fallback,
                  int64_t min = INT32_MIN, int64_t max = INT32_MAX);
// The keys allowed in an object; any other key raises EQxError.
void RequireKnownKeys(const TJson& object, std::initializer_list<const char*> keys, const std::string& where);
// A short rendering of a JSON value for error messages: a number, true,
// false or a text (cut after 57 characters) as JSON; a list or an object by
// its size alone.
std::string Shown(const TJson& value);

}  // namespace qx::tool
