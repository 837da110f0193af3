// The mixing rules on the silent output, the WAV reader, and one real device: SDL's disk driver.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/wav.h"
#include "engine/core/assets.h"
#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "tests/support/log_capture.h"

namespace fs = std::filesystem;
using engine::Audio;
using engine::SoundPlay;

namespace {

std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

std::string wavBytes(const std::vector<int16_t>& samples, int rate = 22050, int bits = 16) {
  std::string data;
  for (int16_t x : samples) data += le(static_cast<uint16_t>(x), 2);
  std::string fmt = le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(bits, 2);
  return "RIFF" + le(static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()), 4) + "WAVE" + "fmt " +
         le(static_cast<uint32_t>(fmt.size()), 4) + fmt + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
}

// A tone of `seconds` at a peak of `peak` of full scale.
std::vector<int16_t> tone(double seconds, float peak, double hz = 440) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(peak * 32767 * std::sin(2 * M_PI * hz * double(i) / 22050)));
  return s;
}

// The 16-bit samples SDL's disk driver wrote.
std::vector<int16_t> readPcm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> pcm;
  for (int16_t x; in.read(reinterpret_cast<char*>(&x), 2);) pcm.push_back(x);
  return pcm;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hogwash-audio-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "sounds");
    write("sounds/half.wav", tone(0.5, 0.5f));
    write("sounds/loud.wav", tone(1.0, 0.9f));
    engine::Assets::setRoot(dir.string());
    Audio::reset();
  }
  void TearDown() override {
    Audio::reset();
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::vector<int16_t>& samples) {
    std::ofstream(dir / name, std::ios::binary) << wavBytes(samples);
  }
  // Real time moves on with the world's frames; the silent output keeps that clock.
  void wait(float seconds) {
    for (float t = 0; t < seconds; t += 0.05f) world.frame(0.05f);
  }
  fs::path dir;
  engine::World world;
};

