// Hogwash: the desktop and headless program.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/run_loop.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"
#include "engine/sdk/ad_sdk.h"

namespace fs = std::filesystem;

// Where an installed program finds its assets, from its own folder (the build sets it from
// the install layout; a build that compiles this file for another target takes the default).
#ifndef HOGWASH_INSTALLED_ASSETS
#define HOGWASH_INSTALLED_ASSETS "../share/hogwash/assets"
#endif

namespace {
// Why --dev cannot be had with these options or in this build; empty when it can.
std::string devOptionProblem(const hogwash::Options& o) {
  if (!o.dev) return "";
#if HOGWASH_DEV_OVERLAY
  if (o.headless) return "--dev draws over the window; leave out --headless";
  return "";
#else
  return "--dev: this build has no developer overlay (configure with libimgui-dev installed)";
#endif
}

// A number of seconds: finite and above 0 ("nan" and "inf" are no durations).
const CLI::Validator finitePositive(
    [](std::string& text) {
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v <= 0)
        return "expected a number above 0, got '" + text + "'";
      return std::string();
    },
    "SECONDS");

// A window size "WxH" in points, each side 64 to 8192.
const CLI::Validator windowSize(
    [](std::string& text) {
      int w = 0, h = 0;
      char tail = 0;
      if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        return "expected WIDTHxHEIGHT, each 64 to 8192, got '" + text + "'";
      return std::string();
    },
    "WxH");

// "AT,SECONDS": game seconds before the focus goes, real seconds until it comes back.
const CLI::Validator awaySpan(
    [](std::string& text) {
      double at = 0, seconds = 0;
      char tail = 0;
      if (std::sscanf(text.c_str(), "%lf,%lf%c", &at, &seconds, &tail) != 2 || !std::isfinite(at) ||
          !std::isfinite(seconds) || at < 0 || seconds <= 0)
        return "expected AT,SECONDS (AT at least 0, SECONDS above 0), got '" + text + "'";
      return std::string();
    },
    "AT,SECONDS");

// The log file's folder must exist: a log that silently goes nowhere helps nobody.
std::string openLogFile(const std::string& path) {
  if (!engine::Log::setFile(path)) return "--log: cannot write " + path + ": " + std::strerror(errno);
  return "";
}

// The script and the replay are read, and judged, before anything is saved.
std::string readPlayFiles(hogwash::Options& o, const std::string& scriptFile, const std::string& replayFile) {
  std::string error;
  if (!scriptFile.empty() && !(o.script = hogwash::loadScript(scriptFile, error))) return error;
  if (o.script && o.headless && o.script->firstShotLine())
    return scriptFile + ":" + std::to_string(o.script->firstShotLine()) + ": shot needs drawing; leave out --headless";
  if (!replayFile.empty() && !(o.replay = hogwash::loadRecording(replayFile, error))) return error;
  return "";
}
}  // namespace

