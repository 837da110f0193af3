// The bonus rhythm in real play: the real program, headless, from a fresh data folder,
// played by the built-in test player.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

class BonusRhythmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hogwash-bonus-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // "name result" of every finished level the run printed; any kind of bonus level is "bonus".
  // "<level name> <result>" per finished level; with `byKind` false every bonus kind reads "bonus".
  static std::vector<std::string> finished(const std::string& out, bool byKind = false) {
    std::vector<std::string> v;
    const std::regex line(R"(level name=(\S+) result=(\w+))");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
      v.push_back((isBonus((*it)[1].str()) && !byKind ? "bonus" : (*it)[1].str()) + " " + (*it)[2].str());
    return v;
  }
  static bool isBonus(const std::string& levelName) { return levelName.rfind("bonus_", 0) == 0; }
  ProgramResult play(int levels) {
    // The game-time cap only keeps a stuck run from hanging the suite.
    return runProgram("--headless --autoplay --seed 1 --seconds 900 --levels " + std::to_string(levels) +
                      " --data-dir " + dir.string());
  }
  nlohmann::json save() const { return nlohmann::json::parse(slurp(dir / "savesData.json")); }
  fs::path dir;
};

TEST_F(BonusRhythmTest, AfterFourWinsABonusLevelComesIsWonAndThePlayGoesOnThroughTheGift) {
  const auto r = play(6);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(finished(r.out), (std::vector<std::string>{"standard_1 win", "standard_2 win", "standard_3 win",
                                                       "standard_4 win", "bonus win", "standard_5 win"}))
      << r.out;

  // Analytics reports the level as a bonus one, and the gift was offered and opened after it.
  std::istringstream lines(slurp(dir / "analytics.jsonl"));
  bool inBonus = false, bonusStart = false, bonusFinish = false, gift = false;
  for (std::string l; std::getline(lines, l);) {
    const auto e = nlohmann::json::parse(l);
    const auto& p = e["params"];
    if (e["name"] == "level_start") inBonus = isBonus(p["level_name"].get<std::string>());
    if (inBonus && e["name"] == "level_start") bonusStart = p["level_type"] == "bonus";
    if (inBonus && e["name"] == "level_finish") bonusFinish = p["level_type"] == "bonus" && p["result"] == "win";
    if (inBonus && e["name"] == "video_ads_watch" && p["placement"] == "open_gift") gift = true;
  }
  EXPECT_TRUE(bonusStart);
  EXPECT_TRUE(bonusFinish);
  EXPECT_TRUE(gift) << "the test player opens the gift after a bonus level";

  const auto s = save();
  EXPECT_EQ(s["levelsComplete"], 5) << "a bonus level is not a standard level";
  EXPECT_EQ(s["bonusLevelsComplete"], 1);
  EXPECT_FALSE(s["previousWasBonus"]);
}

TEST_F(BonusRhythmTest, TheLevelAfterABonusLevelIsStandardEvenOnTheBonusCount) {
  auto r = play(5);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(finished(r.out).back(), "bonus win") << r.out;
  EXPECT_TRUE(save()["previousWasBonus"]);
  EXPECT_EQ(save()["levelsComplete"], 4);
  // Four won standard levels still, but the last one was a bonus: a standard level comes.
  r = play(1);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(finished(r.out), (std::vector<std::string>{"standard_5 win"})) << r.out;
  EXPECT_FALSE(save()["previousWasBonus"]);
}

// Each seed draws the bonus level from the list: over a few seeds the room comes, from a
// save with four wins, and the test player wrecks it.
TEST_F(BonusRhythmTest, TheRoomComesInItsTurnAndIsWon) {
  bool played = false;
  for (int seed = 1; seed <= 8 && !played; ++seed) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "savesData.json") << R"({"levelsComplete":4,"currentLevel":4,"playerAcceptedPolicy":true})";
    const auto r = runProgram("--headless --autoplay --seed " + std::to_string(seed) +
                              " --seconds 300 --levels 1 --data-dir " + dir.string());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto levels = finished(r.out, true);
    ASSERT_EQ(levels.size(), 1u) << r.out;
    ASSERT_TRUE(isBonus(levels[0]) && levels[0].ends_with(" win")) << r.out;
    if (levels[0] != "bonus_room_destroy win") continue;
    played = true;
    EXPECT_EQ(save()["bonusLevelsComplete"], 1);
    EXPECT_EQ(save()["levelsComplete"], 4);
    const std::string events = slurp(dir / "analytics.jsonl");
    EXPECT_NE(events.find(R"("name":"level_finish","params":{"level_number":4,"level_name":"bonus_room_destroy")"),
              std::string::npos)
        << events;
  }
  EXPECT_TRUE(played) << "no seed of 1 to 8 drew the room";
}

}  // namespace