TEST(WavTest, ReadsSixteenBitPcmAndRefusesEverythingElse) {
  engine::PcmSound s;
  ASSERT_TRUE(engine::parseWav(wavBytes({0, 16384, -32768, 100}), s));
  EXPECT_EQ(s.rate, 22050);
  EXPECT_EQ(s.channels, 1);
  EXPECT_EQ(s.samples, (std::vector<int16_t>{0, 16384, -32768, 100}));
  EXPECT_FLOAT_EQ(s.peak(), 1.0f);
  EXPECT_NEAR(s.seconds(), 4.0 / 22050, 1e-9);

  const std::string good = wavBytes({1, 2, 3});
  struct Case {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not a sound at all", "not a WAV file"},
      {wavBytes({1, 2}, 22050, 8), "only 16-bit PCM is supported"},
      {good.substr(0, good.size() - 2), "chunk 'data' runs past the end of the file"},
      {good.substr(0, 12), "no format chunk"},
      {wavBytes({1}, 500), "unsupported channel count or sample rate"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::parseWav(c.bytes, s, &error)) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
}

TEST_F(AudioTest, ThirtyAtOnceNeverAddUpPastFullScale) {
  // Each voice peaks at 0.5 x 0.9: two fit under full scale, a third would clip.
  SoundPlay how;
  how.volume = 0.9f;
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(Audio::play({"sounds/half.wav"}, how));  // the newest replace the oldest
  EXPECT_EQ(Audio::voicesPlaying(), 2);
  EXPECT_EQ(Audio::playCount("sounds/half.wav"), 30);

  // With a cooldown the same burst starts one voice.
  Audio::reset();
  how.cooldown = 0.1f;
  int started = 0;
  for (int i = 0; i < 30; ++i) started += Audio::play({"sounds/half.wav"}, how);
  EXPECT_EQ(started, 1);
  wait(0.15f);
  EXPECT_TRUE(Audio::play({"sounds/half.wav"}, how));  // cooled down

  // The voice count holds too, whatever the levels.
  Audio::reset();
  engine::AudioMix mix;
  mix.voices = 3;
  Audio::configure(mix);
  how = {};
  how.volume = 0.1f;
  for (int i = 0; i < 10; ++i) Audio::play({"sounds/half.wav"}, how);
  EXPECT_EQ(Audio::voicesPlaying(), 3);
}

TEST_F(AudioTest, AHigherPriorityMakesRoomAndALowerOneIsDropped) {
  SoundPlay effect;
  effect.volume = 1;
  SoundPlay jingle;
  jingle.priority = 2;
  ASSERT_TRUE(Audio::play({"sounds/half.wav"}, effect));
  ASSERT_TRUE(Audio::play({"sounds/loud.wav"}, jingle));  // 0.5 + 0.9 would clip: the effect stops
  EXPECT_EQ(Audio::voicesPlaying(), 1);
  EXPECT_FALSE(Audio::play({"sounds/half.wav"}, effect));  // cannot stop the jingle
  EXPECT_EQ(Audio::voicesPlaying(), 1);
  wait(1.05f);  // the jingle has ended
  EXPECT_EQ(Audio::voicesPlaying(), 0);
  EXPECT_TRUE(Audio::play({"sounds/half.wav"}, effect));
}

TEST_F(AudioTest, MutingStopsEverythingAndRefusesNewVoices) {
  ASSERT_TRUE(Audio::play({"sounds/half.wav"}));
  Audio::setMuted(true);
  EXPECT_EQ(Audio::voicesPlaying(), 0);
  EXPECT_FALSE(Audio::play({"sounds/half.wav"}));
  Audio::setMuted(false);
  EXPECT_TRUE(Audio::play({"sounds/half.wav"}));
  EXPECT_EQ(Audio::playCount("sounds/half.wav"), 2);
}

TEST_F(AudioTest, TheMusicTakesItsShareOfTheHeadroom) {
  Audio::playMusic({"sounds/half.wav"}, 1.0f, 0.5f);
  EXPECT_TRUE(Audio::musicPlaying());
  SoundPlay how;
  EXPECT_TRUE(Audio::play({"sounds/half.wav"}, how));   // 0.5 + 0.5
  EXPECT_FALSE(Audio::play({"sounds/loud.wav"}, how));  // 0.5 + 0.9 even alone with the music
  Audio::playMusic({"sounds/half.wav"}, 0.2f, 0.5f);    // the same tune again: only quieter
  EXPECT_TRUE(Audio::play({"sounds/loud.wav"}, how));
  Audio::stopMusic(0);
  EXPECT_FALSE(Audio::musicPlaying());
}

TEST_F(AudioTest, LoudnessFallsWithDistanceFromTheMainCamera) {
  struct Case {
    float distance, gain;
  } cases[] = {{0, 1}, {20, 1}, {40, 0.625f}, {60, 0.25f}, {500, 0.25f}};
  for (auto& c : cases) EXPECT_FLOAT_EQ(Audio::distanceGain(c.distance), c.gain) << c.distance;

  engine::GameObject* cam = world.create("Camera");
  cam->addComponent<engine::Camera>()->isMain = true;
  world.frame(0.01f);
  const engine::Vec3 far{0, 0, 40};
  SoundPlay how;
  how.volume = 0.8f;
  how.at = &far;
  ASSERT_TRUE(Audio::play({"sounds/half.wav"}, how));
  EXPECT_FLOAT_EQ(Audio::lastPlayed()->gain, 0.8f * 0.625f);
}

TEST_F(AudioTest, AClipThatDoesNotReadSaysSoOnceAndStaysSilent) {
  std::ofstream(dir / "sounds" / "broken.wav") << "RIFF....WAVEjunk";
  LogCapture log;
  EXPECT_FALSE(Audio::play({"sounds/broken.wav"}));
  EXPECT_FALSE(Audio::play({"sounds/broken.wav"}));
  EXPECT_FALSE(Audio::play({"sounds/missing.wav"}));
  EXPECT_FALSE(Audio::play({"../outside.wav"}));
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0].rfind("warning: sound sounds/broken.wav does not play: ", 0), 0u) << log.lines[0];
  EXPECT_NE(log.lines[1].find("sounds/missing.wav"), std::string::npos) << log.lines[1];
  EXPECT_NE(log.lines[2].find("may not leave assets/"), std::string::npos) << log.lines[2];
}

