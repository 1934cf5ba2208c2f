#pragma once
// Stand-ins for the seams every layer above the scene uses: a clock the test
// moves, a temporary directory of the test's own (or of names only), a
// settings store in memory, and a mixer (with its factory) that records what
// it is asked. Header-only and without GoogleTest, so that the benchmarks
// use the same ones.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/uClock.h"
#include "common/uErrors.h"
#include "common/uTempFiles.h"
#include "scene/uByteWriter.h"
#include "config/uSettingsStore.h"
#include "sound/uWaveMix.h"
#include "sound/uWaveMixFactory.h"

namespace qx::test {

// Time moves only when the test or a sleep moves it.
class TFakeClock : public IClock {
 public:
  explicit TFakeClock(uint32_t now = 100000) : Now(now) {}
  uint32_t TickCount() override { return Now; }
  void Sleep(uint32_t milliseconds) override {
    Sleeps.push_back(milliseconds);
    Now += milliseconds;
  }
  uint32_t Now;
  std::vector<uint32_t> Sleeps;
};

// The temporary directory is a fresh directory of the test. Like the
// platforms' own: a link is no regular file, and deleting removes the name
// itself (a link, never what it points to), never a directory.
class TDirectoryTempFiles : public ITempFiles {
 public:
  std::string Directory() override { return Dir.Path().string() + "/"; }
  bool Exists(const std::string& path) override {
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored));
  }
  void Delete(const std::string& path) override {
    if (FailDeletes) throw EQxError("delete failed");
    std::error_code ignored;
    const auto status = std::filesystem::symlink_status(path, ignored);
    const bool readOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    if (!std::filesystem::is_directory(status) && !(KeepsReadOnlyFiles && readOnly)) {
      std::filesystem::remove(path, ignored);
    }
    Deleted.push_back(path);
  }
  // The names of the files left in the directory.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path())) names.insert(entry.path().filename().string());
    return names;
  }
  TTempDir Dir;
  std::vector<std::string> Deleted;
  // As DeleteFileA does: a read-only file is not deleted.
  bool KeepsReadOnlyFiles = false;
  // Every delete raises instead.
  bool FailDeletes = false;
};

// A temporary directory of names only ("/tmp/"): a file exists once the
// test puts its name in Files, and deleting takes the name out.
class TNamesTempFiles : public ITempFiles {
 public:
  std::string Directory() override { return "/tmp/"; }
  bool Exists(const std::string& path) override { return Files.count(path) > 0; }
  void Delete(const std::string& path) override { Files.erase(path); }
  std::set<std::string> Files;
};

// Empty, it is a missing settings file: every setting at its default.
class TMemorySettingsStore : public ISettingsStore {
 public:
  std::optional<std::string> Read(const std::string& section, const std::string& key) override {
    const auto found = Values.find(section + "/" + key);
    if (found == Values.end()) return std::nullopt;
    return found->second;
  }
  bool Write(const std::string& section, const std::string& key, const std::string& value) override {
    Values[section + "/" + key] = value;
    return true;
  }
  std::string Path() const override { return "memory.ini"; }
  std::map<std::string, std::string> Values;  // "Config/Stretch" -> "0"
};

// A mixer that opens any existing file (and, when IsWave is set, only the
// contents it accepts) and remembers each play. Every call is also logged
// as a line of text ("OpenWave ~QXTemp.wav", "Play 0 1 6 0", "Stop 0"),
// into a log of its own or one it shares with its factory.
// Made over a clock and a temporary directory, it opens the files that
// directory says exist, stamps each play with the clock's time and keeps
// the channel busy for PlayMs after it.
class TRecordingMixer : public IWaveMix {
 public:
  struct TPlay {
    int Channel;
    TWaveHandle Wave;
    uint32_t Flags;
    uint32_t LoopCount;
    uint32_t Tick = 0;  // the clock's time of the play (0 without a clock)
  };
  TRecordingMixer() : Calls_(&OwnCalls_) {}
  explicit TRecordingMixer(std::vector<std::string>& calls) : Calls_(&calls) {}
  TRecordingMixer(TFakeClock& clock, ITempFiles& files) : Calls_(&OwnCalls_), Clock_(&clock), Files_(&files) {}

