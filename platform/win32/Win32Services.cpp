#include "Win32Services.h"

#include <mmsystem.h>

#include <vector>

namespace qx {

TWin32Clock::TWin32Clock() {
  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) Frequency_ = frequency.QuadPart;
  PeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
}

TWin32Clock::~TWin32Clock() {
  if (PeriodSet_) timeEndPeriod(1);
}

uint32_t TWin32Clock::TickCount() {
  LARGE_INTEGER counter;
  if (Frequency_ == 0 || !QueryPerformanceCounter(&counter)) return GetTickCount();
  // Whole seconds and the rest apart, so that the product never overflows.
  const int64_t seconds = counter.QuadPart / Frequency_;
  const int64_t rest = counter.QuadPart % Frequency_;
  return static_cast<uint32_t>(seconds * 1000 + rest * 1000 / Frequency_);
}

void TWin32Clock::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

std::string TWin32TempFiles::Directory() {
  char buffer[256] = {};
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer);
}

bool TWin32TempFiles::Exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // A link reports its own attributes: it is no file of ours.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

void TWin32TempFiles::Delete(const std::string& path) {
  if (!path.empty()) DeleteFileA(path.c_str());
}

void TWin32MessageBox::Show(const std::string& title, const std::string& text, TMessageIcon icon) {
  UINT style = MB_OK | MB_TASKMODAL;
  switch (icon) {
    case TMessageIcon::Error: style |= MB_ICONERROR; break;
    case TMessageIcon::Warning: style |= MB_ICONWARNING; break;
    case TMessageIcon::Information: style |= MB_ICONINFORMATION; break;
  }
  MessageBoxA(Owner_, text.c_str(), title.c_str(), style);
}

std::string ProgramPath() {
  // Paths longer than MAX_PATH are possible; grow until the name fits.
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    if (buffer.size() >= 32768) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string SystemDirectory() {
  char buffer[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length < MAX_PATH ? length : 0);
}

}  // namespace qx