// Whatever pauses the world pauses the sound: a voice that played then is held where it
// was and plays out the rest of its length once the world goes on.
TEST_F(AudioTest, TheSoundPausesAndGoesOnWithTheWorld) {
  using engine::PauseReason;
  Audio::followPause(world);
  for (PauseReason why : {PauseReason::Overlay, PauseReason::Background, PauseReason::Hold}) {
    const int reason = static_cast<int>(why);
    ASSERT_TRUE(Audio::play({"sounds/half.wav"})) << reason;  // 0.5 s long
    wait(0.2f);
    world.setPaused(true, why);
    EXPECT_TRUE(Audio::paused()) << reason;
    wait(1.0f);
    EXPECT_EQ(Audio::voicesPlaying(), 1) << reason << ": held through the pause";
    world.setPaused(false, why);
    EXPECT_FALSE(Audio::paused()) << reason;
    wait(0.15f);
    EXPECT_EQ(Audio::voicesPlaying(), 1) << reason << ": less than its length has played";
    wait(0.3f);
    EXPECT_EQ(Audio::voicesPlaying(), 0) << reason;
  }
  // Two holders: the sound goes on when the last lets go.
  world.setPaused(true, PauseReason::Overlay);
  world.setPaused(true, PauseReason::Background);
  world.setPaused(false, PauseReason::Overlay);
  EXPECT_TRUE(Audio::paused());
  world.setPaused(false, PauseReason::Background);
  EXPECT_FALSE(Audio::paused());
}

// Opens SDL's disk driver as the device: what reaches it is written to `out`.
void openDiskDevice(const fs::path& out) {
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  std::string error;
  ASSERT_TRUE(Audio::openDevice(&error)) << error;
  ::unsetenv("SDL_AUDIODRIVER");
}

// SDL's disk driver stands in for a sound card: what reaches the device is in the file.
TEST_F(AudioTest, ADeviceGetsTheClipAtTheMomentItWasPlayed) {
  const fs::path out = dir / "device.raw";
  ASSERT_NO_FATAL_FAILURE(openDiskDevice(out));
  ASSERT_TRUE(Audio::hasDevice());
  while (Audio::outputSeconds() < 0.1) usleep(2000);  // some silence first
  SoundPlay how;
  how.volume = 0.5f;
  ASSERT_TRUE(Audio::play({"sounds/half.wav"}, how));
  const double at = Audio::lastPlayed()->outputSeconds;
  Audio::closeDevice(2.0);
  EXPECT_FALSE(Audio::hasDevice());

  const std::vector<int16_t> pcm = readPcm(out);
  // SDL may write a buffer of silence or two before the mixer's first: the clip starts where
  // the clock said, or that much later.
  const std::vector<int16_t> clip = tone(0.5, 0.5f);
  const size_t logged = static_cast<size_t>(std::lround(at * 22050));
  size_t start = 0;
  int worst = INT_MAX;
  for (size_t lead : {0, 512, 1024}) {
    if (pcm.size() < logged + lead + clip.size()) continue;
    int w = 0;
    for (size_t i = 0; i < clip.size(); ++i) w = std::max(w, std::abs(pcm[logged + lead + i] - clip[i] / 2));
    if (w < worst) worst = w, start = logged + lead;
  }
  EXPECT_LE(worst, 2) << "the clip at half volume, sample for sample";
  for (size_t i = 0; i < start; ++i) ASSERT_EQ(pcm[i], 0) << "sound before it was played, at sample " << i;
}

// The longest run of silent samples from `from` on: [first, end).
std::pair<size_t, size_t> longestSilence(const std::vector<int16_t>& pcm, size_t from) {
  std::pair<size_t, size_t> best{from, from};
  for (size_t i = from; i < pcm.size();) {
    size_t j = i;
    while (j < pcm.size() && pcm[j] == 0) ++j;
    if (j - i > best.second - best.first) best = {i, j};
    i = j + 1;
  }
  return best;
}

