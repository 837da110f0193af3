/*
 * Turns script text into a time-ordered list of steps and plays that list into a pointer tracker.
 * Loading reads the file and hands its text to the parser, which splits each line into words and
 * carries one running clock from line to line; the first fault drops the whole script. The player
 * walks the finished list by index and relies on its times never going back, since it stops at the
 * first step that is not yet due.
 */
#include "app/script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "engine/core/files.h"

namespace hogwash {

namespace {
using Verb = ScriptStep::Verb;

// The whole word must be a finite number: "1.5s" fails because strtod stops at the "s", and "inf"
// or "1e999" fails the isfinite test. `out` is overwritten even when the result is false.
bool number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end != text.c_str() && *end == '\0' && std::isfinite(out);
}

struct LineReader {
  std::vector<std::string> words;
  size_t next = 0;
  std::string error;
  bool more() const { return next < words.size(); }
  bool word(std::string& out, const char* what) {
    if (!more()) return fail(std::string("expected ") + what);
    out = words[next++];
    return true;
  }
  bool seconds(double& out, const char* what) {
    std::string w;
    if (!word(w, what)) return false;
    if (!number(w, out) || out < 0) return fail(std::string("expected ") + what + ", got '" + w + "'");
    return true;
  }
  // Coordinates go through seconds(), so a negative one is refused like a negative time.
  bool point(ScriptStep& step) {
    double x = 0, y = 0;
    if (!seconds(x, "a point X Y") || !seconds(y, "a point X Y")) return false;
    step.x = static_cast<float>(x);
    step.y = static_cast<float>(y);
    return true;
  }
  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

// One line's step; false with `r.error` on a fault. `time` is the running clock of the
// script, set by `at T` and moved on by `wait S`; a wait alone is no step (`step.line` 0).
bool parseLine(LineReader& r, double& time, ScriptStep& step) {
  std::string verb;
  // Cannot fail here: parseScript skips lines without words.
  r.word(verb, "a verb");
  if (verb == "at") {
    double t = 0;
    if (!r.seconds(t, "a time in seconds")) return false;
    // words[1] is the time as typed, since `at` was words[0]. An equal time passes; only going
    // back is refused, which keeps the steps in order.
    if (t < time) return r.fail("time " + r.words[1] + " is before the line above");
    time = t;
    if (!r.word(verb, "a verb after the time")) return false;
  } else if (verb == "wait") {
    double s = 0;
    if (!r.seconds(s, "seconds to wait")) return false;
    // The clock keeps the wait for later lines: after `at 1.5 tap 270 700`, a lone `wait 0.5` puts
    // the next line without a time at 2.0.
    time += s;
    if (!r.more()) {
      step.line = 0;  // a wait alone is no step
      return true;
    }
    r.word(verb, "a verb");
  }
  step.at = time;
  if (verb == "press" || verb == "move" || verb == "tap") {
    step.verb = verb == "press" ? Verb::Press : verb == "move" ? Verb::Move : Verb::Tap;
    if (!r.point(step)) return false;
  } else if (verb == "release") {
    step.verb = Verb::Release;
  } else if (verb == "shot") {
    step.verb = Verb::Shot;
    if (!r.word(step.file, "a file name")) return false;
  } else if (verb == "quit") {
    step.verb = Verb::Quit;
  } else {
    return r.fail("unknown verb '" + verb + "' (press, move, release, tap, wait, shot, quit)");
  }
  if (r.more()) return r.fail("unexpected '" + r.words[r.next] + "' at the end of the line");
  return true;
}
}  // namespace

int Script::firstShotLine() const {
  for (const auto& s : steps)
    if (s.verb == Verb::Shot) return s.line;
  return 0;
}

std::optional<Script> parseScript(const std::string& text, const std::string& path, std::string& error) {
  Script script{path, {}};
  std::istringstream in(text);
  std::string raw;
  double time = 0;
  for (int n = 1; std::getline(in, raw); ++n) {
    // A # cuts the line wherever it stands, even inside a file name.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    LineReader r;
    std::istringstream words(raw);
    for (std::string w; words >> w;) r.words.push_back(w);
    if (r.words.empty()) continue;
    ScriptStep step;
    step.line = n;
    if (!parseLine(r, time, step)) {
      error = path + ":" + std::to_string(n) + ": " + r.error;
      return std::nullopt;
    }
    // Line numbers start at 1, so 0 can only mark a lone wait.
    if (step.line) script.steps.push_back(step);
  }
  return script;
}

std::optional<Script> loadScript(const std::string& path, std::string& error) {
  engine::FileText file = engine::readFileChecked(path);
  if (file.status != engine::FileText::Ok) {
    error = path + ": cannot read the script: " + file.error;
    return std::nullopt;
  }
  return parseScript(file.text, path, error);
}

ScriptPlayer::ScriptPlayer(Script script, engine::PointerTracker& pointer)
    : script_(std::move(script)), pointer_(pointer) {}

void ScriptPlayer::feed(double now) {
  // The held tap is released before any step that is now due. With a tap and a shot both at 1.0,
  // the first call presses and leaves the loop, and the next call releases and then queues the
  // shot.
  if (tapHeld_) {
    pointer_.mouseUp(x_, y_);
    tapHeld_ = false;
  }
  for (; next_ < script_.steps.size() && script_.steps[next_].at <= now && !tapHeld_ && !quit_; ++next_) {
    const ScriptStep& s = script_.steps[next_];
    switch (s.verb) {
      case Verb::Press:
        // The position is stored while it is passed on, because a release has no coordinates of
        // its own and reuses the last ones.
        pointer_.mouseDown(x_ = s.x, y_ = s.y);
        break;
      case Verb::Move:
        pointer_.mouseMove(x_ = s.x, y_ = s.y);
        break;
      case Verb::Release:
        pointer_.mouseUp(x_, y_);
        break;
      case Verb::Tap:
        pointer_.mouseDown(x_ = s.x, y_ = s.y);
        tapHeld_ = true;
        break;
      case Verb::Shot:
        shots_.push_back(s.file);
        break;
      case Verb::Quit:
        // Ends the loop for good: steps after a quit are never played, even when due.
        quit_ = true;
        break;
    }
  }
}

// Leaves the list empty, so each shot is handed out once.
std::vector<std::string> ScriptPlayer::takeShots() { return std::exchange(shots_, {}); }

}  // namespace hogwash
