// The program's sound: the start screen's switch, and what a run sends to a sound device,
// heard through SDL's disk driver (a file in place of a sound card).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/wav.h"
#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;

struct LoggedSound {
  double outputSeconds;
  std::string what, clip;
  float gain;
};

std::vector<LoggedSound> readSoundLog(const fs::path& p) {
  std::vector<LoggedSound> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) {
    std::istringstream ss(line);
    LoggedSound s;
    double game;
    ss >> s.outputSeconds >> game >> s.what >> s.clip >> s.gain;
    out.push_back(s);
  }
  return out;
}

int plays(const std::vector<LoggedSound>& log, const std::string& clip) {
  int n = 0;
  for (auto& s : log) n += s.what == "play" && s.clip == clip;
  return n;
}

std::vector<int16_t> readRaw(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<int16_t> pcm;
  for (int16_t s; in.read(reinterpret_cast<char*>(&s), 2);) pcm.push_back(s);
  return pcm;
}

bool audioSaved(const fs::path& data) {
  return nlohmann::json::parse(slurp(data / "savesData.json")).value("audio", true);
}

class SoundProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDir("hogwash-sound");
    // The shipped assets with a small level that is won in a few seconds.
    fs::copy(source_paths::assets(), dir / "assets", fs::copy_options::recursive);
    fs::copy_file(fs::path(source_paths::fixtures()) / "game" / "levels" / "sound_run.json",
                  dir / "assets" / "levels" / "sound_run.json");
  }
  void TearDown() override { fs::remove_all(dir); }

  ProgramResult run(const std::string& args, const std::string& env = "") {
    return runProgram("--seed 1 --ads consent=2 --debug-level levels/sound_run.json --data-dir " +
                          (dir / "data").string() + " " + args,
                      "HOGWASH_ASSETS_DIR=" + (dir / "assets").string() + " " + env);
  }
  // An offscreen window with SDL's disk driver standing in for the sound card. The system's GL
  // driver keeps allocations past exit (leak checks of the sound device are in test_audio).
  std::string diskDevice() const {
    return "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" +
           (dir / "device.raw").string();
  }
  fs::path dir;
};

TEST_F(SoundProgramTest, TheSoundSwitchTogglesSavesAndSurvivesARestart) {
  const std::string log = (dir / "sounds.log").string();
  // The test player turns the sound off on the start screen, then plays on in silence.
  ProgramResult r = run("--headless --autoplay-first-tap Toggle --seconds 5 --sound-log " + log);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(audioSaved(dir / "data"));
  auto sounds = readSoundLog(log);
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back().clip, "sounds/button_tap.wav");  // the tap itself, then nothing
  EXPECT_EQ(plays(sounds, "sounds/pig_collected.wav"), 0);

  // Restarted, it is still off: a whole won level plays no sound.
  fs::remove(log);
  r = run("--headless --autoplay --levels 1 --sound-log " + log);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("result=win"), std::string::npos) << r.out;
  EXPECT_EQ(plays(readSoundLog(log), "sounds/win.wav"), 0);
  EXPECT_FALSE(audioSaved(dir / "data"));

  // Turned on again, the crowd is heard (after the test player's first look into the room,
  // which the won level's coins now pay for).
  fs::remove(log);
  r = run("--headless --autoplay-first-tap Toggle --seconds 40 --sound-log " + log);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(audioSaved(dir / "data"));
  EXPECT_GT(plays(readSoundLog(log), "sounds/pig_collected.wav"), 0);
}

// How much of a clip, at its logged gain, lies in the recording from `start` on: about 1 where
// it was played; the music and the other sounds under it do not look like it.
double presence(const std::vector<int16_t>& pcm, size_t start, const engine::PcmSound& clip, float gain) {
  double dot = 0, norm = 0;
  for (size_t i = 0; i < clip.samples.size() && start + i < pcm.size(); ++i) {
    dot += double(pcm[start + i]) * clip.samples[i];
    norm += double(clip.samples[i]) * clip.samples[i];
  }
  return dot / (norm * gain);
}