void waitForOutput(double seconds) {
  while (Audio::outputSeconds() < seconds) usleep(2000);
}

// On a device a pause is silence, clips and music alike, and a clip goes on after it from
// the sample where it stopped.
TEST_F(AudioTest, APausedDeviceFallsSilentAndGoesOnWhereItStopped) {
  const fs::path out = dir / "device.raw";
  ASSERT_NO_FATAL_FAILURE(openDiskDevice(out));
  waitForOutput(0.1);
  SoundPlay how;
  how.volume = 0.5f;
  ASSERT_TRUE(Audio::play({"sounds/half.wav"}, how));
  const double at = Audio::lastPlayed()->outputSeconds;
  waitForOutput(at + 0.2);
  Audio::setPaused(true);
  const double pausedAt = Audio::outputSeconds();
  waitForOutput(pausedAt + 0.5);
  Audio::setPaused(false);
  waitForOutput(Audio::outputSeconds() + 0.6);  // the rest of the clip
  // Then the music, paused in the middle too.
  Audio::playMusic({"sounds/loud.wav"}, 0.5f, 0);
  const double musicAt = Audio::outputSeconds();
  waitForOutput(musicAt + 0.2);
  Audio::setPaused(true);
  waitForOutput(Audio::outputSeconds() + 0.5);
  Audio::setPaused(false);
  waitForOutput(Audio::outputSeconds() + 0.2);
  Audio::closeDevice(0);

  const std::vector<int16_t> pcm = readPcm(out);
  const std::vector<int16_t> clip = tone(0.5, 0.5f);
  const size_t musicStart = static_cast<size_t>(musicAt * 22050);
  ASSERT_GT(pcm.size(), musicStart);
  const std::vector<int16_t> clipPart(pcm.begin(), pcm.begin() + static_cast<long>(musicStart));
  // The clip starts where the clock said, or a buffer or two later (see the test above).
  const size_t logged = static_cast<size_t>(std::lround(at * 22050));
  size_t start = 0;
  int best = INT_MAX;
  for (size_t lead : {0, 512, 1024}) {
    int w = 0;
    for (size_t i = 0; i < 2000 && logged + lead + i < clipPart.size(); ++i)
      w = std::max(w, std::abs(clipPart[logged + lead + i] - clip[i] / 2));
    if (w < best) best = w, start = logged + lead;
  }
  ASSERT_LE(best, 2) << "the clip is not where the clock said";
  const auto [gapFrom, gapTo] = longestSilence(clipPart, start);
  EXPECT_GE(gapTo - gapFrom, static_cast<size_t>(0.4 * 22050)) << "the paused stretch is silent";
  EXPECT_GT(gapFrom - start, static_cast<size_t>(0.15 * 22050)) << "silent before the pause";
  EXPECT_LT(gapFrom - start, clip.size() - static_cast<size_t>(0.15 * 22050)) << "the silence falls inside the clip";
  std::vector<int16_t> heard(clipPart.begin() + static_cast<long>(start),
                             clipPart.begin() + static_cast<long>(gapFrom));
  heard.insert(heard.end(), clipPart.begin() + static_cast<long>(gapTo), clipPart.end());
  ASSERT_GE(heard.size(), clip.size()) << "the clip was cut short";
  int worst = 0;
  for (size_t i = 0; i < clip.size(); ++i) worst = std::max(worst, std::abs(heard[i] - clip[i] / 2));
  EXPECT_LE(worst, 2) << "the clip at half volume, sample for sample, around the pause";

  const auto [musicGapFrom, musicGapTo] = longestSilence(pcm, musicStart + 0.1 * 22050);
  EXPECT_GE(musicGapTo - musicGapFrom, static_cast<size_t>(0.4 * 22050)) << "the paused music is silent";
  EXPECT_LT(musicGapTo + 0.1 * 22050, pcm.size()) << "the music goes on after the pause";
}

}  // namespace
