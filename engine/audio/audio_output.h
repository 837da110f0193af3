#pragma once
// What the mixing rules of audio.cpp drive: a device (SDL2_mixer) or the silent stand-in.
#include <memory>
#include <string>

namespace engine {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Prepares a clip for playing; false when the output cannot use the file.
  virtual bool load(int clip, const std::string& path, std::string* error) = 0;
  // Starts a clip at a gain (0..1) on a free voice; the voice's number, or -1. `at` gets the
  // output clock's reading where the clip's first sample plays.
  virtual int start(int clip, float gain, double& at) = 0;
  virtual void stop(int voice) = 0;
  virtual void stopAll() = 0;
  virtual bool loadMusic(const std::string& path, std::string* error) = 0;
  virtual void startMusic(float volume, float fadeSeconds) = 0;
  virtual void setMusicVolume(float volume) = 0;
  virtual void stopMusic(float fadeSeconds) = 0;
  // Holds every voice that plays and the music where they are, or lets them go on.
  virtual void pause(bool paused) = 0;
  virtual double seconds() const = 0;  // the output's clock
  virtual bool isDevice() const = 0;
  virtual void setVoices(int count) = 0;
};

std::unique_ptr<AudioOutput> makeSilentOutput();
// The SDL2_mixer device; null with the reason when none opens.
std::unique_ptr<AudioOutput> openMixerOutput(int voices, std::string* error);

}  // namespace engine
