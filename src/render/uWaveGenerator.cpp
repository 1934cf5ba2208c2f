#include "render/uWaveGenerator.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <string>

#include "common/uErrors.h"
#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPhaseStep.h"
#include "render/uRain.h"
#include "render/uSnow.h"
#include "scene/uQXProject.h"

namespace qx {

namespace {

// Row band of a region that occurs nowhere: no row lies between the two.
constexpr int32_t kAbsentTop = 50000;
constexpr int32_t kAbsentBottom = 0;

constexpr int32_t kSnowKind = 1;
constexpr int32_t kRainKind = 2;

// A phase that reaches TWaveGenerator::kPhaseLimit in magnitude is brought
// back to kPhaseBase plus its remainder; see ReducedPhase.
constexpr int64_t kPhaseBase = int64_t{1} << 40;

std::string SizeText(const TBitmap& bitmap) {
  return std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height());
}

int32_t ClampIndex(int64_t index, int32_t size) {
  if (index < 0) return 0;
  if (index >= size) return size - 1;
  return static_cast<int32_t>(index);
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

// CosDeg of the whole degrees -359..359, the values that angle mod 360 takes.
constexpr int32_t kCosTableHalf = 359;
const std::array<double, 2 * kCosTableHalf + 1> kCosOfWholeDegrees = [] {
  std::array<double, 2 * kCosTableHalf + 1> table{};
  for (int32_t degrees = -kCosTableHalf; degrees <= kCosTableHalf; ++degrees) {
    table[static_cast<size_t>(degrees + kCosTableHalf)] = CosDeg(static_cast<double>(degrees));
  }
  return table;
}();

double CosOfDegrees(int64_t degrees) {
  if (degrees >= -kCosTableHalf && degrees <= kCosTableHalf) {
    return kCosOfWholeDegrees[static_cast<size_t>(degrees + kCosTableHalf)];
  }
  return CosDeg(static_cast<double>(degrees));
}

// angle % divisor (divisor > 0), truncating as C++ does. A 32-bit
// processor divides 64-bit numbers in a library call, so angles that fit in
// 32 bits (every angle of the first weeks of a run) are divided in 32.
int64_t AngleRemainder(int64_t angle, int64_t divisor) {
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  if (angle >= kLow && angle <= kHigh && divisor <= kHigh) {
    return static_cast<int32_t>(angle) % static_cast<int32_t>(divisor);
  }
  return angle % divisor;
}

// ((height - y) * rate * 360 / height) + phase, rounded halves to even. The
// even part of the phase is added after the rounding, which is exact, so
// the angle is the exact rounding of the sum however large the phase: a
// double sum would drop fraction bits of the travel as the phase grows.
int64_t WaveAngle(int32_t height, int32_t y, double rate, int64_t phase) {
  const double travel = static_cast<double>(height - y) * rate * 360.0 / static_cast<double>(height);
  const int64_t odd = phase & 1;
  return SaturatingAdd(phase - odd, RoundToInt64(travel + static_cast<double>(odd)));
}

// A phase reaches the pixels only through angle mod Period and angle mod
// 360, where the angle is the phase plus the wave's travel down to the row
// and the modulo truncates (its result has the angle's sign). Subtracting a
// multiple of L = lcm(360, |Period|) therefore changes no pixel as long as
// no angle changes sign; L is even, so rounding ties keep their parity. The
// travel never exceeds |WaveCount * Period| in magnitude, and a reduced
// phase keeps its sign and a magnitude of at least kPhaseBase (2^40): for
// every record with |WaveCount * Period| below that, reducing is invisible.
// The phase thus stays below 2^41, and a step (below 2^56) cannot overflow.
int64_t ReducedPhase(int64_t phase, int32_t period) {
  if (phase > -TWaveGenerator::kPhaseLimit && phase < TWaveGenerator::kPhaseLimit) return phase;
  const int64_t cycle = std::lcm(int64_t{360}, std::abs(int64_t{period}));
  if (phase > 0) return kPhaseBase + (phase - kPhaseBase) % cycle;
  return -(kPhaseBase + (-phase - kPhaseBase) % cycle);
}

// A record with a Period of 0 cannot be rendered: its wave rate and its
// phase's cycle divide by it. Its region stays still.
bool Moves(const TWaveParam& wave) { return wave.Period != 0; }

// The largest vertical shift a record gives over a band of span + 1 rows:
// |Amplitude|, or with perspective the ramp's last value |Amplitude| *
// (span + 1) / span, rounded as the shifts are, with a hair to spare for
// the ramp being summed row by row. Every pixel closer than that to a
// shore is checked, so the bound is kept tight; a frame whose shifts
// exceed it all the same is rendered without the plan.
int32_t VerticalShiftBound(const TWaveParam& wave, int32_t span) {
  const double amplitude = std::abs(static_cast<double>(wave.Amplitude));
  const double peak = wave.Perspective != 0 && span > 0 ? amplitude * (span + 1) / span : amplitude;
  if (peak >= TDisplacementPlan::kMaxShiftBound) return TDisplacementPlan::kMaxShiftBound;
  return static_cast<int32_t>(std::floor(peak + 0.5 + 1e-6));
}

// The rain effect takes the direction of its streaks, 180 minus the
// record's slant (saturated for slants far outside any sensible range).
int32_t RainDirection(int32_t recordAngle) {
  const int64_t direction = int64_t{180} - recordAngle;
  return static_cast<int32_t>(std::min<int64_t>(direction, std::numeric_limits<int32_t>::max()));
}

}  // namespace

TWaveGenerator::TWaveGenerator() = default;

TWaveGenerator::~TWaveGenerator() = default;

void TWaveGenerator::AssignProject(TProject& project) {
  Project_ = &project;
  Speed_ = project.Speed();
  Ready_ = false;
}

void TWaveGenerator::Start(TProject& project) {
  AssignProject(project);
  Initialize();
  SetWeather(project.WeatherParam().Kind > 0);
}

void TWaveGenerator::Initialize() {
  Ready_ = false;
  if (Project_ == nullptr) throw EQxError("The wave generator has no project to animate");
  const TBitmap& picture = Project_->Picture();
  const TBitmap& mask = Project_->Mask();
  if (mask.Width() != picture.Width() || mask.Height() != picture.Height()) {
    throw EQxError("The region mask has " + SizeText(mask) + " pixels but the picture has " + SizeText(picture));
  }
  ForgetWeather();
  Width_ = picture.Width();
  Height_ = picture.Height();
  Output_.SetSizeForOverwrite(Width_, Height_);
  Randomize();
  Phase_.fill(0);
  TakeRows();
  BuildRegionMap();
  FillAllColumnOffsets();
  PrepareDisplacement();
  Ready_ = true;
  try {
    RenderFirstFrame();
  } catch (...) {
    ForgetWeather();
    Output_.Draw(picture, 0, 0);
    throw;
  }
  ForgetWeather();
  Output_.Draw(picture, 0, 0);
  StaleRows_.ForgetFrame();
}

void TWaveGenerator::RenderInto(TBitmap memory) {
  CheckReady();
  if (!memory.Empty() && (memory.Width() != Width_ || memory.Height() != Height_)) {
    throw EQxError("The frame memory has " + SizeText(memory) + " pixels but the picture has " +
                   std::to_string(Width_) + " x " + std::to_string(Height_));
  }
  ForgetWeather();
  if (memory.Empty()) {
    Output_.SetSizeForOverwrite(Width_, Height_);
  } else {
    Output_ = std::move(memory);
  }
  Output_.Draw(Project_->Picture(), 0, 0);
  StaleRows_.ForgetFrame();
  TakeOutputRows();
}

const TBitmap& TWaveGenerator::Output() const {
  if (!WeatherUndo_.Recording()) return Output_;
  WaterFrame_ = WeatherUndo_.Before();
  return WaterFrame_;
}

// The first frame advances the phases; its pixels give way to the picture,
// so they are rendered only when weather that was already on steps its
// particles over them (over a freshly whitened frame, as a new bitmap
// starts). Weather set up for another size is rebuilt for the new picture.
void TWaveGenerator::RenderFirstFrame() {
  std::exception_ptr weatherError;
  if (WeatherOn_ && (WeatherWidth_ != Width_ || WeatherHeight_ != Height_)) {
    try {
      SetWeather(true);
    } catch (...) {
      weatherError = std::current_exception();
    }
  }
  if (WeatherOn_) {
    Output_.Fill(kWhite);
    RenderFrame();
  } else {
    CheckReady();
    const TWaveSet waves = CurrentWaves();
    ComputeShifts(waves);
    AdvancePhases(waves);
  }
  if (weatherError) std::rethrow_exception(weatherError);
}

void TWaveGenerator::TakeRows() {
  const TBitmap& picture = Project_->Picture();
  PictureData_ = picture.Data();
  PictureRows_.resize(static_cast<size_t>(Height_));
  for (int32_t y = 0; y < Height_; ++y) PictureRows_[static_cast<size_t>(y)] = picture.Row(y);
  TakeOutputRows();
}

void TWaveGenerator::TakeOutputRows() {
  OutputData_ = Output_.Data();
  OutputRows_.resize(static_cast<size_t>(Height_));
  for (int32_t y = 0; y < Height_; ++y) OutputRows_[static_cast<size_t>(y)] = Output_.Row(y);
}

void TWaveGenerator::BuildRegionMap() {
  RegionMap_.Build(Project_->Mask());
  RegionTop_.fill(kAbsentTop);
  RegionBottom_.fill(kAbsentBottom);
  RowMarks_.assign(static_cast<size_t>(Height_), 0);
  ChangedRows_.clear();
  for (size_t region = 0; region < kWaveRegionCount; ++region) {
    if (RegionMap_.FirstRow(region) > RegionMap_.LastRow(region)) continue;
    RegionTop_[region] = RegionMap_.FirstRow(region);
    RegionBottom_[region] = RegionMap_.LastRow(region);
  }
}

void TWaveGenerator::FillAllColumnOffsets() {
  for (int region = 0; region < kWaveRegionCount; ++region) {
    FillColumnOffsets(region, Project_->GetWaveParam(region).Jitter);
  }
}

void TWaveGenerator::FillColumnOffsets(int region, int32_t range) {
  std::vector<int32_t>& offsets = ColumnOffsets_[CheckedRegion(region)];
  offsets.resize(static_cast<size_t>(Width_));
  for (int32_t& offset : offsets) offset = Random(range);
}

// Everything a frame needs that does not change between frames.
void TWaveGenerator::PrepareDisplacement() {
  const size_t paddedRows = static_cast<size_t>(Height_) + TDisplacementPlan::kShiftPadding;
  std::array<int32_t, kWaveRegionCount> bounds{};
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    VerticalShifts_[r].assign(paddedRows, 0);
    HorizontalShifts_[r].assign(static_cast<size_t>(Height_), 0);
    LargestVerticalShift_[r] = 0;
    bounds[r] = VerticalShiftBound(Project_->GetWaveParam(static_cast<int>(r)), RegionBottom_[r] - RegionTop_[r]);
  }
  ZeroShifts_.assign(paddedRows, 0);
  Plan_.Build(RegionMap_, ColumnOffsets_, bounds);
  std::array<int32_t, kWaveRegionCount> maxOffsets{};
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    const std::vector<int32_t>& offsets = ColumnOffsets_[r];
    maxOffsets[r] = offsets.empty() ? 0 : *std::max_element(offsets.begin(), offsets.end());
  }
  StaleRows_.Reset(RegionMap_, maxOffsets);
}

