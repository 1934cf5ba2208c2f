/*
 * Checks how WAVE data in many sample formats becomes 16-bit samples at a requested rate and
 * channel count, and how unusable data is refused. ReadWaveFile decodes recorded fixtures from
 * disk; their tone is measured by peak and zero crossings, since resampling leaves no exact values
 * to expect. DecodeWave gets files put together in memory from Chunk, FormatBody and RiffWave, and
 * where samples are compared these already have the output rate, so the values must match exactly.
 * Refusals arrive as EWaveFileError, and most of those tests search the message for the reason,
 * not just the type. The tests share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "WaveBytes.h"
#include "common/TestSupport.h"
#include "sound/uWaveFile.h"

namespace qx {
namespace {

using test::Chunk;
using test::ExtensibleBody;
using test::FormatBody;
using test::RiffWave;
using test::Samples16;
using test::TBytes;

// Output formats asked of the reader, as rate and channel count. They are independent of the
// format stored in the file.
constexpr TAudioFormat kStereo22050{22050, 2};
constexpr TAudioFormat kMono22050{22050, 1};

std::string Fixture(const std::string& name) { return (test::SourceDir() / "tests/sound/data" / name).string(); }

// One side of the decoded samples, as fractions of full scale, middle third only
// (away from the tone's clicks at start and end).
std::vector<double> MiddleOfSide(const TWaveData& wave, int side) {
  // The half-open range from frames / 3 to 2 * frames / 3 is used: 1102 frames (0.05 s at 22050
  // Hz) give n = 367 to 733, that is 367 values or about 7 periods of the 440 Hz tone.
  const size_t frames = wave.Frames();
  std::vector<double> values;
  for (size_t n = frames / 3; n < 2 * frames / 3; ++n) {
    // Samples are interleaved, so in a stereo wave frame n has its left side at 2n and its right
    // side at 2n + 1. Dividing by 32768 maps -32768 to exactly -1.0 and 16384 to 0.5.
    values.push_back(wave.Samples[n * wave.Format.Channels + side] / 32768.0);
  }
  return values;
}

// Largest magnitude regardless of sign. An empty list gives 0 and would pass for silence; the
// frame counts checked beside it rule that out.
double Peak(const std::vector<double>& values) {
  double peak = 0;
  for (double v : values) peak = std::max(peak, std::abs(v));
  return peak;
}

// Sign changes per second.
double CrossingRate(const std::vector<double>& values, int rate) {
  // A pure tone changes sign twice a period, so 440 Hz gives about 880. Zero counts as positive.
  // The list must not be empty: 0.0 / 0.0 is NaN, which no EXPECT_NEAR accepts.
  int crossings = 0;
  for (size_t i = 1; i < values.size(); ++i) crossings += (values[i - 1] < 0) != (values[i] < 0);
  return crossings * static_cast<double>(rate) / static_cast<double>(values.size());
}

// One recorded file and what its tone must look like after conversion to 22050 Hz stereo.
struct TFixtureCase {
  const char* File;
  // Playing time, which conversion must keep whatever the file's own rate: 0.05 s becomes 0.05 *
  // 22050 = 1102.5 frames.
  double Seconds;
  bool Mono;        // right side equals left; otherwise the right side is silent
  double LeftPeak;  // of the 440 Hz tone, as a fraction of full scale
};

class WaveFixtureTest : public ::testing::TestWithParam<TFixtureCase> {};

// Runs once for each fixture in the list below. The same expectations hold for all sample formats
// and rates, because only the converted result is examined.
TEST_P(WaveFixtureTest, DecodesToTheToneAtTheMixRate) {
  const TFixtureCase& c = GetParam();
  const TWaveData wave = ReadWaveFile(Fixture(c.File), kStereo22050);
  EXPECT_EQ(wave.Format.SampleRate, 22050);
  EXPECT_EQ(wave.Format.Channels, 2);
  // A few frames of slack, since the expected length need not be whole and a rate change may round
  // at the ends.
  EXPECT_NEAR(static_cast<double>(wave.Frames()), c.Seconds * 22050, 3.0);

  const std::vector<double> left = MiddleOfSide(wave, 0);
  EXPECT_NEAR(Peak(left), c.LeftPeak, 0.02 * c.LeftPeak);
  // The tolerance is about one crossing: over 367 values a single crossing counts for 22050 / 367,
  // or 60 a second. The true 14.6 crossings may thus be seen as 14 (841) or 15 (901), but not as
  // 13 (781).
  EXPECT_NEAR(CrossingRate(left, 22050), 880.0, 60.0);
  const std::vector<double> right = MiddleOfSide(wave, 1);
  if (c.Mono) {
    // Exact equality is right here, because a single input channel is copied to both sides.
    EXPECT_EQ(left, right);
  } else {
    // 0.001 of full scale is just under 33 steps of a 16-bit sample, so rounding noise passes but
    // leakage from the left side does not.
    EXPECT_LT(Peak(right), 0.001);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WaveFixtureTest,
    ::testing::Values(TFixtureCase{"u8-mono-11025.wav", 0.05, true, 0.5},
                      TFixtureCase{"s16-stereo-22050.wav", 0.05, false, 0.5},
                      TFixtureCase{"s24-mono-44100.wav", 0.05, true, 0.5},    // extensible
                      TFixtureCase{"s32-stereo-11025.wav", 0.05, false, 0.5},  // extensible
                      TFixtureCase{"f32-mono-8000.wav", 0.05, true, 0.5},
                      TFixtureCase{"f64-mono-16000.wav", 0.04, true, 0.5},
                      // Four channels, extensible: the silent third and fourth
                      // take half of each side.
                      TFixtureCase{"s16-quad-8000.wav", 0.05, false, 0.25}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. "u8-mono-11025.wav" becomes "u8_mono_11025".
      std::string name = info.param.File;
      name = name.substr(0, name.find('.'));
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(WaveFileTest, MonoOutputAveragesTheChannels) {
  const TWaveData wave = ReadWaveFile(Fixture("s16-stereo-22050.wav"), kMono22050);
  EXPECT_EQ(wave.Format.Channels, 1);
  EXPECT_NEAR(static_cast<double>(wave.Frames()), 0.05 * 22050, 3.0);
  // The fixture has the tone at 0.5 on the left and silence on the right, so the average is (0.5 +
  // 0) / 2 = 0.25. Taking the left channel alone would give 0.5, and adding the two would too.
  EXPECT_NEAR(Peak(MiddleOfSide(wave, 0)), 0.25, 0.005);
}

TEST(WaveFileTest, CompressedFixturesAreRefusedByName) {
  struct TCase {
    const char* File;
    const char* Tag;
  };
  for (const TCase& c : {TCase{"ima-adpcm-11025.wav", "0x0011"}, TCase{"ulaw-8000.wav", "0x0007"}}) {
    SCOPED_TRACE(c.File);
    try {
      ReadWaveFile(Fixture(c.File), kStereo22050);
      // ADD_FAILURE records the failure without leaving the test, so the remaining files are still
      // tried.
      ADD_FAILURE() << "no error";
    } catch (const EWaveFileError& error) {
      const std::string message = error.what();
      // The message has to carry both the file's name and its format tag in hexadecimal, four
      // digits wide.
      EXPECT_NE(message.find(c.File), std::string::npos) << message;
      EXPECT_NE(message.find(c.Tag), std::string::npos) << message;
    }
  }
}

TEST(WaveFileTest, MissingFileIsAnError) {
  EXPECT_THROW(ReadWaveFile("/nonexistent/dir/~QXSnd2.wav", kStereo22050), EWaveFileError);
}

// 16-bit mono at the mix rate converts without resampling, so each case
// can give its exact samples.
TBytes Mono16(const std::vector<int16_t>& samples) { return Samples16(samples); }
// Tag 1 is integer PCM; here one channel at 22050 Hz with 16 bits.
TBytes Format16() { return Chunk("fmt ", FormatBody(1, 1, 22050, 16)); }

// "case.wav" is only a label for error messages: the bytes come from memory and no such file is
// opened.
std::vector<int16_t> DecodedMono(const TBytes& bytes) {
  return DecodeWave(bytes, "case.wav", kMono22050).Samples;
}

// Each layout is unusual or slightly wrong but still holds the same three samples, so one expected
// result serves for all of them.
TEST(WaveFileTest, ChunkLayoutsThatStillHoldAWave) {
  const TBytes data = Mono16({100, -200, 300});
  TBytes riffSizeZero = RiffWave({Format16(), Chunk("data", data)});
  // Bytes 4 to 7 hold the RIFF size, straight after the four letters "RIFF".
  riffSizeZero[4] = riffSizeZero[5] = riffSizeZero[6] = riffSizeZero[7] = 0;
  TBytes dataWithStrayByte = data;
  // Seven bytes make three 16-bit frames and one byte left over. Chunk then adds a pad byte, which
  // is outside the declared size.
  dataWithStrayByte.push_back(7);
  struct TCase {
    const char* Name;
    TBytes Bytes;
  };
  const TCase cases[] = {
      {"plain", RiffWave({Format16(), Chunk("data", data)})},
      {"unknown chunks of odd size are skipped with their pad byte",
       RiffWave({Chunk("LIST", {1, 2, 3}), Format16(), Chunk("fact", {9}), Chunk("data", data)})},
      {"data size beyond the end of the file is cut to the file", RiffWave({Format16(), Chunk("data", data, 0xFFFFFFFF)})},
      {"data before the format chunk", RiffWave({Chunk("data", data), Format16()})},
      {"a wrong RIFF size is ignored", riffSizeZero},
      {"a trailing partial frame is dropped", RiffWave({Format16(), Chunk("data", dataWithStrayByte)})},
      {"a longer format chunk", RiffWave({Chunk("fmt ", [] {
                                            // The two extra bytes are an extension size of zero,
                                            // making the 18-byte form of the format chunk.
                                            TBytes body = FormatBody(1, 1, 22050, 16);
                                            body.insert(body.end(), {0, 0});
                                            return body;
                                          }()),
                                          Chunk("data", data)})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DecodedMono(c.Bytes), (std::vector<int16_t>{100, -200, 300}));
  }
}

TEST(WaveFileTest, SampleFormatsScaleToSixteenBits) {
  struct TCase {
    const char* Name;
    TBytes Format;
    TBytes Data;
    std::vector<int16_t> Expected;
  };
  // The data bytes are little-endian. 8-bit samples are centred on 128: 255 gives (255 - 128) *
  // 256 = 32512. In 24 bits, 00 80 00 is 32768, and 32768 / 256 = 128. The last 32-bit value is
  // -65537, just beyond -1 after division by 65536, and must give -1; a plain arithmetic shift
  // would give -2. Floats are multiplied by 32768, so 1 / 65536 becomes 0.5 and ends as 0.
  const TCase cases[] = {
      {"8-bit unsigned", Chunk("fmt ", FormatBody(1, 1, 22050, 8)), {0, 128, 255, 129}, {-32768, 0, 32512, 256}},
      {"24-bit", Chunk("fmt ", FormatBody(1, 1, 22050, 24)),
       {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00},
       {-32768, 32767, 1, 128}},
      {"32-bit", Chunk("fmt ", FormatBody(1, 1, 22050, 32)),
       {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFE, 0xFF},
       {-32768, 1, -1}},
      {"32-bit float, beyond full scale saturated, NaN silent", Chunk("fmt ", FormatBody(3, 1, 22050, 32)),
       test::SamplesFloat({0.5f, -1.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f / 65536}),
       {16384, -32768, 32767, 0, 0}},
      {"16-bit in an extensible chunk", Chunk("fmt ", ExtensibleBody(1, 1, 22050, 16)), Samples16({-5, 5}), {-5, 5}},
      {"32-bit float in an extensible chunk", Chunk("fmt ", ExtensibleBody(3, 1, 22050, 32)),
       test::SamplesFloat({-0.25f}), {-8192}},
      {"64-bit float beyond float's range", Chunk("fmt ", FormatBody(3, 1, 22050, 64)),
       test::SamplesDouble({1e300, -1e300, 0.25}), {32767, -32768, 8192}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DecodedMono(RiffWave({c.Format, Chunk("data", c.Data)})), c.Expected);
  }
}

TEST(WaveFileTest, StereoStaysApartAndMonoFeedsBothSides) {
  // Opposite signs on the two sides would cancel to zero if the channels were mixed anywhere on
  // the way.
  const TBytes stereo = RiffWave({Chunk("fmt ", FormatBody(1, 2, 22050, 16)), Chunk("data", Samples16({1, -1, 2, -2}))});
  EXPECT_EQ(DecodeWave(stereo, "s.wav", kStereo22050).Samples, (std::vector<int16_t>{1, -1, 2, -2}));
  const TBytes mono = RiffWave({Format16(), Chunk("data", Samples16({7, 8}))});
  EXPECT_EQ(DecodeWave(mono, "m.wav", kStereo22050).Samples, (std::vector<int16_t>{7, 7, 8, 8}));
}

TEST(WaveFileTest, ExtraChannelsGoToBothSidesAtHalfWeight) {
  // Left, right, centre, one more: (L + C/2 + X/2) / 2 and (R + C/2 + X/2) / 2.
  const TBytes quad = RiffWave({Chunk("fmt ", FormatBody(1, 4, 22050, 16)),
                                Chunk("data", Samples16({8000, -8000, 4000, 2000}))});
  // Left is (8000 + 2000 + 1000) / 2 = 5500 and right is (-8000 + 2000 + 1000) / 2 = -2500.
  EXPECT_EQ(DecodeWave(quad, "q.wav", kStereo22050).Samples, (std::vector<int16_t>{5500, -2500}));
}

TEST(WaveFileTest, DamagedOrUnsupportedFilesAreRefusedWithTheReason) {
  const TBytes data = Mono16({1, 2});
  TBytes notRiff = RiffWave({Format16(), Chunk("data", data)});
  // Turns the leading "RIFF" into "RIFX"; the rest of the file stays valid.
  notRiff[3] = 'X';
  TBytes notWave = RiffWave({Format16(), Chunk("data", data)});
  // Byte 8 is the "W" of "WAVE", after four letters and a four-byte size.
  notWave[8] = 'A';
  TBytes badSubFormat = ExtensibleBody(1, 1, 22050, 16);
  // Flips one bit at the end of the sub-format identifier. The tag at its start still says PCM, so
  // the refusal must come from comparing the remaining bytes.
  badSubFormat.back() ^= 1;
  TBytes shortExtension = ExtensibleBody(1, 1, 22050, 16);
  // Keeps the 16 plain bytes and the two-byte extension size, which the next line sets from 22 to
  // 0. The tag still promises an extension.
  shortExtension.resize(18);
  shortExtension[16] = 0;
  // Five minutes and a second of 8-bit sound at 1,000 Hz.
  const TBytes tooLong(301000, 128);
  struct TCase {
    const char* Name;
    TBytes Bytes;
    const char* Reason;
  };
  // Reason is a fragment the message must contain, so a file refused for a different cause fails
  // its case. Where a chunk's declared size runs past the end, the reason is the missing "data"
  // chunk, since nothing can be found after such a chunk.
  const TCase cases[] = {
      {"empty", {}, "not a RIFF WAVE file"},
      {"truncated header", {'R', 'I', 'F', 'F', 0, 0}, "not a RIFF WAVE file"},
      {"not RIFF", notRiff, "not a RIFF WAVE file"},
      {"not WAVE", notWave, "not a RIFF WAVE file"},
      {"no format chunk", RiffWave({Chunk("data", data)}), "no \"fmt \" chunk"},
      {"format chunk too short", RiffWave({Chunk("fmt ", TBytes(14, 1)), Chunk("data", data)}), "fewer than 16"},
      {"MS ADPCM", RiffWave({Chunk("fmt ", FormatBody(2, 1, 22050, 4)), Chunk("data", data)}), "0x0002"},
      {"MPEG layer 3", RiffWave({Chunk("fmt ", FormatBody(0x55, 1, 22050, 0)), Chunk("data", data)}), "0x0055"},
      {"zero channels", RiffWave({Chunk("fmt ", FormatBody(1, 0, 22050, 16)), Chunk("data", data)}), "0 channels"},
      {"too many channels", RiffWave({Chunk("fmt ", FormatBody(1, 33, 22050, 16)), Chunk("data", data)}),
       "33 channels"},
      {"zero rate", RiffWave({Chunk("fmt ", FormatBody(1, 1, 0, 16)), Chunk("data", data)}), "sample rate 0 Hz"},
      {"absurd rate", RiffWave({Chunk("fmt ", FormatBody(1, 1, 4000000000u, 16)), Chunk("data", data)}),
       "sample rate 4000000000 Hz"},
      {"12-bit PCM", RiffWave({Chunk("fmt ", FormatBody(1, 1, 22050, 12)), Chunk("data", data)}), "12-bit PCM"},
      {"0-bit PCM", RiffWave({Chunk("fmt ", FormatBody(1, 1, 22050, 0)), Chunk("data", data)}), "0-bit PCM"},
      {"16-bit float", RiffWave({Chunk("fmt ", FormatBody(3, 1, 22050, 16)), Chunk("data", data)}),
       "16-bit floating-point"},
      {"extensible without its extension", RiffWave({Chunk("fmt ", shortExtension), Chunk("data", data)}),
       "extensible"},
      {"extensible with a foreign sub-format", RiffWave({Chunk("fmt ", badSubFormat), Chunk("data", data)}),
       "sub-format"},
      {"extensible around ADPCM", RiffWave({Chunk("fmt ", ExtensibleBody(2, 1, 22050, 16)), Chunk("data", data)}),
       "0x0002"},
      {"no data chunk", RiffWave({Format16(), Chunk("LIST", {1, 2})}), "no \"data\" chunk"},
      {"format chunk runs past the end", RiffWave({Chunk("fmt ", FormatBody(1, 1, 22050, 16), 1000)}),
       "no \"data\" chunk"},
      {"a chunk size beyond the file hides the data", RiffWave({Format16(), Chunk("LIST", {1, 2}, 0x7FFFFFF0),
                                                                Chunk("data", data)}),
       "no \"data\" chunk"},
      {"data shorter than one frame", RiffWave({Format16(), Chunk("data", {1})}), "no complete sample frame"},
      {"empty data", RiffWave({Format16(), Chunk("data", {})}), "no complete sample frame"},
      {"longer than five minutes", RiffWave({Chunk("fmt ", FormatBody(1, 1, 1000, 8)), Chunk("data", tooLong)}),
       "lasts 301 s"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      DecodeWave(c.Bytes, "broken.wav", kStereo22050);
      ADD_FAILURE() << "no error";
    } catch (const EWaveFileError& error) {
      const std::string message = error.what();
      // rfind with start position 0 can match only at the very beginning, so this checks that the
      // message starts with the name given to DecodeWave.
      EXPECT_EQ(message.rfind("broken.wav: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
    }
  }
}

TEST(WaveFileTest, FileAboveTheSizeLimitIsRefusedBeforeItIsRead) {
  test::TTempDir dir;
  const std::string path = dir.File("huge.wav");
  { std::ofstream(path, std::ios::binary) << "RIFF"; }
  // One byte over the limit. The file must already be closed here, which the braces around the
  // stream ensure.
  std::filesystem::resize_file(path, kMaxWaveFileBytes + 1);  // sparse: takes no room
  try {
    ReadWaveFile(path, kStereo22050);
    FAIL() << "no error";
  } catch (const EWaveFileError& error) {
    // The wording tells the two refusals apart: had the contents been read, the zeros after "RIFF"
    // would have led to "not a RIFF WAVE file" instead.
    EXPECT_NE(std::string(error.what()).find("at most"), std::string::npos) << error.what();
  }
}

TEST(WaveFileTest, OutputFormatsTheReaderCannotMakeAreErrors) {
  // The input is a valid one-frame file, so only the requested output can cause the errors: three
  // channels, then a rate of zero.
  const TBytes wave = RiffWave({Format16(), Chunk("data", Mono16({1}))});
  EXPECT_THROW(DecodeWave(wave, "w.wav", TAudioFormat{22050, 3}), EWaveFileError);
  EXPECT_THROW(DecodeWave(wave, "w.wav", TAudioFormat{0, 2}), EWaveFileError);
}

}  // namespace
}  // namespace qx