TEST_F(SoundProgramTest, ADeviceHearsTheCollectTheSplashAndTheWinWhereTheyWerePlayed) {
  const fs::path log = dir / "sounds.log";
  ProgramResult r = run("--autoplay --levels 1 --sound-log " + log.string(), diskDevice());
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("result=win"), std::string::npos) << r.out;
  const std::vector<int16_t> pcm = readRaw(dir / "device.raw");
  ASSERT_GT(pcm.size(), size_t(kRate));

  struct Heard {
    const LoggedSound* sound;
    engine::PcmSound clip;
    size_t at;
  };
  std::vector<Heard> heard;
  const auto sounds = readSoundLog(log);
  for (const char* name : {"sounds/pig_collected.wav", "sounds/mud_splash.wav", "sounds/win.wav"}) {
    EXPECT_GT(plays(sounds, name), 0) << name;
    engine::PcmSound clip;
    ASSERT_TRUE(engine::readWav((dir / "assets" / name).string(), clip));
    for (const LoggedSound& s : sounds)
      if (s.what == "play" && s.clip == name)
        heard.push_back({&s, clip, static_cast<size_t>(std::lround(s.outputSeconds * kRate))});
  }
  ASSERT_GE(heard.size(), 4u);
  // SDL may write a buffer of silence or two before the mixer's first, which delays the whole
  // recording by that much: take the lead that fits every sound best.
  size_t lead = 0;
  double best = -1e9;
  for (size_t l : {0, 512, 1024}) {
    double sum = 0;
    for (const Heard& h : heard) sum += presence(pcm, h.at + l, h.clip, h.sound->gain);
    if (sum > best) best = sum, lead = l;
  }
  for (const Heard& h : heard) {
    const std::string where = h.sound->clip + " at " + std::to_string(h.sound->outputSeconds) + " s";
    const size_t at = h.at + lead;
    ASSERT_LE(at + h.clip.samples.size(), pcm.size()) << where << " is cut off";
    double energy = 0, clipEnergy = 0;  // in the window, and of the clip alone at its gain
    for (size_t i = 0; i < h.clip.samples.size(); ++i) {
      energy += double(pcm[at + i]) * pcm[at + i];
      clipEnergy += double(h.clip.samples[i]) * h.clip.samples[i] * h.sound->gain * h.sound->gain;
    }
    EXPECT_GT(energy, 0.8 * clipEnergy) << where;
    EXPECT_NEAR(presence(pcm, at, h.clip, h.sound->gain), 1.0, 0.25) << where;
    EXPECT_LT(std::abs(presence(pcm, at + kRate / 8, h.clip, h.sound->gain)), 0.5) << where << ", 1/8 s late";
  }
  int loudest = 0;
  for (int16_t v : pcm) loudest = std::max(loudest, std::abs(int(v)));
  EXPECT_GT(loudest, 1000);   // not silent
  EXPECT_LT(loudest, 32767);  // and never clipped
}

TEST_F(SoundProgramTest, WithSoundOffTheDeviceGetsSilence) {
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "savesData.json") << R"({"levelsComplete":0,"audio":false,"playerAcceptedPolicy":true})";
  const fs::path log = dir / "sounds.log";
  ProgramResult r = run("--autoplay --seconds 3 --sound-log " + log.string(), diskDevice());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<int16_t> pcm = readRaw(dir / "device.raw");
  ASSERT_GT(pcm.size(), size_t(kRate));
  EXPECT_EQ(std::count(pcm.begin(), pcm.end(), 0), static_cast<long>(pcm.size()));
  EXPECT_EQ(plays(readSoundLog(log), "sounds/pig_collected.wav"), 0);
}

// The longest run of silent samples, in samples.
size_t longestSilence(const std::vector<int16_t>& pcm) {
  size_t best = 0, run = 0;
  for (int16_t v : pcm) best = std::max(best, run = v == 0 ? run + 1 : 0);
  return best;
}

// The tune plays on without a gap, until the window loses the focus: then the device hears
// silence for as long as the game is away.
TEST_F(SoundProgramTest, TheSoundPausesWhileTheGameIsAway) {
  ProgramResult stayed = run("--autoplay --seconds 5", diskDevice());
  ASSERT_EQ(stayed.status, 0) << stayed.out;
  const std::vector<int16_t> played = readRaw(dir / "device.raw");
  ASSERT_GT(played.size(), size_t(4 * kRate));
  // From the tune's fade-in on, no quiet stretch of half a second.
  EXPECT_LT(longestSilence({played.begin() + 2 * kRate, played.end()}), size_t(kRate / 2));

  ProgramResult away = run("--autoplay --seconds 5 --debug-away 3,1.5", diskDevice());
  ASSERT_EQ(away.status, 0) << away.out;
  ASSERT_NE(away.out.find("app resumed"), std::string::npos) << away.out;
  const std::vector<int16_t> pcm = readRaw(dir / "device.raw");
  EXPECT_GT(longestSilence({pcm.begin() + 2 * kRate, pcm.end()}), size_t(1.2 * kRate));
}

TEST_F(SoundProgramTest, AMissingSoundFileIsOneLineOfTheAssetCheck) {
  fs::remove(dir / "assets" / "sounds" / "mud_splash.wav");
  ProgramResult r = run("--check-assets");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("settings/audio.json: /sounds/2/clip: no sound file sounds/mud_splash.wav\n"), std::string::npos)
      << r.out;
}

}  // namespace
