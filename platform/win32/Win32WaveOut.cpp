#include "Win32WaveOut.h"

namespace qx {

TWin32WaveOut::~TWin32WaveOut() { Close(); }

bool TWin32WaveOut::Open(const TAudioFormat& format, IAudioSource& source) {
  Close();
  if (waveOutGetNumDevs() == 0 || format.Channels < 1 || format.Channels > 2 || format.SampleRate <= 0) return false;
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = static_cast<WORD>(format.Channels);
  wave.nSamplesPerSec = static_cast<DWORD>(format.SampleRate);
  wave.wBitsPerSample = 16;
  wave.nBlockAlign = static_cast<WORD>(wave.nChannels * 2);
  wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
  BufferDone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!BufferDone_) return false;
  if (waveOutOpen(&Device_, WAVE_MAPPER, &wave, reinterpret_cast<DWORD_PTR>(BufferDone_), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    Device_ = nullptr;
    CloseHandle(BufferDone_);
    BufferDone_ = nullptr;
    return false;
  }
  Source_ = &source;
  Channels_ = format.Channels;
  for (int i = 0; i < kBufferCount; ++i) {
    Buffers_[i].assign(kFramesPerBuffer * static_cast<size_t>(Channels_), 0);
    WAVEHDR& header = Headers_[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(Buffers_[i].data());
    header.dwBufferLength = static_cast<DWORD>(Buffers_[i].size() * sizeof(int16_t));
    waveOutPrepareHeader(Device_, &header, sizeof header);
  }
  // The first buffers go out before the thread starts, so sound begins at once.
  for (int i = 0; i < kBufferCount; ++i) Fill(i);
  Stopping_ = false;
  Feeder_ = std::thread([this] { FeedLoop(); });
  return true;
}

void TWin32WaveOut::Fill(int index) {
  WAVEHDR& header = Headers_[index];
  Source_->Render(Buffers_[index].data(), kFramesPerBuffer);
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  waveOutWrite(Device_, &header, sizeof header);
}

void TWin32WaveOut::FeedLoop() {
  while (!Stopping_) {
    WaitForSingleObject(BufferDone_, 100);
    if (Stopping_) break;
    // The event says at least one buffer is done; refill every done one.
    for (int i = 0; i < kBufferCount; ++i) {
      if (Headers_[i].dwFlags & WHDR_DONE) Fill(i);
    }
  }
}

void TWin32WaveOut::Close() {
  if (!Device_) return;
  Stopping_ = true;
  SetEvent(BufferDone_);
  if (Feeder_.joinable()) Feeder_.join();
  waveOutReset(Device_);
  for (WAVEHDR& header : Headers_) waveOutUnprepareHeader(Device_, &header, sizeof header);
  waveOutClose(Device_);
  Device_ = nullptr;
  CloseHandle(BufferDone_);
  BufferDone_ = nullptr;
  Source_ = nullptr;
}

}  // namespace qx