void TWaveGenerator::SetWeather(bool on) {
  TakeOffWeather();
  WeatherOn_ = false;
  Snow_.reset();
  Rain_.reset();
  if (!on) return;
  if (Project_ == nullptr) throw EQxError("The wave generator has no project to animate");

  const TWeatherParam& weather = Project_->WeatherParam();
  std::unique_ptr<TSnow> snow;
  std::unique_ptr<TRain> rain;
  if (weather.Kind == kSnowKind) {
    snow = std::make_unique<TSnow>();
    snow->SetBitmap(&Output_);
    snow->SetUndo(&WeatherUndo_);
    snow->SetCount(weather.Count);
    snow->Init();
  } else if (weather.Kind == kRainKind) {
    rain = std::make_unique<TRain>();
    rain->SetBitmap(&Output_);
    rain->SetUndo(&WeatherUndo_);
    rain->SetCount(weather.Count);
    rain->Init();
  }
  // Any other kind is weather without an effect: the frame as it is.
  WeatherWidth_ = Output_.Width();
  WeatherHeight_ = Output_.Height();
  Snow_ = std::move(snow);
  Rain_ = std::move(rain);
  WeatherOn_ = true;
}

void TWaveGenerator::RenderFrame() {
  CheckReady();
  const TWaveSet waves = CurrentWaves();
  ComputeShifts(waves);
  const bool byPlan = DisplacementPlanFits(waves);
  FindStaleRows(waves, byPlan);
  const std::vector<uint8_t>& staleRows = StaleRows_.Rows();
  std::copy(staleRows.begin(), staleRows.end(), RowMarks_.begin());
  TakeOffWeather();
  if (byPlan) {
    DisplaceByPlan(waves);
  } else {
    for (int32_t y = 0; y < Height_; ++y) {
      if (StaleRows_.WriterNeeded(y)) DisplaceRow(y, waves);
    }
  }
  AdvancePhases(waves);
  BandsOfMarkedRows(RowMarks_, WaterRows_);
  if (WeatherOn_) ComposeWeather();
  MarkWeatherRows(RestoredShapes_);
  MarkWeatherRows(WeatherShapes_);
  BandsOfMarkedRows(RowMarks_, ChangedRows_);
  ChangedRects_.Build(Width_, Height_, WaterRows_, RestoredShapes_, WeatherShapes_);
  RestoredShapes_.clear();
}

