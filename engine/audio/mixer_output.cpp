// The sound device through SDL2_mixer: mono 16-bit at 22.05 kHz, the format of our clips,
// so a clip reaches the device sample for sample, scaled by its gain.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "engine/audio/audio_output.h"

namespace engine {

namespace {
constexpr int kRate = 22050;
constexpr int kBufferFrames = 512;

int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

class MixerOutput : public AudioOutput {
 public:
  ~MixerOutput() override {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [id, chunk] : chunks_) Mix_FreeChunk(chunk);
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open(int voices, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(error, SDL_GetError());
    if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 1, kBufferFrames, nullptr, 0) != 0) {
      fail(error, Mix_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    opened_ = true;
    // SDL_mixer does not say which device it opened: it is the one open device.
    for (SDL_AudioDeviceID id = 1; id < 64 && !device_; ++id)
      if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) device_ = id;
    setVoices(voices);
    Mix_SetPostMix(&MixerOutput::countFrames, this);
    return true;
  }

  bool load(int clip, const std::string& path, std::string* error) override {
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) return fail(error, Mix_GetError());
    chunks_[clip] = c;
    return true;
  }

  int start(int clip, float gain, double& at) override {
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) return -1;
    // Holding the device between reading the clock and starting: the clip's first sample is the
    // first of the next buffer, which begins where the clock stands.
    SDL_LockAudioDevice(device_);
    int voice = -1;
    for (int ch = 0; ch < voices_ && voice < 0; ++ch)
      if (!Mix_Playing(ch)) {
        Mix_Volume(ch, mixVolume(gain));  // before it plays a sample
        voice = Mix_PlayChannel(ch, it->second, 0);
      }
    at = seconds();
    SDL_UnlockAudioDevice(device_);
    return voice;
  }
  void stop(int voice) override { Mix_HaltChannel(voice); }
  void stopAll() override { Mix_HaltChannel(-1); }

  bool loadMusic(const std::string& path, std::string* error) override {
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) return fail(error, Mix_GetError());
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = m;
    return true;
  }
  void startMusic(float volume, float fadeSeconds) override {
    if (!music_) return;
    Mix_VolumeMusic(mixVolume(volume));
    Mix_FadeInMusic(music_, -1, static_cast<int>(fadeSeconds * 1000));
  }
  void setMusicVolume(float volume) override { Mix_VolumeMusic(mixVolume(volume)); }
  void stopMusic(float fadeSeconds) override {
    if (fadeSeconds > 0)
      Mix_FadeOutMusic(static_cast<int>(fadeSeconds * 1000));
    else
      Mix_HaltMusic();
  }
  void pause(bool paused) override {
    if (paused) {
      Mix_Pause(-1);
      Mix_PauseMusic();
    } else {
      Mix_Resume(-1);
      Mix_ResumeMusic();
    }
  }
  double seconds() const override { return double(frames_.load()) / kRate; }
  bool isDevice() const override { return true; }
  void setVoices(int count) override { voices_ = Mix_AllocateChannels(std::max(count, 1)); }

 private:
  static bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
  }
  // Runs on the device's thread after each mixed buffer: the output clock.
  static void countFrames(void* self, Uint8*, int bytes) {
    static_cast<MixerOutput*>(self)->frames_ += bytes / static_cast<int>(sizeof(Sint16));
  }

  std::map<int, Mix_Chunk*> chunks_;
  Mix_Music* music_ = nullptr;
  int voices_ = 0;
  bool opened_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::atomic<long long> frames_{0};
};
}  // namespace

std::unique_ptr<AudioOutput> openMixerOutput(int voices, std::string* error) {
  auto out = std::make_unique<MixerOutput>();
  if (!out->open(voices, error)) return nullptr;
  return out;
}

}  // namespace engine
