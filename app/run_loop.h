#pragma once
// Runs the game: scenes, frames and the end conditions of the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/recording.h"
#include "app/script.h"

namespace hogwash {

struct Options {
  bool headless = false;
  std::string dataDir;
  std::optional<uint64_t> seed;
  int levels = 0;
  double seconds = 0;
  std::string debugLevel;
  std::string logFile;
  std::string soundLog;  // a line for every sound started
  std::string screenshot;
  bool checkAssets = false;
  bool autoplay = false;
  bool autoplayIdle = false;     // the test player only taps controls
  bool fps = false;              // the frame-rate counter in the top-left corner
  std::string autoplayFirstTap;  // a control the test player taps once before the others
  bool dev = false;              // the developer overlay (F1 hides and shows it)
  // The window and its drawing.
  int width = 540, height = 960;  // window size in points (--size WxH)
  bool gles = false;              // an OpenGL ES 3.0 context instead of desktop GL 3.3 core
  // At awayAt seconds of game time the window loses the focus for awaySeconds real seconds.
  double awayAt = -1, awaySeconds = 0;
  std::optional<Script> script;  // scripted pointer play (--script)
  std::string recordFile;        // --record: where this run's pointer events go
  // The options that change play, as a recording keeps them (name, value; "" for a flag).
  std::vector<std::pair<std::string, std::string>> playOptions;
  std::optional<Recording> replay;  // --replay: a recording to play back
};

int run(const Options& o);

}  // namespace hogwash