// Puts back what the last frame's particles covered, so that the frame is
// the water frame again; those pixels change on screen with the next step.
void TWaveGenerator::TakeOffWeather() {
  if (!WeatherUndo_.Recording()) return;
  RestoredShapes_.insert(RestoredShapes_.end(), WeatherShapes_.begin(), WeatherShapes_.end());
  WeatherShapes_.clear();
  WeatherUndo_.Restore();
}

// The frame is drawn anew from the picture: nothing the weather did stays.
void TWaveGenerator::ForgetWeather() {
  WeatherUndo_.Forget();
  WeatherShapes_.clear();
  RestoredShapes_.clear();
}

void TWaveGenerator::MarkWeatherRows(const std::vector<TFrameRect>& shapes) {
  const auto height = static_cast<int32_t>(RowMarks_.size());
  for (const TFrameRect& shape : shapes) {
    const int32_t top = std::max(shape.Top, 0);
    const int32_t bottom = std::min(shape.Bottom, height);
    if (top < bottom) std::fill(RowMarks_.begin() + top, RowMarks_.begin() + bottom, uint8_t{1});
  }
}

void TWaveGenerator::CheckReady() const {
  if (!Ready_) throw EQxError("The wave generator is not initialized");
  const TBitmap& picture = Project_->Picture();
  if (picture.Width() != Width_ || picture.Height() != Height_ || picture.Data() != PictureData_ ||
      Output_.Width() != Width_ || Output_.Height() != Height_ || Output_.Data() != OutputData_) {
    throw EQxError("The picture changed after the wave generator was initialized");
  }
}

