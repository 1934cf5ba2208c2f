#pragma once
// The wave generator: animates the water regions of a scene's picture, one
// frame per RenderFrame, and lays the scene's snow or rain over each frame.
//
// Every water region carries a travelling cosine wave described by its wave
// record; each frame, every water pixel of the output is copied from its
// shifted place in the picture, never across into land or another region.
//
// The frame is rendered in place: it holds the last frame, land and water,
// and each step rewrites only the water rows whose shifts changed, and the
// weather. Snow and rain are
// drawn onto the frame itself; what they covered is saved and put back
// before the next step, so the water is never copied to a second frame.
// The frame's memory may be the owner's (a window's pixels, see
// RenderInto), and each step tells which rows it changed.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/uRowBands.h"
#include "common/uFrameRect.h"
#include "common/uSceneBitmap.h"
#include "render/uChangedRects.h"
#include "render/uPixelUndo.h"
#include "render/uStaleRows.h"
#include "render/uWaveDisplacement.h"
#include "scene/uSceneRecords.h"

namespace qx {

class TProject;
class TSnow;
class TRain;

class TWaveGenerator {
 public:
  // Phases stay below this magnitude: see ReducedPhase in the source.
  static constexpr int64_t kPhaseLimit = int64_t{1} << 41;

  TWaveGenerator();
  ~TWaveGenerator();
  TWaveGenerator(const TWaveGenerator&) = delete;
  TWaveGenerator& operator=(const TWaveGenerator&) = delete;

  // Takes the project and its speed. The project must outlive the
  // generator; Initialize must follow before the next frame.
  void AssignProject(TProject& project);

  // Sizes everything to the picture, builds the region map and the column
  // offsets, restarts the phases and runs one frame; Output then equals the
  // picture. Weather that is on keeps its effect, or, when the picture's
  // size changed, is rebuilt for the new size. Raises EQxError when no
  // project is assigned or the mask's size differs from the picture's (the
  // generator is then not ready), and the error of that first frame (see
  // RenderFrame) or of the weather's rebuild (see SetWeather) after it has
  // left the generator ready.
  void Initialize();

  // The whole start on a project: AssignProject, Initialize, and the
  // weather on when the project's weather record has a kind. Raises what
  // they raise.
  void Start(TProject& project);

  // Switches the weather layer: on rebuilds the snow (weather kind 1) or
  // rain (kind 2) of the project's weather record for the frame's size. An
  // effect that fails to set up (a negative count) leaves the weather off
  // and its error propagates.
  void SetWeather(bool on);

  // Renders from now on into memory, a view of Width() x Height() pixels
  // the caller owns and keeps until the next RenderInto, Initialize or the
  // generator's end; an empty bitmap goes back to the generator's own
  // memory. The new memory starts as Initialize leaves the frame: the
  // picture. The old memory is not touched again, so it may already be
  // gone. Raises EQxError when the generator is not ready or the size
  // differs; the frame then stays where it was.
  void RenderInto(TBitmap memory);
  bool RendersIntoOwnMemory() const { return Output_.OwnsPixels(); }

  // One animation step. A region whose wave record cannot be rendered (a
  // Period of 0, as the zero record of a region the file has no record
  // for) stays still, its phase unchanged, while the other regions move.
  // Raises EQxError when the generator is not initialized or the picture
  // changed since.
  void RenderFrame();

  // Puts back what the particles of the last frame covered, leaving the
  // water frame; the next RenderFrame does it if nobody did before. A
  // screen that has taken the frame can have it done right after showing
  // it: the particles' pages are then still at hand, where 32 ms later
  // every row they touch costs a fresh page-table walk.
  void TakeOffWeather();

  // The bitmap to show: the frame with the weather on it. Do not keep the
  // reference across RenderInto or Initialize.
  TBitmap& OutputBitmap() { return Output_; }

  // The rows the last RenderFrame changed, top to bottom: the water rows
  // that moved (every water row in the first frame into new memory) and
  // the rows the weather drew on in this frame or the last.
  const std::vector<TRowBand>& ChangedRows() const { return ChangedRows_; }

  // The same change as rectangles for the screen, a bounded list: the
  // changed water rows' bands (gaps of a few rows closed) and boxes round
  // what the weather drew and put back, top to bottom; they cover every
  // pixel the last RenderFrame changed.
  const std::vector<TFrameRect>& ChangedRects() const { return ChangedRects_.Rects(); }
  // What one more of those rectangles costs the screen, in pixels (see
  // TChangedRects); from the next frame on.
  void SetPixelsPerUpdate(int64_t pixels) { ChangedRects_.SetPixelsPerUpdate(pixels); }

