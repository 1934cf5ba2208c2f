#include "sound/uWaveFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "common/uLittleEndian.h"
#include "sound/uResampler.h"

namespace qx {

namespace {

enum class TSampleEncoding { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };

struct TSourceFormat {
  TSampleEncoding Encoding = TSampleEncoding::Signed16;
  int32_t Channels = 0;
  int32_t SampleRate = 0;
  size_t SampleBytes = 0;
  size_t FrameBytes() const { return SampleBytes * static_cast<size_t>(Channels); }
};

// Where the wave's bytes lie in its file (or its buffer).
struct TSourceWave {
  TSourceFormat Format;
  uint64_t DataOffset = 0;
  size_t Frames = 0;
};

// The bytes of a wave: a buffer in memory, or a file read block by block,
// so that a long sound never has its whole file in memory beside its
// decoded samples.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual uint64_t Size() const = 0;
  // The count bytes from offset, which lie within Size(); valid until the
  // next Read. Raises EWaveFileError when the file cannot be read.
  virtual const uint8_t* Read(uint64_t offset, size_t count) = 0;
};

class TMemorySource : public TByteSource {
 public:
  explicit TMemorySource(std::span<const uint8_t> bytes) : Bytes_(bytes) {}
  uint64_t Size() const override { return Bytes_.size(); }
  const uint8_t* Read(uint64_t offset, size_t) override { return Bytes_.data() + offset; }