TWaveGenerator::TWaveSet TWaveGenerator::CurrentWaves() const {
  TWaveSet waves;
  for (int region = 0; region < kWaveRegionCount; ++region) {
    waves[static_cast<size_t>(region)] = Project_->GetWaveParam(region);
  }
  return waves;
}

// The vertical and horizontal shift of every row of every region's band;
// a still region's are all 0, so its water is copied from where it is.
void TWaveGenerator::ComputeShifts(const TWaveSet& waves) {
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    const TWaveParam& wave = waves[r];
    if (!Moves(wave)) {
      std::fill(VerticalShifts_[r].begin(), VerticalShifts_[r].end(), 0);
      std::fill(HorizontalShifts_[r].begin(), HorizontalShifts_[r].end(), 0);
      LargestVerticalShift_[r] = 0;
      continue;
    }
    TWaveRamp ramp;
    ramp.Amplitude = wave.Amplitude;
    ramp.Rate = wave.WaveCount / (360.0 / wave.Period);
    if (wave.Perspective != 0) PreparePerspective(wave, r, ramp);
    const int64_t period = std::abs(int64_t{wave.Period});
    int64_t largest = 0;
    for (int32_t y = RegionTop_[r]; y <= RegionBottom_[r]; ++y) {
      if (wave.Perspective != 0) {
        ramp.Amplitude += ramp.AmplitudeStep;
        ramp.Rate -= ramp.RateStep / 10;
      }
      const int64_t angle = WaveAngle(Height_, y, ramp.Rate, Phase_[r]);
      const int32_t vertical = RoundToInt32(ramp.Amplitude * CosOfDegrees(AngleRemainder(angle, period)));
      const int32_t horizontal = RoundToInt32(ramp.Amplitude * CosOfDegrees(AngleRemainder(angle, 360)));
      VerticalShifts_[r][static_cast<size_t>(y)] = vertical;
      HorizontalShifts_[r][static_cast<size_t>(y)] = horizontal;
      largest = std::max(largest, std::abs(int64_t{vertical}));
    }
    LargestVerticalShift_[r] = static_cast<int32_t>(std::min<int64_t>(largest, std::numeric_limits<int32_t>::max()));
  }
}

