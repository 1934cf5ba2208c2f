#pragma once
// The project file reader: TMyStream reads a binary file with checked
// operations, TFileLoader reads a whole project file field by field and
// then hands each item to the scene project.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/uErrors.h"
#include "common/uSceneBitmap.h"
#include "scene/uSceneRecords.h"
#include "scene/uJpegImage.h"

namespace qx {

// A growable block of bytes that the pictures are read into.
class TMemoryStream {
 public:
  // Raises EQxError "Out of memory while expanding memory stream" when the
  // bytes cannot be had; the stream is then empty.
  void SetSize(size_t size);
  size_t Size() const { return Bytes_.size(); }
  uint8_t* Data() { return Bytes_.data(); }
  size_t Position() const { return Position_; }
  void SetPosition(size_t position) { Position_ = position; }
  // Hands the bytes over and leaves the stream empty.
  std::vector<uint8_t> TakeBytes();
  void Clear();

 private:
  std::vector<uint8_t> Bytes_;
  size_t Position_ = 0;
};

// A read that asked for more bytes than the file holds.
class EReadBeyondEnd : public EQxError {
 public:
  EReadBeyondEnd() : EQxError("Read beyond end of file") {}
};

// One file opened byte-wise. Every operation checks its file operation and
// raises EQxError with the failure's text; a read past the end raises
// "Read beyond end of file".
class TMyStream {
 public:
  static constexpr uint16_t kCreate = 0;        // create the file, or empty it
  static constexpr uint16_t kOpenExisting = 1;  // open an existing file for reading

  // Any other mode opens nothing; reads then raise "File not open".
  TMyStream(const std::string& fileName, uint16_t mode);
  virtual ~TMyStream();
  TMyStream(const TMyStream&) = delete;
  TMyStream& operator=(const TMyStream&) = delete;

  bool IsOpen() const { return File_ != nullptr; }
  int64_t Size() const { return Size_; }
  int64_t Position() const { return Position_; }
  int64_t Remaining() const { return Size_ - Position_; }

  // Raises "Read beyond end of file" unless count bytes are left; reads nothing.
  void CheckAvailable(int64_t count) const;

  // Reads count bytes. When the file holds fewer, the bytes present are in
  // the buffer before "Read beyond end of file" is raised.
  void ReadBlock(void* buffer, int32_t count);
  int32_t ReadInteger();  // 4 bytes, little-endian
  std::string ReadText(int32_t count);  // count is 0 to 8
  // Sizes the stream to count bytes, reads them into it and moves its position
  // to 0. A count beyond the end of the file fails before any memory is taken.
  void ReadToStream(TMemoryStream& stream, int32_t count);

 protected:
  // The file operation under every read: reads up to count bytes and
  // returns how many it got; a failed read (not the end of the file) also
  // sets error to the system's error number.
  virtual size_t ReadFromFile(void* buffer, size_t count, int& error);

 private:
  void RequireOpen() const;

  std::FILE* File_ = nullptr;
  int64_t Size_ = 0;
  int64_t Position_ = 0;
};

// Reads a project file into its fields; the scene project then takes them
// with the Get operations, which draw the pictures and decode the mask.
class TFileLoader {
 public:
  static constexpr size_t kWeatherBytes = sizeof(TWeatherParam);
  static constexpr size_t kSoundBytes = sizeof(TSoundSlot) * kSoundSlotCount;

  // Raises EQxError with the failure's text; fields read before it stay read.
  void ReadProject(const std::string& fileName);
  // The same on a file already open.
  void ReadProject(TMyStream& file);

  void GetMask(TBitmap& bitmap) const;
  // Size the bitmap to the picture and decode it there; bad data raises
  // "JPEG error #<n> in the picture: <text>" (or "in the thumbnail").
  void GetPicture(TBitmap& bitmap) const;
  void GetThumbnail(TBitmap& bitmap) const;
  void GetWaveParams(const std::array<TWaveParam*, kWaveRegionCount>& targets) const;
  void GetWeatherParam(TWeatherParam& target) const;
  void GetSounds(std::array<TSoundSlot, kSoundSlotCount>& targets) const;

  const std::string& Title() const { return Title_; }
  const std::string& Description() const { return Description_; }
  const std::string& SoundFile() const { return SoundFile_; }
  const TDynIntArray& MaskData() const { return MaskData_; }
  const TJpegImage& Picture() const { return Picture_; }
  const TJpegImage& Thumbnail() const { return Thumbnail_; }

 private:
  void ReadSignature(TMyStream& file);
  void ReadWaveRecords(TMyStream& file);
  void ReadMaskData(TMyStream& file);
  void ReadPicture(TMyStream& file, TMemoryStream& stream, TJpegImage& image, const char* what);
  void CheckMaskFitsPicture() const;
  void ReadSoundSlots(TMyStream& file);

  TDynIntArray MaskData_;
  TJpegImage Picture_{"picture"};
  TJpegImage Thumbnail_{"thumbnail"};
  std::array<uint8_t, kWeatherBytes> WeatherData_{};
  std::array<TWaveParam, kWaveRegionCount> WaveParams_{};
  std::array<uint8_t, kSoundBytes> SoundData_{};
  std::string Title_;
  std::string Description_;
  std::string SoundFile_;
};

}  // namespace qx
