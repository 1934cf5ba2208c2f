#include "render/uFrameSequence.h"

#include <string>

#include "common/uErrors.h"
#include "render/uResizer.h"
#include "scene/uQXProject.h"

namespace qx {

namespace {

void CheckOptions(const TFrameOptions& options) {
  if (options.ScreenWidth.has_value() != options.ScreenHeight.has_value()) {
    throw EQxError("A screen needs both a width and a height");
  }
  if (options.ScreenWidth && !TBitmap::SizeAllowed(*options.ScreenWidth, *options.ScreenHeight)) {
    throw EQxError("A screen of " + std::to_string(*options.ScreenWidth) + " x " +
                   std::to_string(*options.ScreenHeight) + " pixels is larger than a frame may be");
  }
  if (options.ScreenWidth && (*options.ScreenWidth < 1 || *options.ScreenHeight < 1)) {
    throw EQxError("A screen needs at least one pixel each way");
  }
  if (options.Stretch && !options.ScreenWidth) throw EQxError("Stretch needs a screen size");
  if (options.Proportional && !options.Stretch) throw EQxError("Proportional only works with Stretch");
}

}  // namespace

TFrameSequence::TFrameSequence(TProject& project, const TFrameOptions& options) : Options_(options) {
  CheckOptions(options);
  if (options.Stretch) FitPicture(options.Proportional, project, *options.ScreenWidth, *options.ScreenHeight);
  project.SetSpeed(options.Speed);
  const TRandomScope own(Random_);
  const TSeedScope seed(Options_.Seed);
  Generator_.Start(project);
}

void TFrameSequence::Advance() {
  {
    const TRandomScope own(Random_);
    Generator_.RenderFrame();
  }
  ++Frames_;
}

int32_t TFrameSequence::ScreenWidth() const {
  return Options_.ScreenWidth ? *Options_.ScreenWidth : Generator_.Width();
}

int32_t TFrameSequence::ScreenHeight() const {
  return Options_.ScreenHeight ? *Options_.ScreenHeight : Generator_.Height();
}

const TBitmap& TFrameSequence::Screen() {
  const TBitmap& frame = Generator_.OutputBitmap();
  if (!Options_.ScreenWidth) return frame;
  if (Screen_.Width() != *Options_.ScreenWidth || Screen_.Height() != *Options_.ScreenHeight) {
    Screen_.SetSizeForOverwrite(*Options_.ScreenWidth, *Options_.ScreenHeight);
  }
  Screen_.Fill(0);
  Screen_.Draw(frame, (Screen_.Width() - frame.Width()) / 2, (Screen_.Height() - frame.Height()) / 2);
  return Screen_;
}

}  // namespace qx
