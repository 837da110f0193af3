/*
 * Turns a run into a text recording and turns that text back into pointer events. Recorder writes
 * the header when it opens and then listens to engine::Input, holding events until the run loop
 * says which frame took them. Reading goes line by line: headerLine takes the lines up to
 * "frames", BodyReader takes the rest, and the first bad line ends the parse with its number.
 * ReplayFeeder then walks the parsed events with a cursor, so its frames must be asked for in
 * rising order.
 */
#include "app/recording.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/core/files.h"
#include "engine/core/time.h"

namespace hogwash {

namespace {
constexpr int kFormat = 1;
constexpr const char* kMagic = "hogwash-replay";

// The whole text must be one decimal number within lo to hi. `out` is overwritten even when the
// answer is false, so callers use it only after true.
bool integer(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lo && out <= hi;
}

// The finite test refuses "nan" and "inf", which strtof accepts, and numbers too large for a
// float, which it turns into infinity.
bool real(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtof(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

std::string text(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);  // reads back to the same float
  return buf;
}

const char* kindName(engine::PointerEvent e) {
  switch (e) {
    case engine::PointerEvent::Down:
      return "down";
    case engine::PointerEvent::Move:
      return "move";
    case engine::PointerEvent::Up:
      return "up";
  }
  return "move";
}

// Runs of white space count as one gap, so a blank line gives an empty list. parseRecording skips
// those, which is why the line readers can use w[0] unchecked.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Reads the lines after the header: events, frame seconds and the end.
struct BodyReader {
  Recording& r;
  bool ended = false;
  int lastFrame = 0;

  // "" when the line is good, else what is wrong with it.
  std::string line(const std::vector<std::string>& w) {
    if (ended) return "a line after the end";
    long long n = 0;
    if (w[0] == "end") {
      if (w.size() != 2 || !integer(w[1], lastFrame, INT32_MAX, n)) return "expected 'end FRAME' after the last event";
      // On a wall clock each played frame needs its seconds: "end 3" is good only after the dt
      // lines of frames 1, 2 and 3.
      if (r.wallClock && r.deltas.size() != static_cast<size_t>(n)) return "frame seconds missing before the end";
      r.endFrame = static_cast<int>(n);
      ended = true;
      return "";
    }
    // Frames count from 1 and may repeat but not go back: after a line for frame 41, another 41 or
    // a 42 is good and 40 is refused. ReplayFeeder relies on this order.
    if (!integer(w[0], lastFrame > 0 ? lastFrame : 1, INT32_MAX, n))
      return "expected a frame number, not before the one above";
    lastFrame = static_cast<int>(n);
    if (w.size() == 3 && w[1] == "dt") {
      float s = 0;
      if (!r.wallClock) return "frame seconds in a recording on the virtual clock";
      if (!real(w[2], s) || s < 0 || s > engine::Time::kMaxDelta) return "bad frame seconds '" + w[2] + "'";
      // Frame n's seconds land at index n - 1, where ReplayFeeder::delta looks for them, so a gap
      // or a repeat is refused.
      if (r.deltas.size() + 1 != static_cast<size_t>(n)) return "frame seconds out of order";
      r.deltas.push_back(s);
      return "";
    }
    Recording::Event e{lastFrame, engine::PointerEvent::Move, {}};
    if (w.size() != 4) return "expected 'FRAME down|move|up X Y'";
    if (w[1] == "down")
      e.kind = engine::PointerEvent::Down;
    else if (w[1] == "up")
      e.kind = engine::PointerEvent::Up;
    else if (w[1] != "move")
      return "unknown event '" + w[1] + "'";
    if (!real(w[2], e.at.x) || !real(w[3], e.at.y)) return "bad point '" + w[2] + " " + w[3] + "'";
    r.events.push_back(e);
    return "";
  }
};

// One header line; "" when good.
std::string headerLine(Recording& r, const std::vector<std::string>& w) {
  long long n = 0;
  const std::string& key = w[0];
  if (key == "version" && w.size() == 2) {
    r.version = w[1];
  } else if (key == "seed" && w.size() == 2) {
    char* end = nullptr;
    errno = 0;
    r.seed = std::strtoull(w[1].c_str(), &end, 10);
    // strtoull takes "-1" and wraps it to a huge value, so the sign is refused here; errno catches
    // a number too large for 64 bits.
    if (errno || *end || w[1][0] == '-') return "bad seed '" + w[1] + "'";
  } else if (key == "clock" && w.size() == 2 && (w[1] == "virtual" || w[1] == "wall")) {
    r.wallClock = w[1] == "wall";
  } else if (key == "screen" && w.size() == 3) {
    if (!integer(w[1], 1, 100000, n)) return "bad screen size";
    r.screenW = static_cast<int>(n);
    if (!integer(w[2], 1, 100000, n)) return "bad screen size";
    r.screenH = static_cast<int>(n);
  } else if (key == "save-at-start" && w.size() == 2) {
    r.saveAtStart = w[1];
  } else if (key == "option" && (w.size() == 2 || w.size() == 3)) {
    r.options.emplace_back(w[1], w.size() == 3 ? w[2] : "");
  } else {
    return "unknown header line '" + key + "'";
  }
  return "";
}
}  // namespace

// Null means the option was not recorded, while a pointer to "" means a flag that was. The pointer
// leads into `options` and lasts only while that is unchanged.
const std::string* Recording::option(const std::string& name) const {
  for (const auto& [k, v] : options)
    if (k == name) return &v;
  return nullptr;
}

std::optional<Recording> parseRecording(const std::string& body, const std::string& path, std::string& error) {
  Recording r;
  std::istringstream in(body);
  std::string raw;
  int n = 0;
  auto fail = [&](const std::string& why) {
    error = path + ":" + std::to_string(n) + ": " + why;
    return std::nullopt;
  };
  if (!std::getline(in, raw) || (++n, split(raw).size() != 2) || split(raw)[0] != kMagic)
    return fail("not a replay file (it must start with '" + std::string(kMagic) + " " + std::to_string(kFormat) + "')");
  if (split(raw)[1] != std::to_string(kFormat))
    return fail("replay format " + split(raw)[1] + ", this program reads format " + std::to_string(kFormat));
  bool inBody = false;
  BodyReader reader{r};
  while (std::getline(in, raw)) {
    ++n;
    auto w = split(raw);
    if (w.empty()) continue;
    std::string why;
    if (inBody)
      why = reader.line(w);
    else if (w.size() == 1 && w[0] == "frames")
      inBody = true;
    else
      why = headerLine(r, w);
    if (!why.empty()) return fail(why);
    // Checked as soon as the version line is read, so a recording from another version is refused
    // for that reason before its later lines are judged.
    if (w[0] == "version" && r.version != HOGWASH_VERSION)
      return fail("recorded by hogwash " + r.version + ", this is hogwash " + HOGWASH_VERSION);
  }
  // A screen line cannot give a width below 1, so 0 means there was none. Seed, clock and
  // save-at-start may be absent and keep their defaults.
  if (r.version.empty() || !r.screenW) return fail("the header lacks its version or screen line");
  if (!reader.ended) return fail("truncated: no 'end' line");
  return r;
}

std::optional<Recording> loadRecording(const std::string& path, std::string& error) {
  engine::FileText file = engine::readFileChecked(path);
  if (file.status != engine::FileText::Ok) {
    error = path + ": cannot read the replay: " + file.error;
    return std::nullopt;
  }
  return parseRecording(file.text, path, error);
}

// An empty save file still gets 16 hex digits, so it differs from "none", a missing one.
std::string saveFingerprint(const std::optional<std::string>& text) {
  if (!text) return "none";
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : *text) h = (h ^ c) * 1099511628211ull;
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
  return buf;
}

bool Recorder::open(const std::string& path, const Recording& h, std::string& error) {
  out_.open(path, std::ios::trunc);
  if (!out_) {
    error = "--record: cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  out_ << kMagic << ' ' << kFormat << "\nversion " << h.version << "\nseed " << h.seed << "\nclock "
       << (h.wallClock ? "wall" : "virtual") << "\nscreen " << h.screenW << ' ' << h.screenH << "\nsave-at-start "
       << h.saveAtStart << '\n';
  for (const auto& [k, v] : h.options) out_ << "option " << k << (v.empty() ? "" : " ") << v << '\n';
  out_ << "frames\n";
  // The listener holds `this`, so the recorder must stay where it is until finish or the
  // destructor takes the listener away.
  engine::Input::setFeedListener([this](engine::PointerEvent e, engine::Vec2 p) {
    // A move to where the pointer already is changes nothing: it is left out.
    if (e == engine::PointerEvent::Move && fed_ && p == last_) return;
    fed_ = true;
    last_ = p;
    pending_.emplace_back(e, p);
  });
  return true;
}

// The run loop skips this call on a held frame, so events fed meanwhile wait in pending_ and get
// the number of the next frame played.
void Recorder::takeEvents(int frame) {
  for (const auto& [e, p] : pending_)
    out_ << frame << ' ' << kindName(e) << ' ' << text(p.x) << ' ' << text(p.y) << '\n';
  pending_.clear();
}

void Recorder::frameDelta(int frame, float seconds) { out_ << frame << " dt " << text(seconds) << '\n'; }

// Does nothing when no file is open, so a second call adds no second end line.
void Recorder::finish(int endFrame) {
  if (!out_.is_open()) return;
  engine::Input::setFeedListener(nullptr);
  out_ << "end " << endFrame << '\n';
  out_.close();
}

// Reached with the file still open when finish was not called: the listener must go, as it would
// call into a destroyed object. No end line is written.
Recorder::~Recorder() {
  if (out_.is_open()) engine::Input::setFeedListener(nullptr);
}

// The cursor moves past each event up to `frame` but feeds only those of that exact frame; events
// of a skipped frame are dropped, and asking twice for a frame feeds nothing more.
void ReplayFeeder::feed(int frame) {
  for (; next_ < r_.events.size() && r_.events[next_].frame <= frame; ++next_)
    if (r_.events[next_].frame == frame) engine::Input::feed(r_.events[next_].kind, r_.events[next_].at);
}

// Frame 1 reads index 0. Frame 0 wraps to a huge index and, like a frame past the last recorded
// one, gets 1/60 second.
float ReplayFeeder::delta(int frame) const {
  const size_t i = static_cast<size_t>(frame - 1);
  return i < r_.deltas.size() ? r_.deltas[i] : 1.0f / 60.0f;
}

}  // namespace hogwash
