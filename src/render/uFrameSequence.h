#pragma once
// The frames of a scene as a screen of a given size shows them, one after
// the other, with the scene's weather: the one sequence that the scene
// tool's render command and the studio's WebAssembly engine both run, so
// that frame N of one is frame N of the other, pixel for pixel.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/uRandom.h"
#include "common/uSceneBitmap.h"
#include "render/uWaveGenerator.h"

namespace qx {

class TProject;

struct TFrameOptions {
  // The screen; absent: the picture's own size, nothing placed around it.
  std::optional<int32_t> ScreenWidth = std::nullopt;
  std::optional<int32_t> ScreenHeight = std::nullopt;
  bool Stretch = false;       // fit the picture to the screen first
  bool Proportional = false;  // with Stretch: keep the picture's aspect ratio
  int32_t Speed = 100;
  // A fixed seed makes every run draw the same numbers; absent: the clock.
  std::optional<uint32_t> Seed = std::nullopt;
};

class TFrameSequence {
 public:
  // Fits the project's picture to the screen when asked (the project is
  // changed, and must outlive the sequence), sets its speed and starts the
  // generator with the scene's weather. Raises EQxError when the options
  // or the scene cannot give frames: a screen beyond the bitmap limits,
  // Stretch without a screen, a mask that does not fit the picture. (A
  // wave record of Period 0 leaves its region still.)
  TFrameSequence(TProject& project, const TFrameOptions& options);
  TFrameSequence(const TFrameSequence&) = delete;
  TFrameSequence& operator=(const TFrameSequence&) = delete;

  // Renders the next frame; the first call renders frame 1. Raises what
  // the generator raises, before the frame count moves.
  void Advance();

  // The last frame as the screen shows it: without a screen the frame
  // itself, else centred on a black screen (at (0, 0) when it fills it).
  const TBitmap& Screen();

  // The last frame itself, before it is placed on the screen (the picture
  // fitted when Stretch is on), and the rows of it the last Advance changed:
  // what a front end that keeps its screen between frames needs to redraw.
  const TBitmap& Frame() { return Generator_.OutputBitmap(); }
  const std::vector<TRowBand>& ChangedRows() const { return Generator_.ChangedRows(); }

  int32_t FramesRendered() const { return Frames_; }
  int32_t ScreenWidth() const;
  int32_t ScreenHeight() const;

 private:
  TFrameOptions Options_;
  TWaveGenerator Generator_;
  // This sequence's own random numbers, lent to the process-wide generator
  // for each step, so two sequences of one process (the studio's preview
  // and a single frame asked of it) never draw from each other's stream.
  TRandom Random_;
  TBitmap Screen_;
  int32_t Frames_ = 0;
};

}  // namespace qx