 private:
  std::span<const uint8_t> Bytes_;
};

constexpr uint16_t kFormatPcm = 0x0001;
constexpr uint16_t kFormatFloat = 0x0003;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE are the plain format tag
// in their first two bytes followed by these fourteen.
constexpr std::array<uint8_t, 14> kSubFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Output frames are converted in blocks, so that a long sound at a high
// rate never needs more than a block of its file and of floating-point
// working memory.
constexpr size_t kBlockFrames = 4096;
constexpr size_t kBlockSourceFrames = 32768;
constexpr size_t kBlockSourceBytes = 1 << 20;


std::string Hex16(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

[[noreturn]] void Fail(const std::string& name, const std::string& what) { throw EWaveFileError(name + ": " + what); }

struct TChunk {
  bool Found = false;
  uint64_t Offset = 0;  // of the chunk's body
  uint64_t Size = 0;
};

// Walks the chunks after the RIFF header and finds the first "fmt " and
// the first "data". The data chunk is cut to the bytes the source holds;
// any other chunk that runs past the end ends the walk.
void FindChunks(TByteSource& source, TChunk& format, TChunk& data) {
  const uint64_t total = source.Size();
  uint64_t offset = 12;
  while (total - offset >= 8 && (!format.Found || !data.Found)) {
    std::array<uint8_t, 8> header;
    std::memcpy(header.data(), source.Read(offset, header.size()), header.size());
    const uint64_t declared = ReadLittleEndian32(header.data() + 4);
    const uint64_t left = total - offset - 8;
    const bool isData = std::memcmp(header.data(), "data", 4) == 0;
    const bool isFormat = std::memcmp(header.data(), "fmt ", 4) == 0;
    if (declared > left && !isData) {
      if (isFormat && !format.Found) format = {true, offset + 8, left};
      return;
    }
    const uint64_t size = std::min(declared, left);
    if (isData && !data.Found) data = {true, offset + 8, size};
    if (isFormat && !format.Found) format = {true, offset + 8, size};
    const uint64_t next = offset + 8 + declared + (declared & 1);
    if (next > total) return;
    offset = next;
  }
}

TSampleEncoding EncodingOf(uint16_t tag, uint16_t bits, const std::string& name) {
  if (tag == kFormatPcm) {
    switch (bits) {
      case 8: return TSampleEncoding::Unsigned8;
      case 16: return TSampleEncoding::Signed16;
      case 24: return TSampleEncoding::Signed24;
      case 32: return TSampleEncoding::Signed32;
      default: Fail(name, std::to_string(bits) + "-bit PCM samples are not supported (8, 16, 24 or 32 bits are)");
    }
  }
  if (tag == kFormatFloat) {
    if (bits == 32) return TSampleEncoding::Float32;
    if (bits == 64) return TSampleEncoding::Float64;
    Fail(name, std::to_string(bits) + "-bit floating-point samples are not supported (32 or 64 bits are)");
  }
  Fail(name, "sample format " + Hex16(tag) + " is compressed or unknown; only PCM and IEEE float are supported");
}

// The longest "fmt " chunk that says anything to us: the extensible one.
constexpr size_t kFormatBytesRead = 40;

TSourceFormat ParseFormat(TByteSource& source, const TChunk& chunk, const std::string& name) {
  if (!chunk.Found) Fail(name, "no \"fmt \" chunk before the end of the file");
  if (chunk.Size < 16) Fail(name, "the \"fmt \" chunk holds " + std::to_string(chunk.Size) + " bytes, fewer than 16");
  std::array<uint8_t, kFormatBytesRead> body{};
  const size_t bodySize = static_cast<size_t>(std::min<uint64_t>(chunk.Size, kFormatBytesRead));
  std::memcpy(body.data(), source.Read(chunk.Offset, bodySize), bodySize);
  const uint8_t* p = body.data();
  uint16_t tag = ReadLittleEndian16(p);
  const uint16_t channels = ReadLittleEndian16(p + 2);
  const uint32_t rate = ReadLittleEndian32(p + 4);
  const uint16_t bits = ReadLittleEndian16(p + 14);
  if (tag == kFormatExtensible) {
    if (chunk.Size < 40 || ReadLittleEndian16(p + 16) < 22) Fail(name, "the extensible \"fmt \" chunk is too short");
    if (std::memcmp(p + 26, kSubFormatTail.data(), kSubFormatTail.size()) != 0) {
      Fail(name, "the extensible sub-format is not a standard wave format");
    }
    tag = ReadLittleEndian16(p + 24);
  }
  if (channels == 0) Fail(name, "the file has 0 channels");
  if (channels > kMaxWaveChannels) {
    Fail(name, std::to_string(channels) + " channels (at most " + std::to_string(kMaxWaveChannels) + ")");
  }
  if (rate < static_cast<uint32_t>(kMinWaveRate) || rate > static_cast<uint32_t>(kMaxWaveRate)) {
    Fail(name, "sample rate " + std::to_string(rate) + " Hz is outside " + std::to_string(kMinWaveRate) + " to " +
                   std::to_string(kMaxWaveRate) + " Hz");
  }
  TSourceFormat format;
  format.Encoding = EncodingOf(tag, bits, name);
  format.Channels = channels;
  format.SampleRate = static_cast<int32_t>(rate);
  format.SampleBytes = bits / 8u;
  return format;
}

TSourceWave ParseWave(TByteSource& source, const std::string& name) {
  if (source.Size() < 12) Fail(name, "not a RIFF WAVE file");
  const uint8_t* head = source.Read(0, 12);
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) Fail(name, "not a RIFF WAVE file");
  TChunk formatChunk, dataChunk;
  FindChunks(source, formatChunk, dataChunk);
  TSourceWave wave;
  wave.Format = ParseFormat(source, formatChunk, name);
  if (!dataChunk.Found) Fail(name, "no \"data\" chunk");
  wave.DataOffset = dataChunk.Offset;
  wave.Frames = static_cast<size_t>(dataChunk.Size / wave.Format.FrameBytes());
  if (wave.Frames == 0) Fail(name, "the \"data\" chunk holds no complete sample frame");
  if (wave.Frames > kMaxWaveSeconds * static_cast<uint64_t>(wave.Format.SampleRate)) {
    Fail(name, "the sound lasts " + std::to_string(wave.Frames / wave.Format.SampleRate) + " s (at most " +
                   std::to_string(kMaxWaveSeconds) + " s are played)");
  }
  return wave;
}

// One source sample as a value in [-1, 1).
template <TSampleEncoding Encoding>
float SampleAt(const uint8_t* p) {
  if constexpr (Encoding == TSampleEncoding::Unsigned8) {
    return static_cast<float>(static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
  } else if constexpr (Encoding == TSampleEncoding::Signed16) {
    return static_cast<float>(static_cast<int16_t>(ReadLittleEndian16(p))) * (1.0f / 32768.0f);
  } else if constexpr (Encoding == TSampleEncoding::Signed24) {
    return static_cast<float>(ReadLittleEndianInt24(p)) * (1.0f / 8388608.0f);
  } else if constexpr (Encoding == TSampleEncoding::Signed32) {
    return static_cast<float>(static_cast<double>(static_cast<int32_t>(ReadLittleEndian32(p))) * (1.0 / 2147483648.0));
  } else if constexpr (Encoding == TSampleEncoding::Float32) {
    float value;
    const uint32_t bitsValue = ReadLittleEndian32(p);
    std::memcpy(&value, &bitsValue, sizeof value);
    return value;
  } else {
    const uint64_t bitsValue = static_cast<uint64_t>(ReadLittleEndian32(p)) | static_cast<uint64_t>(ReadLittleEndian32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bitsValue, sizeof value);
    // Narrowed within float's range (beyond it the conversion is undefined);
    // anything past full scale saturates later anyway. NaN stays NaN.
    return static_cast<float>(value > 2.0 ? 2.0 : value < -2.0 ? -2.0 : value);
  }
}

// How the source channels mix down to the one or two working channels.
// A mono output takes the average of all; a stereo output takes the first
// two as left and right (as every channel layout of WAVE files does) and
// adds each further channel to both sides at half weight, scaled so that
// the sum cannot exceed full scale.
struct TDownmix {
  int Working = 1;
  std::array<std::array<float, kMaxWaveChannels>, 2> Weights{};
};

TDownmix MakeDownmix(int sourceChannels, int outputChannels) {
  TDownmix mix;
  if (sourceChannels == 1 || outputChannels == 1) {
    for (int c = 0; c < sourceChannels; ++c) mix.Weights[0][c] = 1.0f / static_cast<float>(sourceChannels);
    return mix;
  }
  mix.Working = 2;
  const float scale = 1.0f / (1.0f + 0.5f * static_cast<float>(sourceChannels - 2));
  for (int side = 0; side < 2; ++side) {
    mix.Weights[side][side] = scale;
    for (int c = 2; c < sourceChannels; ++c) mix.Weights[side][c] = 0.5f * scale;
  }
  return mix;
}

// Decodes source frames [begin, end) into the working channels; frames
// outside the source are silence. bytes holds the source frames from
// firstFrame on, as far as [begin, end) reaches into the source.
template <TSampleEncoding Encoding>
void DecodeFrames(const TSourceWave& wave, const uint8_t* bytes, int64_t firstFrame, const TDownmix& mix,
                  int64_t begin, int64_t end, std::array<std::vector<float>, 2>& working) {
  const size_t frameBytes = wave.Format.FrameBytes();
  const size_t sampleBytes = wave.Format.SampleBytes;
  const int channels = wave.Format.Channels;
  for (int64_t frame = begin; frame < end; ++frame) {
    const size_t at = static_cast<size_t>(frame - begin);
    if (frame < 0 || static_cast<uint64_t>(frame) >= wave.Frames) {
      for (int w = 0; w < mix.Working; ++w) working[w][at] = 0.0f;
      continue;
    }
    const uint8_t* p = bytes + static_cast<size_t>(frame - firstFrame) * frameBytes;
    if (channels <= 2 && mix.Working == channels) {
      for (int w = 0; w < channels; ++w) working[w][at] = SampleAt<Encoding>(p + w * sampleBytes);
      continue;
    }
    for (int w = 0; w < mix.Working; ++w) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += SampleAt<Encoding>(p + c * sampleBytes) * mix.Weights[w][c];
      working[w][at] = sum;
    }
  }
}

// Reads the source frames [begin, end) covers and decodes them.
void DecodeBlock(TByteSource& source, const TSourceWave& wave, const TDownmix& mix, int64_t begin, int64_t end,
                 std::array<std::vector<float>, 2>& working) {
  const int64_t first = std::clamp<int64_t>(begin, 0, static_cast<int64_t>(wave.Frames));
  const int64_t last = std::clamp<int64_t>(end, first, static_cast<int64_t>(wave.Frames));
  const size_t frameBytes = wave.Format.FrameBytes();
  const uint8_t* bytes =
      last > first ? source.Read(wave.DataOffset + static_cast<uint64_t>(first) * frameBytes,
                                 static_cast<size_t>(last - first) * frameBytes)
                   : nullptr;
  switch (wave.Format.Encoding) {
    case TSampleEncoding::Unsigned8:
      return DecodeFrames<TSampleEncoding::Unsigned8>(wave, bytes, first, mix, begin, end, working);
    case TSampleEncoding::Signed16:
      return DecodeFrames<TSampleEncoding::Signed16>(wave, bytes, first, mix, begin, end, working);
    case TSampleEncoding::Signed24:
      return DecodeFrames<TSampleEncoding::Signed24>(wave, bytes, first, mix, begin, end, working);
    case TSampleEncoding::Signed32:
      return DecodeFrames<TSampleEncoding::Signed32>(wave, bytes, first, mix, begin, end, working);
    case TSampleEncoding::Float32:
      return DecodeFrames<TSampleEncoding::Float32>(wave, bytes, first, mix, begin, end, working);
    case TSampleEncoding::Float64:
      return DecodeFrames<TSampleEncoding::Float64>(wave, bytes, first, mix, begin, end, working);
  }
}

// A value in [-1, 1) as a 16-bit sample, rounded to nearest, saturated;
// NaN (from a damaged float file) is silence.
int16_t ToSample16(float value) {
  if (std::isnan(value)) return 0;
  const float scaled = value * 32768.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  return static_cast<int16_t>(std::lrint(scaled));
}

void CheckOutputFormat(const TAudioFormat& format, const std::string& name) {
  if (format.Channels != 1 && format.Channels != 2) {
    Fail(name, "cannot convert to " + std::to_string(format.Channels) + " output channels");
  }
  if (format.SampleRate < kMinWaveRate || format.SampleRate > kMaxWaveRate) {
    Fail(name, "cannot convert to an output rate of " + std::to_string(format.SampleRate) + " Hz");
  }
}

}  // namespace

