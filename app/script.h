#pragma once
// Scripted play: a text file of timed lines that drives the program through the same
// pointer path the mouse takes, so a script does only what a person could do.
//
//   # the start screen, then the shop
//   at 1.5 tap 270 700      # game seconds; window points, top-left origin
//   wait 0.5                # half a second later ...
//   press 270 600
//   wait 0.2 move 300 500   # a wait may lead a line, as `at` does
//   release
//   shot shop.png           # a PNG of the frame drawn at that moment
//   quit
//
// A line without `at` happens when the one before it did (plus any `wait`).
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace hogwash {

struct ScriptStep {
  enum class Verb { Press, Move, Release, Tap, Shot, Quit };
  double at = 0;  // game seconds
  Verb verb = Verb::Quit;
  float x = 0, y = 0;  // window points, top-left origin
  std::string file;    // of a shot
  int line = 0;
};

struct Script {
  std::string path;
  std::vector<ScriptStep> steps;  // in time order
  // The line of the first shot, 0 when there is none.
  int firstShotLine() const;
};

// Reads a script. On a fault: nothing, and `error` says "FILE:LINE: what is wrong".
std::optional<Script> loadScript(const std::string& path, std::string& error);
// The same from text already read (`path` only names it in errors).
std::optional<Script> parseScript(const std::string& text, const std::string& path, std::string& error);

// Plays a script into a pointer tracker as game time passes.
class ScriptPlayer {
 public:
  ScriptPlayer(Script script, engine::PointerTracker& pointer);
  // Feeds every step whose time has come by game time `now`. A tap's release follows
  // one call later, as a finger lifts a frame after it lands.
  void feed(double now);
  // Shots that became due since the last call.
  std::vector<std::string> takeShots();
  bool quitRequested() const { return quit_; }
  bool done() const { return next_ >= script_.steps.size() && !tapHeld_; }

 private:
  Script script_;
  engine::PointerTracker& pointer_;
  size_t next_ = 0;
  float x_ = 0, y_ = 0;  // where the pointer last was
  bool tapHeld_ = false;
  bool quit_ = false;
  std::vector<std::string> shots_;
};

}  // namespace hogwash