int main(int argc, char** argv) {
  hogwash::Options o;
  CLI::App cli{"Hogwash: steer the pig, gather the crowd, paint the farm with mud."};
  cli.set_version_flag("--version", std::string("hogwash ") + HOGWASH_VERSION);
  cli.add_flag("--headless", o.headless, "no window: virtual clock, as fast as the CPU allows");
  cli.add_option("--data-dir", o.dataDir, "folder for the save file and analytics (default: XDG data folder)");
  cli.add_option("--seed", o.seed, "seed of the shared random generator");
  cli.add_option("--levels", o.levels, "end the run after N finished levels")->check(CLI::PositiveNumber);
  cli.add_option("--seconds", o.seconds, "end the run after S seconds of game time")->check(finitePositive);
  cli.add_option("--debug-level", o.debugLevel, "play this level template (path under assets/)");
  cli.add_option("--log", o.logFile, "also write the log to FILE");
  cli.add_option("--sound-log", o.soundLog, "write a line to FILE for every sound started");
  cli.add_flag("--check-assets", o.checkAssets, "load every asset and report every problem");
  std::string ads;
  bool offline = false;
  cli.add_flag("--autoplay", o.autoplay, "the built-in test player plays");
  cli.add_flag("--autoplay-idle", o.autoplayIdle,
               "the test player taps the interface's controls but never steers (implies --autoplay)");
  cli.add_option("--autoplay-first-tap", o.autoplayFirstTap,
                 "the test player first taps, once, the control that calls METHOD (implies --autoplay)");
  cli.add_option("--screenshot", o.screenshot, "write a PNG of the last drawn frame at the end of the run");
  cli.add_flag("--fps", o.fps, "show the frame rate in the top-left corner");
  cli.add_flag("--dev", o.dev, "open the developer overlay (F1 hides and shows it)");
  std::string size, away;
  cli.add_option("--size", size, "window size in points, e.g. 540x960 (portrait 9:16)")->check(windowSize);
  cli.add_flag("--gles", o.gles, "draw with OpenGL ES 3.0 (also HOGWASH_GLES=1)");
  cli.add_option("--debug-away", away, "the window loses the focus at AT game seconds for SECONDS real seconds")
      ->check(awaySpan);
  cli.add_option("--ads", ads, "ad network simulation settings KEY=VALUE,...");
  cli.add_flag("--offline", offline, "report no network");
  std::string scriptFile, replayFile;
  cli.add_option("--script", scriptFile, "play the timed pointer lines of FILE (see the README)");
  cli.add_option("--record", o.recordFile, "write this run's seed, options and pointer events to FILE");
  auto* replay = cli.add_option("--replay", replayFile, "play a recorded run again, frame for frame");
  // A replay takes its seed, options and pointer from the recording, its end from its last frame.
  for (const char* taken : {"--seed", "--debug-level", "--ads", "--offline", "--autoplay", "--autoplay-idle",
                            "--autoplay-first-tap", "--script", "--record", "--levels", "--seconds"})
    replay->excludes(cli.get_option(taken));
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;  // --help and --version end well; every bad option ends with 2
  }
  if (std::string bad = devOptionProblem(o); !bad.empty()) {
    std::fprintf(stderr, "hogwash: %s\n", bad.c_str());
    return 2;
  }
  if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height);
  if (!away.empty()) std::sscanf(away.c_str(), "%lf,%lf", &o.awayAt, &o.awaySeconds);
  if (std::string bad = readPlayFiles(o, scriptFile, replayFile); !bad.empty()) {
    std::fprintf(stderr, "hogwash: %s\n", bad.c_str());
    return 2;
  }
  if (o.replay) {
    o.seed = o.replay->seed;
    if (auto* v = o.replay->option("debug-level")) o.debugLevel = *v;
    if (auto* v = o.replay->option("ads")) ads = *v;
    offline = o.replay->option("offline") != nullptr;
  }
  engine::sdk::AdNetwork adNetwork;
  if (std::string bad = engine::sdk::applyAdOverrides(adNetwork, ads); !bad.empty()) {
    std::fprintf(stderr, "hogwash: %s\n", bad.c_str());
    return 2;
  }

  if (!o.logFile.empty())
    if (std::string bad = openLogFile(o.logFile); !bad.empty()) {
      std::fprintf(stderr, "hogwash: %s\n", bad.c_str());
      return 2;
    }
  if (!o.soundLog.empty() && !engine::Audio::setLogFile(o.soundLog)) {
    std::fprintf(stderr, "hogwash: --sound-log: cannot write %s: %s\n", o.soundLog.c_str(), std::strerror(errno));
    return 2;
  }
  // The assets installed beside the program, else the source tree it was built from;
  // HOGWASH_ASSETS_DIR overrides both.
  if (const fs::path installed = fs::path(engine::programFolder()) / HOGWASH_INSTALLED_ASSETS;
      !engine::programFolder().empty() && fs::is_directory(installed / "settings"))
    engine::Assets::setRoot(installed.lexically_normal().string());
  if (const char* dir = std::getenv("HOGWASH_ASSETS_DIR"); dir && *dir) engine::Assets::setRoot(dir);

  if (o.checkAssets) {
    auto problems = engine::Assets::checkAll();
    for (auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty()) {
      std::fprintf(stderr, "hogwash: %zu asset problem(s)\n", problems.size());
      return 1;
    }
    std::printf("assets ok\n");
    return 0;
  }

  if (!o.dataDir.empty()) engine::DataFolder::set(o.dataDir);
  // One program per data folder: two would overwrite each other's progress.
  if (engine::DataFolder::Lock lock = engine::DataFolder::lock(); !lock.ok) {
    if (lock.heldElsewhere) {
      std::fprintf(stderr, "hogwash: %s\n", lock.error.c_str());
      return 1;
    }
    engine::Log::warning(lock.error);  // saving will say for itself whether it works
  }
  // One seed for the run (a recording keeps it): the one asked for, or the clock's.
  if (!o.seed) o.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine::Random::seed(*o.seed);
  if (!o.debugLevel.empty()) o.playOptions.emplace_back("debug-level", o.debugLevel);
  if (!ads.empty()) o.playOptions.emplace_back("ads", ads);
  if (offline) o.playOptions.emplace_back("offline", "");

  // The ad network simulation: settings/ads.json, then --ads, then --offline; its own
  // generator follows the run's seed, so a seeded run repeats.
  try {
    adNetwork = engine::Assets::load<engine::sdk::AdSettings>("settings/ads.json")->network;
  } catch (const engine::AssetError& e) {
    std::fprintf(stderr, "hogwash: %s\n", e.what());
    return 1;
  }
  engine::sdk::applyAdOverrides(adNetwork, ads);
  if (offline) adNetwork.reachable = false;
  engine::sdk::AdSdk::instance().configure(adNetwork, *o.seed);

  try {
    return hogwash::run(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hogwash: %s\n", e.what());
    return 1;
  }
}