namespace {

// How many output frames one block converts: at most kBlockFrames, fewer
// when their source would take more than kBlockSourceFrames or
// kBlockSourceBytes, so that a block of a high rate, or of 32 channels of
// 64-bit samples, stays small too.
size_t BlockFrames(const TSourceWave& wave, const TAudioFormat& format) {
  const double sourcePerOutput = static_cast<double>(wave.Format.SampleRate) / format.SampleRate;
  const double bytesPerOutput = sourcePerOutput * static_cast<double>(wave.Format.FrameBytes());
  const double fitting = std::min(static_cast<double>(kBlockSourceFrames) / sourcePerOutput,
                                  static_cast<double>(kBlockSourceBytes) / std::max(bytesPerOutput, 1.0));
  return static_cast<size_t>(std::clamp(fitting, 64.0, static_cast<double>(kBlockFrames)));
}

TWaveData Decode(TByteSource& source, const std::string& name, const TAudioFormat& format, const TStopFlag* stop) {
  CheckOutputFormat(format, name);
  const TSourceWave wave = ParseWave(source, name);
  const TResampler resampler(wave.Format.SampleRate, format.SampleRate);
  const TDownmix mix = MakeDownmix(wave.Format.Channels, format.Channels);
  const uint64_t outputFrames = resampler.OutputFrames(wave.Frames);
  const size_t outputChannels = static_cast<size_t>(format.Channels);
  const size_t blockFrames = BlockFrames(wave, format);

  TWaveData result;
  result.Format = format;
  result.Samples.resize(static_cast<size_t>(outputFrames) * outputChannels);
  std::array<std::vector<float>, 2> working;
  std::vector<float> converted(blockFrames);
  for (uint64_t first = 0; first < outputFrames; first += blockFrames) {
    if (stop && stop->Requested()) Fail(name, "reading was stopped");
    const size_t count = static_cast<size_t>(std::min<uint64_t>(blockFrames, outputFrames - first));
    const int64_t begin = resampler.InputBegin(first);
    const int64_t end = resampler.InputEnd(first + count);
    for (int w = 0; w < mix.Working; ++w) working[w].resize(static_cast<size_t>(end - begin));
    DecodeBlock(source, wave, mix, begin, end, working);
    for (int w = 0; w < mix.Working; ++w) {
      resampler.Run(working[w].data(), begin, first, count, converted.data());
      int16_t* out = result.Samples.data() + static_cast<size_t>(first) * outputChannels;
      // A mono working channel feeds every output channel.
      for (size_t side = static_cast<size_t>(w); side < outputChannels; side += static_cast<size_t>(mix.Working)) {
        for (size_t n = 0; n < count; ++n) out[n * outputChannels + side] = ToSample16(converted[n]);
      }
    }
  }
  return result;
}

// A wave file read where the decoder asks, one block at a time.
class TFileSource : public TByteSource {
 public:
  explicit TFileSource(const std::string& fileName) : Name_(fileName), File_(fileName, std::ios::binary) {
    if (!File_) Fail(fileName, "cannot open the file");
    File_.seekg(0, std::ios::end);
    const std::streamoff size = File_.tellg();
    if (size < 0) Fail(fileName, "cannot tell the file's size");
    Size_ = static_cast<uint64_t>(size);
  }
  uint64_t Size() const override { return Size_; }
  const uint8_t* Read(uint64_t offset, size_t count) override {
    if (Buffer_.size() < count) Buffer_.resize(count);
    File_.clear();
    File_.seekg(static_cast<std::streamoff>(offset));
    File_.read(reinterpret_cast<char*>(Buffer_.data()), static_cast<std::streamsize>(count));
    if (File_.gcount() != static_cast<std::streamsize>(count)) Fail(Name_, "cannot read the file");
    return Buffer_.data();
  }

 private:
  std::string Name_;
  std::ifstream File_;
  uint64_t Size_ = 0;
  std::vector<uint8_t> Buffer_;
};

}  // namespace

TWaveData DecodeWave(std::span<const uint8_t> bytes, const std::string& name, const TAudioFormat& format) {
  TMemorySource source(bytes);
  return Decode(source, name, format, nullptr);
}

TWaveData ReadWaveFile(const std::string& fileName, const TAudioFormat& format, const TStopFlag* stop) {
  TFileSource source(fileName);
  if (source.Size() > kMaxWaveFileBytes) {
    Fail(fileName, "the file holds " + std::to_string(source.Size()) + " bytes (at most " +
                       std::to_string(kMaxWaveFileBytes) + " are read)");
  }
  return Decode(source, fileName, format, stop);
}

}  // namespace qx
