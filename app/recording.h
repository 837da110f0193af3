#pragma once
// Record and replay: a small versioned text file with what a run needs to be played
// again frame for frame: the program version, the seed, the options that change play,
// the clock, the window size, and every pointer event with the frame that takes it.
//
//   hogwash-replay 1
//   version 0.1.0
//   seed 1
//   clock virtual          # or "wall": then each frame's seconds follow as "N dt S"
//   screen 540 960
//   save-at-start none     # or a hash of the save file the run started from
//   option debug-level levels/level_1.json
//   frames
//   41 down 270 479
//   42 up 270 479
//   end 1800
//
// The events are recorded where pointers are fed (engine::Input), so whoever fed them,
// the mouse, a script or the test player, the replay needs nothing else.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/input.h"

namespace hogwash {

struct Recording {
  std::string version;
  uint64_t seed = 0;
  bool wallClock = false;
  int screenW = 0, screenH = 0;
  std::string saveAtStart = "none";
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
  struct Event {
    int frame;
    engine::PointerEvent kind;
    engine::Vec2 at;
  };
  std::vector<Event> events;  // by frame, in feeding order
  std::vector<float> deltas;  // a wall clock's seconds of frames 1, 2, ...
  int endFrame = 0;

  const std::string* option(const std::string& name) const;
};

// Reads a recording. On a fault (unreadable, another version, truncated, nonsense):
// nothing, and `error` says "FILE:LINE: what is wrong".
std::optional<Recording> loadRecording(const std::string& path, std::string& error);
std::optional<Recording> parseRecording(const std::string& text, const std::string& path, std::string& error);

// A short hash of a save file's text ("none" when there is no file).
std::string saveFingerprint(const std::optional<std::string>& text);

// Writes a recording as the run goes: the header at once, each frame's events once the
// frame has taken them, the end line last (a file without it reads as truncated).
class Recorder {
 public:
  // False with `error` when the file cannot be written.
  bool open(const std::string& path, const Recording& header, std::string& error);
  // Events fed since the last call belong to `frame` (called once the frame took them).
  void takeEvents(int frame);
  void frameDelta(int frame, float seconds);
  void finish(int endFrame);
  ~Recorder();

 private:
  std::ofstream out_;
  std::vector<std::pair<engine::PointerEvent, engine::Vec2>> pending_;
  bool fed_ = false;
  engine::Vec2 last_{0};  // where the last event fed put the pointer
};

// Feeds a recording's events back into engine::Input at their frames.
class ReplayFeeder {
 public:
  explicit ReplayFeeder(const Recording& r) : r_(r) {}
  // Feeds the events of `frame` (called before the frame reads the pointer).
  void feed(int frame);
  // The recorded seconds of `frame` on a wall clock.
  float delta(int frame) const;

 private:
  const Recording& r_;
  size_t next_ = 0;
};

}  // namespace hogwash
