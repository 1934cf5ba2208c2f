#pragma once
// The seam through which the saver creates its mixer, so that the front end
// decides the sound device behind it and tests put a fake or a mixer over a
// recording output in its place.

#include <memory>

#include "sound/uWaveMix.h"

namespace qx {

class IWaveMixFactory {
 public:
  virtual ~IWaveMixFactory() = default;
  // A mixer of eight channels (0 to 7) in the configuration's output
  // format. Raises (EWaveMixError or any other error) when it cannot; the
  // saver then runs without sound.
  virtual std::unique_ptr<IWaveMix> Create(const TMixConfig& config) = 0;
};

// Creates nothing: for front ends and tests without sound.
class TNoWaveMixFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig&) override { throw EWaveMixError("No sound output"); }
};

}  // namespace qx
