#pragma once
// The one process-wide pseudo-random generator that the wave generator, the
// weather effects and the sound scheduler draw from. It is reseeded from a
// seed source; the default source is the clock, and tests or a
// reproducible render install a fixed one.

#include <cstdint>
#include <optional>

namespace qx {

class ISeedSource {
 public:
  virtual ~ISeedSource() = default;
  // The seed for the next reseed.
  virtual uint32_t NextSeed() = 0;
};

// Seeds from the system clock.
class TClockSeedSource : public ISeedSource {
 public:
  uint32_t NextSeed() override;
};

// Gives the same seed at every reseed, so every run draws the same numbers.
class TFixedSeedSource : public ISeedSource {
 public:
  explicit TFixedSeedSource(uint32_t seed) : Seed_(seed) {}
  uint32_t NextSeed() override { return Seed_; }

 private:
  uint32_t Seed_;
};

// A 32-bit linear congruential generator; Next(n) scales the state into 0..n-1.
class TRandom {
 public:
  explicit TRandom(uint32_t seed = 0) : State_(seed) {}
  void SetSeed(uint32_t seed) { State_ = seed; }
  // A uniformly distributed r with 0 <= r < n; 0 when n <= 0.
  int32_t Next(int32_t n);

 private:
  uint32_t State_;
};

TRandom& ProcessRandom();

// Random(n) of the process-wide generator.
int32_t Random(int32_t n);

// Reseeds the process-wide generator from the installed seed source.
void Randomize();

// Installs the seed source that Randomize uses; nullptr restores the clock.
// The source must outlive its installation.
void SetSeedSource(ISeedSource* source);

// Installs a fixed seed source while it lives when given a seed (a
// reproducible run); without one the clock's stays.
class TSeedScope {
 public:
  explicit TSeedScope(std::optional<uint32_t> seed) {
    if (!seed) return;
    Source_.emplace(*seed);
    SetSeedSource(&*Source_);
  }
  ~TSeedScope() {
    if (Source_) SetSeedSource(nullptr);
  }
  TSeedScope(const TSeedScope&) = delete;
  TSeedScope& operator=(const TSeedScope&) = delete;

 private:
  std::optional<TFixedSeedSource> Source_;
};

// Lends the process-wide generator the state of one of its own while it
// lives, and takes the state back, advanced by what was drawn, when it
// goes (also when an error leaves the scope): the draws inside come from
// that generator alone, and the process-wide one continues afterwards as if
// nothing had been drawn.
class TRandomScope {
 public:
  explicit TRandomScope(TRandom& own) : Own_(own), Outside_(ProcessRandom()) { ProcessRandom() = own; }
  ~TRandomScope() {
    Own_ = ProcessRandom();
    ProcessRandom() = Outside_;
  }
  TRandomScope(const TRandomScope&) = delete;
  TRandomScope& operator=(const TRandomScope&) = delete;

 private:
  TRandom& Own_;
  TRandom Outside_;
};

}  // namespace qx
