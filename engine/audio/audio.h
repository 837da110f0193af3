#pragma once
// Sound: short clips and one music stream, on SDL2_mixer when a device is open and
// on a silent stand-in otherwise (headless runs, tests, machines without sound).
// Both keep the same rules, so a test without a sound card sees what a player hears:
//
//   engine::Audio::openDevice();                      // false: no device, silent from here
//   engine::SoundPlay how;
//   how.volume = 0.8f; how.at = &position; how.cooldown = 0.1f;
//   engine::Audio::play({"sounds/tap.wav"}, how);     // false when refused (muted, cooling, no room)
//   engine::Audio::playMusic({"sounds/tune.wav"}, 0.4f, 1.5f);  // loops, fading in over 1.5 s
//
// Mixing rules, in this order: nothing starts while muted; a clip started less than its
// cooldown ago is not started again; a clip heard from a world position is quieter with its
// distance from the main camera; a new voice needs a free voice and headroom: the peaks of
// every playing voice (and of the music) may not add up past full scale, so the mix never
// clips. To make room, the oldest voices of lower or equal priority are stopped; when that
// is not enough the new voice is dropped.
//
// Clips are 16-bit PCM WAV files named by their path under the asset folder, read once.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace engine {

class World;

struct SoundPlay {
  float volume = 1;          // 0..1
  const Vec3* at = nullptr;  // a world position; none: heard at full volume (interface sounds)
  float cooldown = 0;        // seconds
  int priority = 0;          // higher keeps its voice against lower ones
};

struct AudioMix {
  int voices = 12;              // voices playing at once at most
  float headroom = 1.0f;        // the playing peaks add up to this at most (1: full scale)
  float fullVolumeWithin = 20;  // distance from the main camera heard at full volume
  float quietBeyond = 60;       // distance beyond which a clip plays at `farVolume`
  float farVolume = 0.25f;
};

// One started voice, as the mixing rules saw it.
struct PlayedSound {
  std::string_view clip;
  double outputSeconds;  // where it starts in the output stream
  float gain;            // volume times distance fall-off
};

class Audio {
 public:
  // Opens the default audio device (SDL's choice, or SDL_AUDIODRIVER). False, with the
  // reason in `error`, when there is none; the silent output then stays.
  static bool openDevice(std::string* error = nullptr);
  // Lets the voices already started ring out (at most `maxSeconds`), then closes the device.
  static void closeDevice(double ringOutSeconds = 0);
  static bool hasDevice();

  static void configure(const AudioMix& mix);
  static const AudioMix& mix();
  // Muting stops every voice and silences the music; unmuting brings the music back.
  static void setMuted(bool muted);
  static bool muted();

  // Pausing holds the voices that play and the music where they are; resuming lets them go
  // on from there. A voice started while paused plays (sound of what runs over a pause).
  static void setPaused(bool paused);
  static bool paused();
  // From now on the sound pauses whenever `world` does, for whatever reason, and resumes
  // with it.
  static void followPause(World& world);

  static bool play(const SoundRef& clip, const SoundPlay& how = {});
  // Starts a looping music stream (a new one replaces the old); the same one again only
  // changes its volume.
  static void playMusic(const SoundRef& clip, float volume, float fadeInSeconds);
  static void stopMusic(float fadeOutSeconds);
  static bool musicPlaying();

  // The distance fall-off alone: 1 up to `fullVolumeWithin`, falling linearly to `farVolume`.
  static float distanceGain(float distance);
  // Seconds of sound sent to the device since it opened; real time on the silent output.
  static double outputSeconds();
  static int voicesPlaying();
  static int playCount(const std::string& clip);
  static const PlayedSound* lastPlayed();
  // Appends a line to FILE for every voice and music start: output seconds, game seconds,
  // what, gain. False when the file cannot be opened.
  static bool setLogFile(const std::string& path);
  // Forgets clips, voices, counts and settings (tests).
  static void reset();
};

}  // namespace engine