// With perspective the amplitude climbs from 0 and the rate falls by a
// tenth over the band, one increment per band row.
void TWaveGenerator::PreparePerspective(const TWaveParam& wave, size_t region, TWaveRamp& ramp) const {
  ramp.Amplitude = 0;
  ramp.Rate = wave.WaveCount / (360.0 / wave.Period);
  const int32_t span = RegionBottom_[region] - RegionTop_[region];
  if (span != 0) {
    ramp.AmplitudeStep = wave.Amplitude / static_cast<double>(span);
    ramp.RateStep = ramp.Rate / span;
  } else {
    ramp.AmplitudeStep = wave.Amplitude;
    ramp.RateStep = ramp.Rate;
  }
}

bool TWaveGenerator::DisplacementPlanFits(const TWaveSet& waves) const {
  if (!Plan_.Usable()) return false;
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    if (RegionTop_[r] > RegionBottom_[r]) continue;
    if (waves[r].Horizontal != 0) return false;
    if (waves[r].Vertical != 0 && LargestVerticalShift_[r] > Plan_.ShiftBound(static_cast<int>(r))) return false;
  }
  return true;
}

// The shifts as this frame uses them decide which rows are written again.
// The plan and the row-by-row path give the same pixels, but a frame from
// the other path is not trusted to be the one that this path would leave.
void TWaveGenerator::FindStaleRows(const TWaveSet& waves, bool byPlan) {
  if (byPlan != LastFrameByPlan_) StaleRows_.ForgetFrame();
  LastFrameByPlan_ = byPlan;
  TStaleRows::TShifts vertical{};
  TStaleRows::TShifts horizontal{};
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    vertical[r] = waves[r].Vertical != 0 ? VerticalShifts_[r].data() : ZeroShifts_.data();
    horizontal[r] = waves[r].Horizontal != 0 ? HorizontalShifts_[r].data() : ZeroShifts_.data();
  }
  StaleRows_.Take(vertical, horizontal);
}

void TWaveGenerator::DisplaceByPlan(const TWaveSet& waves) {
  TDisplacementFrame frame;
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    frame.VerticalShifts[r] = waves[r].Vertical != 0 ? VerticalShifts_[r].data() : ZeroShifts_.data();
    frame.RowsToWrite[r] = StaleRows_.RegionRows(r);
  }
  frame.PictureRows = PictureRows_.data();
  frame.OutputRows = OutputRows_.data();
  Plan_.Render(frame);
}

// Copies every water pixel of row y from its shifted place in the picture,
// where the destination and the source row both hold the pixel's region at
// the source column; later rows overwrite earlier ones.
void TWaveGenerator::DisplaceRow(int32_t y, const TWaveSet& waves) {
  std::array<int64_t, kWaveRegionCount> vertical{};
  std::array<int64_t, kWaveRegionCount> horizontal{};
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    vertical[r] = waves[r].Vertical != 0 ? VerticalShifts_[r][static_cast<size_t>(y)] : 0;
    horizontal[r] = waves[r].Horizontal != 0 ? HorizontalShifts_[r][static_cast<size_t>(y)] : 0;
  }
  const int16_t* regions = RegionMap_.Row(y);
  for (int32_t x = 0; x < Width_; ++x) {
    const int16_t r = regions[x];
    if (r < 0) continue;
    const auto region = static_cast<size_t>(r);
    const int64_t destination = int64_t{y} - ColumnOffsets_[region][static_cast<size_t>(x)];
    const int32_t d = ClampIndex(destination, Height_);
    const int32_t s = ClampIndex(destination + vertical[region], Height_);
    const int32_t c = ClampIndex(int64_t{x} + horizontal[region], Width_);
    if (RegionMap_.Row(d)[c] == r && RegionMap_.Row(s)[c] == r) {
      OutputRows_[static_cast<size_t>(d)][x] = PictureRows_[static_cast<size_t>(s)][c];
    }
  }
}

