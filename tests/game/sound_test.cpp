// The game's sounds: the table covers every sound the code plays, the clips are small and
// ours to read, and the game-over sound keeps to its rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/audio/wav.h"
#include "engine/core/assets.h"
#include "game/flow/audio_manager.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;

namespace {

// Every string literal on a line of game code that plays a sound.
std::set<std::string> eventsTheCodePlays() {
  std::set<std::string> out;
  // The game's sources are found as the folder named game beside the assets folder.
  const fs::path game = fs::path(source_paths::assets()).parent_path() / "game";
  for (auto& e : fs::recursive_directory_iterator(game)) {
    if (e.path().extension() != ".cpp") continue;
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      // The scan goes line by line, so a name is seen only if its literal stands on the same line
      // as the call. Any name that merely ends in Play, such as another class's call, matches too.
      if (line.find("Play(") == std::string::npos) continue;
      for (size_t a = line.find('"'); a != std::string::npos; a = line.find('"', a + 1)) {
        const size_t b = line.find('"', a + 1);
        if (b == std::string::npos) break;
        out.insert(line.substr(a + 1, b - a - 1));
        // Going on from the closing quote makes the next search find the opening quote of the next
        // literal. Without this step the text between two literals would be taken for a name.
        a = b;
      }
    }
  }
  return out;
}

class GameSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Assets::setRoot(source_paths::assets());
    // Play counts are kept by the engine and not by the table, so they are cleared before and
    // after each test.
    engine::Audio::reset();
    table = engine::Assets::load<AudioManager>("settings/audio.json");
  }
  void TearDown() override { engine::Audio::reset(); }
  std::shared_ptr<AudioManager> table;
};

TEST_F(GameSounds, EverySoundTheCodePlaysIsInTheTableWithASmallMonoClip) {
  const std::set<std::string> played = eventsTheCodePlays();
  for (const char* e : {"pigCollected", "mudSplash", "win", "coinTick", "buttonTap", "countdownTick", "adStart"})
    EXPECT_TRUE(played.count(e)) << e << " is not played anywhere";  // the scan itself finds them
  for (const std::string& e : played) EXPECT_NE(table->Find(e), nullptr) << "no table entry for " << e;

  // Each clip is paired with the longest time it may last, in seconds: 2 for an effect, 8 for the
  // tune.
  std::vector<std::pair<engine::SoundRef, double>> clips = {{table->gameOver, 2.0}, {table->music, 8.0}};
  for (const SoundEvent& s : table->sounds) clips.push_back({s.clip, 2.0});
  for (const auto& [clip, longest] : clips) {
    engine::PcmSound pcm;
    std::string error;
    ASSERT_TRUE(engine::readWav(engine::Assets::resolve(clip.name), pcm, &error)) << error;
    EXPECT_EQ(pcm.rate, 22050) << clip.name;
    EXPECT_EQ(pcm.channels, 1) << clip.name;
    EXPECT_GT(pcm.seconds(), 0.03) << clip.name;
    EXPECT_LE(pcm.seconds(), longest) << clip.name;
    EXPECT_GT(pcm.peak(), 0.2f) << clip.name;  // heard, and left headroom to mix
    EXPECT_LE(pcm.peak(), 0.5f) << clip.name;
  }
}

TEST_F(GameSounds, GameOverSoundPlaysItsClipOnceAndOnlyWhenSoundIsOn) {
  struct Case {
    bool soundsOn;
    const char* clip;
    int plays;
  } cases[] = {{true, "sounds/lose.wav", 1}, {false, "sounds/lose.wav", 0}, {true, "", 0}};
  for (const auto& c : cases) {
    engine::Audio::reset();
    // The case changes a copy, so the loaded table keeps its own switch and clip for the next
    // round.
    AudioManager a = *table;
    a.SoundsON = c.soundsOn;
    a.gameOver.name = c.clip;
    a.GameOverSound(engine::Vec3(0, 0, 3));
    EXPECT_EQ(engine::Audio::playCount("sounds/lose.wav"), c.plays) << c.soundsOn << " '" << c.clip << "'";
  }
}

TEST_F(GameSounds, AnEventMissingFromTheTablePlaysNothingAndSoundOffPlaysNothing) {
  EXPECT_TRUE(table->Play("pigCollected", nullptr));
  EXPECT_FALSE(table->Play("noSuchEvent", nullptr));
  AudioManager off = *table;
  off.SoundsON = false;
  EXPECT_FALSE(off.Play("mudSplash", nullptr));
  // The count starts at zero in SetUp and nothing else here plays the splash, so any play must
  // come from the table that is switched off.
  EXPECT_EQ(engine::Audio::playCount("sounds/mud_splash.wav"), 0);
}

}  // namespace