  // State, for the owner's tools and for tests. A region index outside 0..3,
  // a column or row outside the picture raises ERangeError.
  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  int64_t Phase(int region) const;
  // Puts a region's wave where that many degrees of phase put it; raises
  // ERangeError unless |phase| < kPhaseLimit.
  void SetPhase(int region, int64_t phase);
  // First and last row holding the region; 50000 and 0 when it is absent.
  int32_t RegionTop(int region) const;
  int32_t RegionBottom(int region) const;
  // -1 for no water, else the region index 0..3.
  int16_t RegionAt(int32_t x, int32_t y) const;
  int32_t ColumnOffset(int region, int32_t x) const;
  // The shifts of the last frame at row y; 0 outside the region's band.
  int32_t VerticalShift(int region, int32_t y) const;
  int32_t HorizontalShift(int region, int32_t y) const;
  bool WeatherOn() const { return WeatherOn_; }
  // The water frame without the weather on it. With weather this is a copy
  // made on each call, for tests and tools.
  const TBitmap& Output() const;
  // The frame shown with weather on it while weather is on, else nullptr.
  const TBitmap* WeatherFrame() const { return WeatherOn_ ? &Output_ : nullptr; }
  const TSnow* Snow() const { return Snow_.get(); }
  const TRain* Rain() const { return Rain_.get(); }

 private:
  using TWaveSet = std::array<TWaveParam, kWaveRegionCount>;

  // The per-frame working values of one region's wave.
  struct TWaveRamp {
    double Amplitude = 0;
    double Rate = 0;
    double AmplitudeStep = 0;
    double RateStep = 0;
  };

  static size_t CheckedRegion(int region);
  void CheckReady() const;
  TWaveSet CurrentWaves() const;
  void RenderFirstFrame();

  void TakeRows();
  void TakeOutputRows();
  void BuildRegionMap();
  void FillAllColumnOffsets();
  void FillColumnOffsets(int region, int32_t range);
  void PrepareDisplacement();

  void ComputeShifts(const TWaveSet& waves);
  void PreparePerspective(const TWaveParam& wave, size_t region, TWaveRamp& ramp) const;
  bool DisplacementPlanFits(const TWaveSet& waves) const;
  void FindStaleRows(const TWaveSet& waves, bool byPlan);
  void DisplaceByPlan(const TWaveSet& waves);
  void DisplaceRow(int32_t y, const TWaveSet& waves);
  void AdvancePhases(const TWaveSet& waves);
  void ForgetWeather();
  void ComposeWeather();
  void MarkWeatherRows(const std::vector<TFrameRect>& shapes);

  TProject* Project_ = nullptr;
  int32_t Speed_ = 100;
  bool Ready_ = false;

  int32_t Height_ = 0;
  int32_t Width_ = 0;
  std::array<int64_t, kWaveRegionCount> Phase_{};
  // The picture as Initialize found it, to notice a resized or replaced one.
  const TPixel* PictureData_ = nullptr;
  std::vector<const TPixel*> PictureRows_;
  TBitmap Output_;
  const TPixel* OutputData_ = nullptr;
  std::vector<TPixel*> OutputRows_;

  TRegionMap RegionMap_;
  TColumnOffsets ColumnOffsets_;
  std::array<int32_t, kWaveRegionCount> RegionTop_{};
  std::array<int32_t, kWaveRegionCount> RegionBottom_{};

  // The last frame's shifts per region and row, padded with zero rows at the
  // end for the displacement plan; ZeroShifts_ stands in for regions that
  // do not shift vertically.
  std::array<std::vector<int32_t>, kWaveRegionCount> VerticalShifts_;
  std::array<std::vector<int32_t>, kWaveRegionCount> HorizontalShifts_;
  std::array<int32_t, kWaveRegionCount> LargestVerticalShift_{};
  std::vector<int32_t> ZeroShifts_;
  TDisplacementPlan Plan_;

  // The rows a step must write again; whether the frame in memory was
  // rendered by the plan; and the rows the last frame changed.
  TStaleRows StaleRows_;
  bool LastFrameByPlan_ = false;
  std::vector<uint8_t> RowMarks_;
  std::vector<TRowBand> ChangedRows_;
  std::vector<TRowBand> WaterRows_;
  TChangedRects ChangedRects_;

  bool WeatherOn_ = false;
  int32_t WeatherWidth_ = 0;
  int32_t WeatherHeight_ = 0;
  // What the weather covered in the frame, put back before the next step;
  // boxes round what it drew, and round what was put back since the last
  // step, which change again on screen.
  TPixelUndo WeatherUndo_;
  std::vector<TFrameRect> WeatherShapes_;
  std::vector<TFrameRect> RestoredShapes_;
  mutable TBitmap WaterFrame_;
  std::unique_ptr<TSnow> Snow_;
  std::unique_ptr<TRain> Rain_;
};

}  // namespace qx
