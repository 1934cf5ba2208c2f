#include "scene/uProjectFileReader.h"

#include <cerrno>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "common/uErrors.h"
#include "common/uLittleEndian.h"
#include "scene/uRegionMask.h"

namespace qx {

namespace {

// The texts of failed file operations, in the words the user knows from the
// system's own dialogs.
std::string FileErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return "File access denied";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case ENAMETOOLONG:
      return "File name too long";
    case ENOSPC:
      return "Disk full";
    case EIO:
      return "Disk read error";
    default:
      return "File I/O error: " + std::generic_category().message(error);
  }
}

[[noreturn]] void RaiseFileError(int error) { throw EQxError(FileErrorText(error)); }

bool IsDirectory(const std::string& fileName) {
  std::error_code ignored;
  return std::filesystem::is_directory(fileName, ignored);
}

}  // namespace

// ---------------------------------------------------------------- TMemoryStream

void TMemoryStream::SetSize(size_t size) {
  try {
    Bytes_.resize(size);
  } catch (const std::bad_alloc&) {
    Clear();
    throw EQxError("Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    Clear();
    throw EQxError("Out of memory while expanding memory stream");
  }
  if (Position_ > size) Position_ = size;
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  std::vector<uint8_t> bytes = std::move(Bytes_);
  Clear();
  return bytes;
}

void TMemoryStream::Clear() {
  Bytes_ = {};
  Position_ = 0;
}

// -------------------------------------------------------------------- TMyStream

TMyStream::TMyStream(const std::string& fileName, uint16_t mode) {
  const char* openMode = mode == kOpenExisting ? "rb" : mode == kCreate ? "w+b" : nullptr;
  if (!openMode) return;
  // Opening a directory for reading succeeds on some systems; it is no file.
  if (IsDirectory(fileName)) RaiseFileError(EACCES);
  errno = 0;
  File_ = std::fopen(fileName.c_str(), openMode);
  if (!File_) RaiseFileError(errno != 0 ? errno : ENOENT);
  long size = -1;
  if (std::fseek(File_, 0, SEEK_END) == 0) size = std::ftell(File_);
  if (size < 0 || std::fseek(File_, 0, SEEK_SET) != 0) {
    const int error = errno;
    std::fclose(File_);
    File_ = nullptr;
    RaiseFileError(error);
  }
  Size_ = size;
}

TMyStream::~TMyStream() {
  if (File_) std::fclose(File_);
}

void TMyStream::RequireOpen() const {
  if (!File_) throw EQxError("File not open");
}

void TMyStream::CheckAvailable(int64_t count) const {
  RequireOpen();
  if (count > Remaining()) throw EReadBeyondEnd();
}

size_t TMyStream::ReadFromFile(void* buffer, size_t count, int& error) {
  errno = 0;
  const size_t got = std::fread(buffer, 1, count, File_);
  if (got < count && std::ferror(File_)) error = errno != 0 ? errno : EIO;
  return got;
}

void TMyStream::ReadBlock(void* buffer, int32_t count) {
  RequireOpen();
  if (count < 0) throw ERangeError("Cannot read a negative number of bytes (" + std::to_string(count) + ")");
  if (count == 0) return;
  int error = 0;
  const size_t got = ReadFromFile(buffer, static_cast<size_t>(count), error);
  Position_ += static_cast<int64_t>(got);
  if (error != 0) RaiseFileError(error);
  if (got < static_cast<size_t>(count)) throw EReadBeyondEnd();
}

int32_t TMyStream::ReadInteger() {
  uint8_t bytes[4];
  ReadBlock(bytes, sizeof bytes);
  return ReadLittleEndianInt32(bytes);
}

std::string TMyStream::ReadText(int32_t count) {
  constexpr int32_t kMaxTextBytes = 8;
  if (count < 0 || count > kMaxTextBytes) {
    throw ERangeError("A signature text has 0 to 8 characters, not " + std::to_string(count));
  }
  char text[kMaxTextBytes];
  ReadBlock(text, count);
  return std::string(text, static_cast<size_t>(count));
}

void TMyStream::ReadToStream(TMemoryStream& stream, int32_t count) {
  if (count < 0) throw ERangeError("Cannot read a negative number of bytes (" + std::to_string(count) + ")");
  CheckAvailable(count);
  stream.SetSize(static_cast<size_t>(count));
  ReadBlock(stream.Data(), count);
  stream.SetPosition(0);
}

// ------------------------------------------------------------------ TFileLoader

namespace {

// A text stored as its length and its characters. A length of 0 or less
// gives an empty text and reads nothing.
std::string ReadLengthAndText(TMyStream& file) {
  const int32_t length = file.ReadInteger();
  if (length <= 0) return {};
  file.CheckAvailable(length);
  std::string text;
  try {
    text.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    throw EQxError("Out of memory");
  }
  file.ReadBlock(text.data(), length);
  return text;
}

int32_t ReadCount(TMyStream& file, const std::string& what) {
  const int32_t count = file.ReadInteger();
  if (count < 0) throw EQxError("The project file gives a negative " + what + " (" + std::to_string(count) + ")");
  return count;
}

std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace

void TFileLoader::ReadProject(const std::string& fileName) {
  TMyStream file(fileName, TMyStream::kOpenExisting);
  ReadProject(file);
}

void TFileLoader::ReadProject(TMyStream& file) {
  TMemoryStream pictureStream;
  ReadSignature(file);
  Title_ = ReadLengthAndText(file);
  Description_ = ReadLengthAndText(file);
  ReadPicture(file, pictureStream, Thumbnail_, "thumbnail");
  ReadWaveRecords(file);
  ReadMaskData(file);
  ReadPicture(file, pictureStream, Picture_, "picture");
  CheckMaskFitsPicture();
  SoundFile_ = ReadLengthAndText(file);
  file.ReadBlock(WeatherData_.data(), static_cast<int32_t>(WeatherData_.size()));
  ReadSoundSlots(file);
}

void TFileLoader::ReadSignature(TMyStream& file) {
  const std::string signature = file.ReadText(static_cast<int32_t>(ProjectSignature.size()));
  if (signature != ProjectSignature) throw EQxError("Incorrect Project File!");
}

void TFileLoader::ReadWaveRecords(TMyStream& file) {
  const int32_t count = ReadCount(file, "wave record count");
  if (count > kWaveRegionCount) {
    throw EQxError("The file holds " + std::to_string(count) + " wave records; at most " +
                   std::to_string(kWaveRegionCount) + " are allowed");
  }
  for (int32_t k = 0; k < count; ++k) {
    uint8_t record[sizeof(TWaveParam)];
    file.ReadBlock(record, sizeof record);
    WaveParams_[static_cast<size_t>(k)] = RecordFromBytes<TWaveParam>(record);
  }
}

void TFileLoader::ReadMaskData(TMyStream& file) {
  const int32_t count = ReadCount(file, "mask integer count");
  if (count < 2) {
    throw EQxError("The mask data holds " + std::to_string(count) +
                   " integers; it needs at least its width and height");
  }
  const int64_t byteCount = int64_t{count} * int64_t{sizeof(int32_t)};
  file.CheckAvailable(byteCount);
  if (byteCount > std::numeric_limits<int32_t>::max()) {
    throw EQxError("The mask data of " + std::to_string(count) + " integers is too large");
  }
  try {
    MaskData_.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    throw EQxError("Out of memory");
  }
  file.ReadBlock(MaskData_.data(), static_cast<int32_t>(byteCount));
}

void TFileLoader::ReadPicture(TMyStream& file, TMemoryStream& stream, TJpegImage& image, const char* what) {
  const int32_t size = ReadCount(file, std::string(what) + " size");
  file.ReadToStream(stream, size);
  // Refuses a size beyond the bitmap limits here, before the mask or any
  // picture is decoded at that size.
  image.LoadFromBytes(stream.TakeBytes());
}

// The wave generator reads the mask at picture coordinates.
void TFileLoader::CheckMaskFitsPicture() const {
  const int32_t width = MaskData_[0];
  const int32_t height = MaskData_[1];
  if (width != Picture_.Width() || height != Picture_.Height()) {
    throw EQxError("The mask of " + SizeText(width, height) + " does not fit the picture of " +
                   SizeText(Picture_.Width(), Picture_.Height()));
  }
}

// Older files end after the weather record. A file cut inside the slots keeps
// what it holds: whole records, the bytes of a cut one, zeros after them.
// Only the end of the file is taken that way: a failed read is an error.
void TFileLoader::ReadSoundSlots(TMyStream& file) {
  if (file.Remaining() <= 0) return;
  try {
    for (size_t k = 0; k < kSoundSlotCount; ++k) {
      file.ReadBlock(SoundData_.data() + k * sizeof(TSoundSlot), sizeof(TSoundSlot));
    }
  } catch (const EReadBeyondEnd&) {
  }
}

void TFileLoader::GetMask(TBitmap& bitmap) const { DecodeMask(MaskData_, bitmap); }

void TFileLoader::GetPicture(TBitmap& bitmap) const { Picture_.DrawInto(bitmap); }

void TFileLoader::GetThumbnail(TBitmap& bitmap) const { Thumbnail_.DrawInto(bitmap); }

void TFileLoader::GetWaveParams(const std::array<TWaveParam*, kWaveRegionCount>& targets) const {
  for (size_t k = 0; k < kWaveRegionCount; ++k) *targets[k] = WaveParams_[k];
}

void TFileLoader::GetWeatherParam(TWeatherParam& target) const {
  target = RecordFromBytes<TWeatherParam>(WeatherData_.data());
}

void TFileLoader::GetSounds(std::array<TSoundSlot, kSoundSlotCount>& targets) const {
  for (size_t k = 0; k < kSoundSlotCount; ++k) {
    targets[k] = RecordFromBytes<TSoundSlot>(SoundData_.data() + k * sizeof(TSoundSlot));
  }
}

}  // namespace qx