  void SetChannels(uint32_t mask) override {
    Channels = mask;
    Log("SetChannels " + std::to_string(mask));
  }
  void SetActivated(bool activated) override {
    if (activated && FailActivation) throw EWaveMixError("no device");
    Activated = activated;
    Log(activated ? "Activate" : "Deactivate");
  }
  TWaveHandle OpenWave(const std::string& fileName) override {
    OpenAttempts.push_back(fileName);
    const bool exists = Files_ ? Files_->Exists(fileName) : std::filesystem::is_regular_file(fileName);
    if (!exists) throw EWaveMixError("cannot open " + fileName);
    if (Unreadable.count(fileName) || (IsWave && !IsWave(ReadFileBytes(fileName)))) {
      throw EWaveMixError(fileName + ": not a wave");
    }
    Opened.push_back(fileName);
    Log("OpenWave " + std::filesystem::path(fileName).filename().string());
    return static_cast<TWaveHandle>(Opened.size());
  }
  void Play(int channel, TWaveHandle wave, uint32_t flags, uint32_t loopCount) override {
    if (FailPlays.count(channel)) throw EWaveMixError("cannot play");
    const uint32_t now = Clock_ ? Clock_->Now : 0;
    Plays.push_back({channel, wave, flags, loopCount, now});
    BusyUntil_[channel] = std::max(BusyUntil_[channel], static_cast<uint64_t>(now)) + PlayMs;
    Log("Play " + std::to_string(channel) + " " + std::to_string(wave) + " " + std::to_string(flags) + " " +
        std::to_string(loopCount));
  }
  bool ChannelPlaying(int channel) override { return Clock_ && Clock_->Now < BusyUntil_[channel]; }
  void StopChannel(int channel) override {
    BusyUntil_[channel] = 0;
    Log("Stop " + std::to_string(channel));
  }

  const std::vector<std::string>& Calls() const { return *Calls_; }
  std::vector<TPlay> PlaysOn(int channel) const {
    std::vector<TPlay> plays;
    for (const TPlay& play : Plays) {
      if (play.Channel == channel) plays.push_back(play);
    }
    return plays;
  }

  uint32_t Channels = 0;
  bool Activated = false;
  bool FailActivation = false;
  std::set<std::string> Unreadable;
  std::set<int> FailPlays;  // a play on one of these channels raises
  uint32_t PlayMs = 0;      // with a clock: how long each play keeps its channel busy
  std::function<bool(const TBytes&)> IsWave;
  std::vector<std::string> OpenAttempts;  // every name asked for, opened or not
  std::vector<std::string> Opened;        // by handle - 1
  std::vector<TPlay> Plays;

 private:
  void Log(const std::string& line) { Calls_->push_back(line); }
  std::vector<std::string> OwnCalls_;
  std::vector<std::string>* Calls_;
  TFakeClock* Clock_ = nullptr;
  ITempFiles* Files_ = nullptr;
  std::map<int, uint64_t> BusyUntil_;
};

// Hands out recording mixers that log into its Calls (the last one kept
// reachable for the test), or fails.
class TRecordingMixerFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig& config) override {
    Configs.push_back(config);
    Calls.push_back("Create");
    if (FailCreate) throw EWaveMixError("no output device");
    auto mixer = std::make_unique<TRecordingMixer>(Calls);
    mixer->FailActivation = FailActivation;
    mixer->IsWave = IsWave;
    Mixer = mixer.get();
    return mixer;
  }
  bool FailCreate = false;
  bool FailActivation = false;
  std::function<bool(const TBytes&)> IsWave;
  std::vector<TMixConfig> Configs;
  std::vector<std::string> Calls;
  TRecordingMixer* Mixer = nullptr;
};

}  // namespace qx::test
