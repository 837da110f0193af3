// The output of headless runs and machines without sound: it keeps time and voices, no samples.
#include "engine/audio/audio_output.h"
#include "engine/core/time.h"

namespace engine {

namespace {
class SilentOutput : public AudioOutput {
 public:
  bool load(int, const std::string&, std::string*) override { return true; }
  int start(int, float, double& at) override {
    at = seconds();
    return next_++;
  }
  void stop(int) override {}
  void stopAll() override {}
  bool loadMusic(const std::string&, std::string*) override { return true; }
  void startMusic(float, float) override {}
  void setMusicVolume(float) override {}
  void stopMusic(float) override {}
  void pause(bool) override {}
  double seconds() const override { return Time::realtimeSinceStartup(); }
  bool isDevice() const override { return false; }
  void setVoices(int) override {}

 private:
  int next_ = 0;
};
}  // namespace

std::unique_ptr<AudioOutput> makeSilentOutput() { return std::make_unique<SilentOutput>(); }

}  // namespace engine
