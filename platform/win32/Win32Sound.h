#pragma once
// The mixer the saver and the dialog get on Windows.
// Implements: IWaveMixFactory that builds the core's mixer over the wave
// output of Win32WaveOut, the two owned together.
// Leaves out: mixing and scheduling (the core's).

#include <memory>

#include "saver/uWaveMixFactory.h"

namespace qx {

class TWin32WaveMixFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig& config) override;
};

}  // namespace qx
