#include "uDemoSounds.h"

#include <algorithm>
#include <array>

#include "uSoundSynthesis.h"
#include "uWaveWriter.h"

namespace qx {

namespace {

using namespace synth;

// Positive remainder of i by n.
int32_t Wrap(int32_t i, int32_t n) { return ((i % n) + n) % n; }

// A swell that rises for rise seconds up to strength at its crest and sinks
// again for fall seconds; t is the time from the crest.
double Swell(double t, double rise, double fall, double strength) {
  if (t < -rise || t >= fall) return 0.0;
  return strength * (t < 0 ? RaisedCosine((t + rise) / rise) : 1.0 - RaisedCosine(t / fall));
}

// ---- Water lapping at the shore (loop) --------------------------------------

constexpr double kWaterSeconds = 6.0;

struct TLap {
  double Crest;  // seconds into the loop
  double Rise, Fall, Strength;
};

// Uneven laps, so that the loop does not tick like a clock.
constexpr std::array<TLap, 5> kLaps = {{
    {0.5, 0.7, 1.1, 1.0}, {1.8, 0.5, 0.9, 0.55}, {2.9, 0.8, 1.3, 0.9}, {4.2, 0.5, 0.8, 0.45}, {5.1, 0.6, 1.0, 0.75}}};

// The swell of the laps at sample i of the loop, periodic in the loop.
double LapSwell(int32_t i, int32_t length) {
  const double loopSeconds = static_cast<double>(length) / kRate;
  const double t = static_cast<double>(Wrap(i, length)) / kRate;
  double swell = 0.0;
  for (const TLap& lap : kLaps) {
    double fromCrest = t - lap.Crest;
    if (fromCrest < -loopSeconds / 2) fromCrest += loopSeconds;
    if (fromCrest >= loopSeconds / 2) fromCrest -= loopSeconds;
    swell += Swell(fromCrest, lap.Rise, lap.Fall, lap.Strength);
  }
  return swell;
}

// The water draining back after a crest: how far the fall of each lap has got.
double LapDrain(int32_t i, int32_t length) {
  const double loopSeconds = static_cast<double>(length) / kRate;
  const double t = static_cast<double>(Wrap(i, length)) / kRate;
  double drain = 0.0;
  for (const TLap& lap : kLaps) {
    double fromCrest = t - lap.Crest;
    if (fromCrest < 0) fromCrest += loopSeconds;
    drain += Swell(fromCrest - 0.35 * lap.Fall, 0.35 * lap.Fall, 0.9 * lap.Fall, lap.Strength);
  }
  return drain;
}

// Adds a short decaying sine at start, wrapping round the loop's end.
void AddLoopedBubble(std::vector<double>& loop, int32_t start, double hz, double amplitude, double decay) {
  std::vector<double> bubble(static_cast<size_t>(Samples(decay * 10)), 0.0);
  AddDecayingSine(bubble, 0, hz, amplitude, decay, 0.003);
  const auto length = static_cast<int32_t>(loop.size());
  for (size_t k = 0; k < bubble.size(); ++k) {
    loop[static_cast<size_t>(Wrap(start + static_cast<int32_t>(k), length))] += bubble[k];
  }
}

std::vector<int16_t> MakeLakeWater() {
  const int32_t length = Samples(kWaterSeconds);
  const int32_t crossfade = Samples(0.5);
  const int32_t preroll = Samples(1.0);  // lets the filters settle
  TNoise noise(0x1A4E);
  TLowpass body1, body2, rumble1, rumble2;
  TStateVariable wash;
  std::vector<double> rendering;
  rendering.reserve(static_cast<size_t>(length + crossfade));
  for (int32_t i = -preroll; i < length + crossfade; ++i) {
    const double swell = LapSwell(i, length);
    const double drain = LapDrain(i, length);
    // Low, soft water, brighter as a lap breaks on the shore.
    const double lapping = body2.Step(body1.Step(noise.Next(), 180 + 420 * swell), 260 + 520 * swell);
    // The deep, steady murmur of the lake under it.
    const double murmur = rumble2.Step(rumble1.Step(noise.Next(), 110), 140);
    // The hiss of water running back down the sand.
    wash.Step(noise.Next(), 650 + 250 * drain, 1.1);
    const double sample = lapping * (0.35 + 1.6 * swell) + murmur * 2.2 + wash.Band() * 0.05 * drain;
    if (i >= 0) rendering.push_back(sample);
  }
  std::vector<double> loop = CloseLoop(rendering, length, crossfade);
  // A few small bubbles and clucks where the laps break.
  for (const TLap& lap : kLaps) {
    const int32_t bubbles = 2 + noise.Below(3);
    for (int32_t b = 0; b < bubbles; ++b) {
      const double at = lap.Crest + noise.Between(-0.15, 0.6);
      const double hz = noise.Between(380, 820);
      const double decay = noise.Between(0.012, 0.03);
      AddLoopedBubble(loop, Samples(at), hz, 0.02 * lap.Strength, decay);
    }
  }
  return ToPcm16(loop, 0.40);
}

// ---- Bird calls (played now and then) ---------------------------------------

struct TNote {
  double At, Length;    // seconds
  double FromHz, ToHz;  // a glide over the note
  double TrillHz, TrillDepthHz;
  double Level;
};

// A small songbird's phrase: two rising calls, a slur down, a trill and a
// few chips, then a softer answer from further off.
constexpr std::array<TNote, 11> kPhrase = {{
    {0.06, 0.09, 3200, 4300, 0, 0, 0.8},
    {0.22, 0.09, 3300, 4400, 0, 0, 0.85},
    {0.40, 0.13, 4700, 3100, 0, 0, 1.0},
    {0.64, 0.38, 3900, 3700, 27, 420, 0.7},
    {1.12, 0.05, 3000, 3600, 0, 0, 0.6},
    {1.22, 0.05, 3000, 3650, 0, 0, 0.6},
    {1.32, 0.05, 3050, 3700, 0, 0, 0.55},
    {1.62, 0.10, 3500, 4500, 0, 0, 0.3},
    {1.78, 0.10, 3500, 4550, 0, 0, 0.3},
    {1.95, 0.14, 4800, 3300, 0, 0, 0.32},
    {2.16, 0.22, 4000, 3850, 24, 380, 0.22},
}};

constexpr double kBirdsSeconds = 2.6;

void AddNote(std::vector<double>& samples, const TNote& note, double pitch) {
  const int32_t start = Samples(note.At), length = Samples(note.Length);
  double phase = 0.0;
  for (int32_t t = 0; t < length; ++t) {
    const double along = static_cast<double>(t) / length;
    const double seconds = static_cast<double>(t) / kRate;
    const double hz = pitch * (note.FromHz + (note.ToHz - note.FromHz) * along +
                               note.TrillDepthHz * SineTurns(note.TrillHz * seconds));
    phase += hz / kRate;
    phase -= static_cast<int32_t>(phase);
    const double window = SineTurns(0.5 * along);
    const double tone = SineTurns(phase) + 0.12 * SineTurns(2 * phase);
    samples[static_cast<size_t>(start + t)] += note.Level * window * window * tone;
  }
}

std::vector<int16_t> MakeBirds() {
  TNoise noise(0xB1D5);
  std::vector<double> dry(static_cast<size_t>(Samples(kBirdsSeconds)), 0.0);
  for (const TNote& note : kPhrase) AddNote(dry, note, noise.Between(0.97, 1.03));
  // Two faint echoes from the far shore.
  std::vector<double> wet = dry;
  for (const auto& [delaySeconds, level] : {std::pair{0.085, 0.22}, std::pair{0.19, 0.1}}) {
    const int32_t delay = Samples(delaySeconds);
    for (size_t i = static_cast<size_t>(delay); i < wet.size(); ++i) wet[i] += level * dry[i - static_cast<size_t>(delay)];
  }
  FadeEnds(wet, Samples(0.01), Samples(0.05));
  return ToPcm16(wet, 0.30);
}

// ---- A distant bell (at a fixed interval) -----------------------------------

struct TPartial {
  double Ratio;  // to the bell's prime
  double Level;
  double DecaySeconds;
};

// The partials of a church bell (hum, prime, minor third, fifth, nominal and
// above), the high ones faint and short since the bell is far away.
constexpr std::array<TPartial, 9> kBellPartials = {{
    {0.5, 0.55, 2.6},  {1.0, 0.7, 2.0},   {1.2, 0.5, 1.6},   {1.5, 0.28, 1.2}, {2.0, 0.8, 1.3},
    {2.5, 0.16, 0.8}, {2.67, 0.12, 0.7}, {3.01, 0.09, 0.55}, {4.06, 0.04, 0.4}}};

constexpr double kBellPrimeHz = 196.0;
constexpr double kBellSeconds = 4.5;

std::vector<int16_t> MakeBell() {
  std::vector<double> samples(static_cast<size_t>(Samples(kBellSeconds)), 0.0);
  const int32_t strike = Samples(0.02);
  for (size_t k = 0; k < kBellPartials.size(); ++k) {
    // Each partial as two close tones of unequal strength, whose slow beat is
    // the bell's shimmer; each pair beats at its own rate, so the bell as a
    // whole never fades out and back in.
    const TPartial& partial = kBellPartials[k];
    const double hz = kBellPrimeHz * partial.Ratio;
    const double spread = 0.25 + 0.37 * static_cast<double>(k % 4);
    AddDecayingSine(samples, strike, hz, partial.Level * 0.7, partial.DecaySeconds, 0.006);
    AddDecayingSine(samples, strike, hz + spread, partial.Level * 0.3, partial.DecaySeconds, 0.006);
  }
  // The clapper's thud, softened by the distance.
  TNoise noise(0xBE11);
  TLowpass thud1, thud2;
  for (int32_t i = strike; i < strike + Samples(0.06); ++i) {
    const double envelope = 1.0 - RaisedCosine(static_cast<double>(i - strike) / Samples(0.06));
    samples[static_cast<size_t>(i)] += 3.0 * envelope * thud2.Step(thud1.Step(noise.Next(), 500), 700);
  }
  FadeEnds(samples, Samples(0.01), Samples(1.2));
  return ToPcm16(samples, 0.28);
}

// ---- Wind over the snow (loop) ----------------------------------------------

constexpr double kWindSeconds = 8.0;

// Gusts, periodic in the loop: about 0.2 in a lull, 1 at the strongest.
double Gust(int32_t i, int32_t length) {
  const double t = static_cast<double>(Wrap(i, length)) / length;
  return 0.6 + 0.22 * SineTurns(t + 0.1) + 0.12 * SineTurns(2 * t + 0.37) + 0.06 * SineTurns(3 * t + 0.71);
}

std::vector<int16_t> MakeWind() {
  const int32_t length = Samples(kWindSeconds);
  const int32_t crossfade = Samples(1.0);
  const int32_t preroll = Samples(1.0);
  TNoise noise(0x3A1D);
  TStateVariable whistle, moan;
  TLowpass body1, body2;
  std::vector<double> rendering;
  rendering.reserve(static_cast<size_t>(length + crossfade));
  for (int32_t i = -preroll; i < length + crossfade; ++i) {
    const double gust = Gust(i, length);
    const double later = Gust(i - Samples(0.7), length);
    // Two soft resonances that rise with the gusts, over a breathy body.
    whistle.Step(noise.Next(), 330 + 360 * gust, 0.22);
    moan.Step(noise.Next(), 190 + 150 * later, 0.3);
    const double body = body2.Step(body1.Step(noise.Next(), 220 + 260 * gust), 300 + 300 * gust);
    const double sample = whistle.Band() * 0.5 * gust * gust + moan.Band() * 0.25 * later + body * 1.6 * gust;
    if (i >= 0) rendering.push_back(sample);
  }
  return ToPcm16(CloseLoop(rendering, length, crossfade), 0.30);
}

// ---- Rain (loop) -----------------------------------------------------------

constexpr double kRainSeconds = 5.0;

std::vector<int16_t> MakeRain() {
  const int32_t length = Samples(kRainSeconds);
  const int32_t crossfade = Samples(0.5);
  const int32_t preroll = Samples(0.5);
  const auto total = static_cast<size_t>(preroll + length + crossfade);
  TNoise noise(0x4A17);
  std::vector<double> rendering(total, 0.0);
  // The steady hiss of rain on the lake: noise above about 1 kHz.
  TLowpass below, top, ground1, ground2;
  for (size_t i = 0; i < total; ++i) {
    const double n = noise.Next();
    const double hiss = top.Step(n - below.Step(n, 1100), 6500);
    const double ground = ground2.Step(ground1.Step(noise.Next(), 350), 450);
    rendering[i] = 0.3 * hiss + 0.6 * ground;
  }
  // Countless small drops and now and then a larger one close by.
  const auto addDrops = [&](double perSecond, double loHz, double hiHz, double loLevel, double hiLevel,
                            double loDecay, double hiDecay, double attack) {
    const auto count = static_cast<int32_t>(perSecond * (static_cast<double>(total) / kRate));
    for (int32_t d = 0; d < count; ++d) {
      const int32_t at = noise.Below(static_cast<int32_t>(total));
      const double hz = noise.Between(loHz, hiHz);
      const double level = noise.Between(loLevel, hiLevel);
      const double decay = noise.Between(loDecay, hiDecay);
      AddDecayingSine(rendering, at, hz, level, decay, attack);
    }
  };
  addDrops(110, 2400, 7000, 0.03, 0.12, 0.0015, 0.005, 0.0004);
  addDrops(7, 1500, 3200, 0.1, 0.25, 0.006, 0.012, 0.0006);
  rendering.erase(rendering.begin(), rendering.begin() + preroll);
  return ToPcm16(CloseLoop(rendering, length, crossfade), 0.40);
}

// ---- Distant thunder (played now and then) ----------------------------------

struct TRoll {
  double At, Rise, Fall, Strength;
};

// A first roll and its echoes off the hills, each weaker and longer.
constexpr std::array<TRoll, 4> kRolls = {{
    {0.35, 0.25, 0.9, 1.0}, {1.25, 0.3, 1.1, 0.7}, {2.2, 0.4, 1.3, 0.5}, {3.3, 0.5, 1.4, 0.3}}};

constexpr double kThunderSeconds = 4.8;

std::vector<int16_t> MakeThunder() {
  const int32_t length = Samples(kThunderSeconds);
  TNoise noise(0x7D0E);
  TLowpass rumble1, rumble2, rumble3, drift, growl1, growl2;
  double brown = 0.0;
  std::vector<double> samples(static_cast<size_t>(length), 0.0);
  for (int32_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double envelope = 0.0;
    for (const TRoll& roll : kRolls) envelope += Swell(t - roll.At, roll.Rise, roll.Fall, roll.Strength);
    // Integrated noise, low-passed and freed of its slow drift: a deep,
    // rolling rumble, with a grumble above it that comes with the loudest.
    brown = brown * 0.998 + noise.Next() * 0.05;
    const double low = rumble3.Step(rumble2.Step(rumble1.Step(brown, 120), 160), 200);
    const double rumble = low - drift.Step(low, 25);
    const double grumble = growl2.Step(growl1.Step(noise.Next(), 300), 400);
    samples[static_cast<size_t>(i)] = rumble * envelope + grumble * 0.5 * envelope * envelope;
  }
  FadeEnds(samples, Samples(0.05), Samples(0.8));
  return ToPcm16(samples, 0.55);
}

// ---- The scenes' lists ------------------------------------------------------

constexpr std::array<TDemoSound, 3> kLakeSounds = {{
    {TDemoSoundKind::LakeWater, "lake-water.wav", Loop, 0, 0},
    {TDemoSoundKind::Birds, "lake-birds.wav", RandomInterval, 4, 11},
    {TDemoSoundKind::Bell, "lake-bell.wav", FixedInterval, 25, 0},
}};
constexpr std::array<TDemoSound, 1> kSnowSounds = {{
    {TDemoSoundKind::Wind, "snow-wind.wav", Loop, 0, 0},
}};
constexpr std::array<TDemoSound, 2> kRainSounds = {{
    {TDemoSoundKind::Rain, "rain.wav", Loop, 0, 0},
    {TDemoSoundKind::Thunder, "rain-thunder.wav", RandomInterval, 15, 40},
}};

}  // namespace

std::span<const TDemoSound> DemoSounds(TDemoWeather weather) {
  switch (weather) {
    case TDemoWeather::Snow:
      return kSnowSounds;
    case TDemoWeather::Rain:
      return kRainSounds;
    case TDemoWeather::None:
      break;
  }
  return kLakeSounds;
}

std::vector<int16_t> MakeDemoSound(TDemoSoundKind kind) {
  switch (kind) {
    case TDemoSoundKind::LakeWater:
      return MakeLakeWater();
    case TDemoSoundKind::Birds:
      return MakeBirds();
    case TDemoSoundKind::Bell:
      return MakeBell();
    case TDemoSoundKind::Wind:
      return MakeWind();
    case TDemoSoundKind::Rain:
      return MakeRain();
    case TDemoSoundKind::Thunder:
      return MakeThunder();
  }
  return {};
}

TBytes MakeDemoSoundFile(TDemoSoundKind kind) { return EncodeWave16(MakeDemoSound(kind), kDemoSoundRate, 1); }

}  // namespace qx
