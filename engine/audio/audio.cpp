/*
 * Decides which sounds may start and keeps the books on them, while an AudioOutput does the
 * playing. A sound passes through play(): the clip is looked up or loaded, cooldown and distance
 * are applied, finished voices are dropped, makeRoom() frees space, and only then does the output
 * start it and a Voice get recorded. All of this shares the one State behind S(). Start and end
 * times are readings of the output's clock, not game time, so replacing the output also changes
 * what they are measured against.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "engine/audio/audio_output.h"
#include "engine/audio/wav.h"
#include "engine/core/assets.h"
#include "engine/core/camera.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// One entry per name asked for, failed ones included; its index in State::clips is the id the
// output knows it by.
struct Clip {
  std::string name;
  bool ok = false;
  double seconds = 0;
  float peak = 0;
  // Far enough in the past that no ordinary cooldown blocks the first play.
  double lastStart = -1e9;
  int plays = 0;
};

struct Voice {
  int id;
  double start, end;
  float level;  // the voice's peak: clip peak times gain
  int priority;
  bool held = false;  // playing when the sound was paused: it goes on where it stopped
};

struct Music {
  std::string name;
  bool on = false;
  float volume = 0;
  float peak = 0;
  double fadingUntil = -1;  // a stopped tune still sounds while it fades out
};

struct State {
  std::unique_ptr<AudioOutput> out = makeSilentOutput();
  AudioMix mix;
  bool muted = false;
  bool paused = false;
  double pausedAt = 0;  // the output clock when the sound was paused
  std::map<std::string, int> ids;
  std::deque<Clip> clips;     // stays put as it grows: the last played sound points into it
  std::vector<Voice> voices;  // oldest first
  Music music;
  std::optional<PlayedSound> last;
  FILE* log = nullptr;

  ~State() {
    if (log) std::fclose(log);
  }
};

State& S() {
  static State s;
  return s;
}

// Flushed line by line, so the log is complete up to the last sound even if the program dies.
void writeLog(const char* what, const std::string& name, double at, float gain) {
  if (!S().log) return;
  std::fprintf(S().log, "%.6f %.3f %s %s %.3f\n", at, Time::time(), what, name.c_str(), gain);
  std::fflush(S().log);
}

// Reads a clip's file once; a file that does not read says so once and stays silent.
int clipFor(const std::string& name) {
  State& s = S();
  // A name that failed before is found here too and gives -1 without touching the file again.
  if (auto it = s.ids.find(name); it != s.ids.end()) return s.clips[it->second].ok ? it->second : -1;
  const int id = static_cast<int>(s.clips.size());
  s.ids[name] = id;
  Clip& c = s.clips.emplace_back();
  c.name = name;
  std::string error;
  try {
    const std::string path = Assets::resolve(name);
    PcmSound pcm;
    // The file is read here for its length and peak, which the mixing rules need, and loaded by
    // the output for playing; the clip counts as good only if both succeed.
    if (readWav(path, pcm, &error) && s.out->load(id, path, &error)) {
      c.ok = true;
      c.seconds = pcm.seconds();
      c.peak = pcm.peak();
    }
  } catch (const AssetError& e) {
    error = e.what();
  }
  if (!c.ok) Log::warning("sound " + name + " does not play: " + error);
  return c.ok ? id : -1;
}

// A fading tune counts at its full level until the fade ends, so voices never take headroom it may
// still be using.
float musicLevel(double now) {
  const Music& m = S().music;
  if (S().muted || (!m.on && now >= m.fadingUntil)) return 0;
  return m.peak * m.volume;
}

// Also forgets voices "from the future": a new world's clock starts again at 0.
void forgetFinished(double now) {
  auto& v = S().voices;
  // Held voices stay whatever their end says, because the clock runs on while they stand still.
  v.erase(
      std::remove_if(v.begin(), v.end(), [&](const Voice& x) { return !x.held && (x.end <= now || x.start > now); }),
      v.end());
}

// Stops the oldest voices of lower or equal priority until a voice of `level` fits; false,
// stopping nothing, when it cannot fit.
bool makeRoom(float level, int priority, double now) {
  // Works in two passes: the first adds up what cannot be stopped, the second stops voices, oldest
  // first, until both limits hold. With headroom 1, voices of 0.5 (priority 0) and 0.4 (priority
  // 1) and a new 0.5 at priority 0, kept is 0.9 and fits; total is 1.4, so the first voice is
  // stopped and 0.9 remains.
  State& s = S();
  float kept = musicLevel(now) + level;
  int keptCount = 1;
  float total = musicLevel(now) + level;
  for (const Voice& v : s.voices) {
    total += v.level;
    if (v.priority > priority) kept += v.level, ++keptCount;
  }
  if (kept > s.mix.headroom || keptCount > s.mix.voices) return false;
  int count = static_cast<int>(s.voices.size()) + 1;
  for (auto it = s.voices.begin(); it != s.voices.end() && (total > s.mix.headroom || count > s.mix.voices);) {
    if (it->priority > priority) {
      ++it;
      continue;
    }
    s.out->stop(it->id);
    total -= it->level;
    --count;
    it = s.voices.erase(it);
  }
  return true;
}
}  // namespace

bool Audio::openDevice(std::string* error) {
  State& s = S();
  if (s.out->isDevice()) return true;
  auto device = openMixerOutput(s.mix.voices, error);
  if (!device) return false;
  // Replaced only once the device is open, so a failure leaves the current output working. Voice
  // numbers and times of the old output mean nothing to the new one, hence the cleared list and
  // the new pausedAt.
  s.out = std::move(device);
  s.voices.clear();
  if (s.paused) s.pausedAt = s.out->seconds();
  std::string why;
  // The new output has no clips yet; each good one is loaded again under its old id, so ids and
  // play counts stay valid.
  for (size_t i = 0; i < s.clips.size(); ++i)
    if (s.clips[i].ok && !s.out->load(static_cast<int>(i), Assets::resolve(s.clips[i].name), &why)) {
      s.clips[i].ok = false;
      Log::warning("sound " + s.clips[i].name + " does not play: " + why);
    }
  return true;
}

void Audio::closeDevice(double ringOutSeconds) {
  State& s = S();
  if (!s.out->isDevice()) return;
  double end = s.out->seconds();
  for (const Voice& v : s.voices) end = std::max(end, v.end);
  // The wait is also limited in real time, in case the output clock stands still; with 0 seconds
  // there is no wait at all.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::duration<double>(ringOutSeconds);
  // A little past the last voice, so the buffer that holds its tail reaches the device.
  while (s.out->seconds() < end + 0.1 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  s.out = makeSilentOutput();
  s.voices.clear();
  s.music = {};
}

bool Audio::hasDevice() { return S().out->isDevice(); }

void Audio::configure(const AudioMix& mix) {
  S().mix = mix;
  S().out->setVoices(mix.voices);
}

const AudioMix& Audio::mix() { return S().mix; }

void Audio::setMuted(bool muted) {
  State& s = S();
  if (s.muted == muted) return;
  s.muted = muted;
  if (muted) {
    // Stopped voices do not return on unmuting. The music runs on at volume 0, and its wanted
    // volume stays in s.music for later.
    s.out->stopAll();
    s.voices.clear();
  }
  s.out->setMusicVolume(muted ? 0 : s.music.volume);
}

bool Audio::muted() { return S().muted; }

// The output clock runs on through a pause, so the held voices and a fading tune end that
// much later.
void Audio::setPaused(bool paused) {
  State& s = S();
  if (s.paused == paused) return;
  s.paused = paused;
  const double now = s.out->seconds();
  if (paused) {
    // Finished voices must go before the rest are marked held, or they would be kept through the
    // whole pause.
    forgetFinished(now);
    for (Voice& v : s.voices) v.held = true;
    s.pausedAt = now;
  } else {
    // Paused at 10 and resumed at 15, a held voice due to end at 12 now ends at 17. Voices started
    // during the pause are not held and keep their times.
    const double away = now - s.pausedAt;
    for (Voice& v : s.voices)
      if (v.held) v.start += away, v.end += away, v.held = false;
    if (s.music.fadingUntil > s.pausedAt) s.music.fadingUntil += away;
  }
  s.out->pause(paused);
}

bool Audio::paused() { return S().paused; }

void Audio::followPause(World& world) {
  world.addHook(Phase::PauseChanged, [&world] { setPaused(world.paused()); });
  // The hook reports only later changes, so the present state is taken over at once.
  setPaused(world.paused());
}

float Audio::distanceGain(float d) {
  const AudioMix& m = S().mix;
  if (d <= m.fullVolumeWithin) return 1;
  if (d >= m.quietBeyond) return m.farVolume;
  // Past both returns quietBeyond is greater than fullVolumeWithin, so the divisor is positive.
  // With the default mix a distance of 40 gives t = 0.5 and a gain of 0.625.
  const float t = (d - m.fullVolumeWithin) / (m.quietBeyond - m.fullVolumeWithin);
  return 1 + (m.farVolume - 1) * t;
}

bool Audio::play(const SoundRef& ref, const SoundPlay& how) {
  State& s = S();
  if (s.muted || ref.empty()) return false;
  const int id = clipFor(ref.name);
  if (id < 0) return false;
  Clip& c = s.clips[id];
  const double now = s.out->seconds();
  // A last start later than now comes from an earlier clock, such as that of a replaced output,
  // and does not hold the clip back.
  if (how.cooldown > 0 && now >= c.lastStart && now - c.lastStart < how.cooldown) return false;
  float gain = std::clamp(how.volume, 0.0f, 1.0f);
  if (how.at)
    if (const Camera* cam = Camera::main()) gain *= distanceGain(math::distance(*how.at, cam->transform().position()));
  if (gain <= 0) return false;
  const float level = c.peak * gain;
  forgetFinished(now);
  if (!makeRoom(level, how.priority, now)) return false;
  double at = now;
  // The output sets `at` to where the first sample plays, which may differ from now; the voice's
  // end and the next cooldown count from there.
  const int voice = s.out->start(id, gain, at);
  if (voice < 0) return false;
  s.voices.push_back({voice, at, at + c.seconds, level, how.priority});
  c.lastStart = at;
  ++c.plays;
  s.last = PlayedSound{c.name, at, gain};  // no copy of the name: nothing allocates per sound
  writeLog("play", c.name, at, gain);
  return true;
}

void Audio::playMusic(const SoundRef& ref, float volume, float fadeInSeconds) {
  State& s = S();
  Music& m = s.music;
  volume = std::clamp(volume, 0.0f, 1.0f);
  // A tune that was stopped has on == false, so asking for it again starts it afresh, even during
  // its fade.
  if (m.on && m.name == ref.name) {
    m.volume = volume;
    if (!s.muted) s.out->setMusicVolume(volume);
    return;
  }
  if (ref.empty()) return stopMusic(fadeInSeconds);
  std::string error;
  PcmSound pcm;
  try {
    // The state of the current tune is changed only after the new file has loaded, so a bad file
    // returns with that state untouched.
    const std::string path = Assets::resolve(ref.name);
    if (!readWav(path, pcm, &error) || !s.out->loadMusic(path, &error)) {
      Log::warning("music " + ref.name + " does not play: " + error);
      return;
    }
  } catch (const AssetError& e) {
    Log::warning("music " + ref.name + " does not play: " + e.what());
    return;
  }
  m = {ref.name, true, volume, pcm.peak(), -1};
  s.out->startMusic(s.muted ? 0 : volume, fadeInSeconds);
  writeLog("music", ref.name, s.out->seconds(), volume);
}

void Audio::stopMusic(float fadeOutSeconds) {
  State& s = S();
  if (!s.music.on) return;
  s.music.on = false;
  // musicLevel() keeps reserving headroom for the tune until this moment.
  s.music.fadingUntil = s.out->seconds() + std::max(fadeOutSeconds, 0.0f);
  s.out->stopMusic(fadeOutSeconds);
  writeLog("music-stop", s.music.name, s.out->seconds(), 0);
}

bool Audio::musicPlaying() { return S().music.on; }

double Audio::outputSeconds() { return S().out->seconds(); }

int Audio::voicesPlaying() {
  // Voices are not removed when they end, only when somebody looks, so the list is tidied before
  // counting.
  forgetFinished(S().out->seconds());
  return static_cast<int>(S().voices.size());
}

int Audio::playCount(const std::string& clip) {
  auto it = S().ids.find(clip);
  return it == S().ids.end() ? 0 : S().clips[it->second].plays;
}

const PlayedSound* Audio::lastPlayed() { return S().last ? &*S().last : nullptr; }

bool Audio::setLogFile(const std::string& path) {
  // Opened before the old log is closed, so a bad path leaves the old one in use.
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  if (S().log) std::fclose(S().log);
  S().log = f;
  return true;
}

void Audio::reset() {
  State& s = S();
  s.out = makeSilentOutput();
  s.mix = {};
  s.muted = false;
  s.paused = false;
  s.ids.clear();
  s.clips.clear();
  s.voices.clear();
  s.music = {};
  // The last sound's name is a view into a clip, so it must be forgotten along with the clips. The
  // log file stays open.
  s.last.reset();
}

}  // namespace engine