void TWaveGenerator::AdvancePhases(const TWaveSet& waves) {
  for (size_t r = 0; r < kWaveRegionCount; ++r) {
    if (!Moves(waves[r])) continue;
    const int64_t step = PhaseStepPerFrame(waves[r], Speed_);
    const int64_t next = waves[r].Direction == 0 ? Phase_[r] - step : Phase_[r] + step;
    Phase_[r] = ReducedPhase(next, waves[r].Period);
  }
}

// The weather parameters are handed over anew every frame, so a changed
// record shows at once.
void TWaveGenerator::ComposeWeather() {
  WeatherUndo_.Begin(Output_);
  const TWeatherParam& weather = Project_->WeatherParam();
  if (weather.Kind == kSnowKind && Snow_) {
    Snow_->SetSpeedPercent(Speed_);
    Snow_->SetSpeedIndex(weather.SpeedIndex);
    Snow_->Step();
  } else if (weather.Kind == kRainKind && Rain_) {
    Rain_->SetSpeedPercent(Speed_);
    Rain_->SetSpeedIndex(weather.SpeedIndex);
    Rain_->SetDropLength(weather.DropLength);
    Rain_->SetAngle(RainDirection(weather.Angle));
    Rain_->Step();
  }
  WeatherShapes_.clear();
  WeatherUndo_.AddShapes(WeatherShapes_);
}

size_t TWaveGenerator::CheckedRegion(int region) {
  if (region < 0 || region >= kWaveRegionCount) {
    throw ERangeError("Region index " + std::to_string(region) + " is outside 0..3");
  }
  return static_cast<size_t>(region);
}

int64_t TWaveGenerator::Phase(int region) const { return Phase_[CheckedRegion(region)]; }

void TWaveGenerator::SetPhase(int region, int64_t phase) {
  const size_t r = CheckedRegion(region);
  if (phase <= -kPhaseLimit || phase >= kPhaseLimit) {
    throw ERangeError("Phase " + std::to_string(phase) + " is outside the range the generator keeps");
  }
  Phase_[r] = phase;
}

int32_t TWaveGenerator::RegionTop(int region) const { return RegionTop_[CheckedRegion(region)]; }

int32_t TWaveGenerator::RegionBottom(int region) const { return RegionBottom_[CheckedRegion(region)]; }

int16_t TWaveGenerator::RegionAt(int32_t x, int32_t y) const {
  if (x < 0 || x >= RegionMap_.Width() || y < 0 || y >= RegionMap_.Height()) {
    throw ERangeError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the region map");
  }
  return RegionMap_.Row(y)[x];
}

int32_t TWaveGenerator::ColumnOffset(int region, int32_t x) const {
  const std::vector<int32_t>& offsets = ColumnOffsets_[CheckedRegion(region)];
  if (x < 0 || static_cast<size_t>(x) >= offsets.size()) {
    throw ERangeError("Column " + std::to_string(x) + " is outside the picture");
  }
  return offsets[static_cast<size_t>(x)];
}

int32_t TWaveGenerator::VerticalShift(int region, int32_t y) const {
  const std::vector<int32_t>& shifts = VerticalShifts_[CheckedRegion(region)];
  if (y < 0 || y >= Height_ || static_cast<size_t>(y) >= shifts.size()) {
    throw ERangeError("Row " + std::to_string(y) + " is outside the picture");
  }
  return shifts[static_cast<size_t>(y)];
}

int32_t TWaveGenerator::HorizontalShift(int region, int32_t y) const {
  const std::vector<int32_t>& shifts = HorizontalShifts_[CheckedRegion(region)];
  if (y < 0 || y >= Height_ || static_cast<size_t>(y) >= shifts.size()) {
    throw ERangeError("Row " + std::to_string(y) + " is outside the picture");
  }
  return shifts[static_cast<size_t>(y)];
}

}  // namespace qx
