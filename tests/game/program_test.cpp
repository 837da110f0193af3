// The real program, headless, with a fresh data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/files.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

using Result = ProgramResult;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hogwash-prog-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ProgramTest, FreshHeadlessRunWritesTheSaveAndTheFirstLevelStart) {
  Result r = runProgram("--headless --seed 1 --ads consent=2 --data-dir " + (dir / "data").string() + " --seconds 2");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string save = slurp(dir / "data" / "savesData.json");
  EXPECT_EQ(save.rfind("{\"levelsComplete\":", 0), 0u) << save;
  const std::string last = "\"youCanStealPigsTipWasShown\":false}";
  ASSERT_GE(save.size(), last.size());
  EXPECT_EQ(save.substr(save.size() - last.size()), last);
  EXPECT_EQ(save.find(' '), std::string::npos);
  auto j = nlohmann::json::parse(save);
  EXPECT_EQ(j["level_count"], 1);
  EXPECT_EQ(slurp(dir / "data" / "analytics.jsonl"),
            "{\"name\":\"level_start\",\"params\":{\"level_number\":0,\"level_name\":\"standard_1\","
            "\"level_count\":0,\"level_random\":0,\"level_type\":\"normal\"}}\n");
  EXPECT_NE(r.out.find("warning: SAVE FILE NOT FOUND!"), std::string::npos);

  // A second run reads the record back and counts one more level.
  r = runProgram("--headless --ads consent=2 --data-dir " + (dir / "data").string() + " --seconds 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(nlohmann::json::parse(slurp(dir / "data" / "savesData.json"))["level_count"], 2);
}

TEST_F(ProgramTest, CorruptSaveFileStartsOver) {
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "savesData.json") << "{\"coins\": 12,";
  Result r = runProgram("--headless --ads consent=2 --data-dir " + (dir / "data").string() + " --seconds 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("warning: SAVE TYPE IS OUT OF DATE!"), std::string::npos) << r.out;
  auto j = nlohmann::json::parse(slurp(dir / "data" / "savesData.json"));
  EXPECT_EQ(j["coins"], 0);
  EXPECT_EQ(j["level_count"], 1);
  EXPECT_EQ(slurp(dir / "data" / "savesData.json.bad"), "{\"coins\": 12,");  // the old file, kept aside
}

TEST_F(ProgramTest, SavesFromTheCrashReportsPlayAndStayInRange) {
  struct Case {
    const char* fixture;
    int levelsComplete;  // after two won levels
    bool coinsAtMax;
  } cases[] = {
      {"current_level_minus_1.json", 14, false}, {"current_level_int_min.json", 14, false},
      {"current_level_int_max.json", 5, false},  {"counters_at_int_max.json", INT_MAX, true},
      {"coins_beyond_32_bits.json", 42, false},  {"wrong_types.json", 42, false},
  };
  for (auto& c : cases) {
    fs::path data = dir / c.fixture;
    fs::create_directories(data);
    fs::copy_file(fs::path(HOGWASH_FIXTURES_DIR) / "saves" / c.fixture, data / "savesData.json");
    Result r = runProgram("--headless --seed 3 --autoplay --levels 2 --ads consent=2 --data-dir " + data.string());
    ASSERT_EQ(r.status, 0) << c.fixture << ": " << r.out;
    auto j = nlohmann::json::parse(slurp(data / "savesData.json"));
    EXPECT_EQ(j["levelsComplete"], c.levelsComplete) << c.fixture << ": " << r.out;
    EXPECT_GE(j["currentLevel"].get<int>(), 0) << c.fixture;
    EXPECT_GE(j["level_count"].get<int>(), 0) << c.fixture;
    if (c.coinsAtMax)
      EXPECT_EQ(j["coins"], INT_MAX) << c.fixture;
    else
      EXPECT_GT(j["coins"].get<int>(), 0) << c.fixture;
  }
}

TEST_F(ProgramTest, ASecondInstanceOnOneDataFolderIsRefused) {
  engine::DataFolder::set(dir.string());
  ASSERT_TRUE(engine::DataFolder::lock().ok);  // this test process plays the first instance
  Result r = runProgram("--headless --seconds 1 --ads consent=2 --data-dir " + dir.string());
  engine::DataFolder::unlock();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "hogwash: another instance is using the data folder " + dir.string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "savesData.json"));
}

TEST_F(ProgramTest, AnUnusableDataFolderPlaysOnWithoutSaving) {
  std::ofstream(dir / "a-file") << "not a folder";
  for (const fs::path& data : {dir / "a-file" / "data", dir / std::string(300, 'd')}) {
    Result r = runProgram("--headless --seconds 2 --ads consent=2 --data-dir " + data.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("playing on without saving"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ad mediation SDK (simulated) is initialised"), std::string::npos) << r.out;
  }
  EXPECT_EQ(slurp(dir / "a-file"), "not a folder");
}

TEST_F(ProgramTest, AManagerThatCannotSetUpEndsTheRunWithOneLine) {
  // The first level has a wrongly typed field: the manager's level build throws.
  fs::copy(HOGWASH_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
  auto level = dir / "assets" / "levels" / "main" / "level_01.json";
  auto j = nlohmann::ordered_json::parse(slurp(level));
  j["components"][0]["dirtWidth"] = "wide";
  std::ofstream(level) << j.dump(1);
  Result r = runProgram("--headless --seconds 60 --ads consent=2 --data-dir " + (dir / "data").string(),
                        "HOGWASH_ASSETS_DIR=" + (dir / "assets").string());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("hogwash: cannot go on: exception in Awake of GameplayManager on 'Game Manager': "
                       "levels/main/level_01.json: .components[0].dirtWidth: expected a number\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ProgramTest, CheckAssetsPassesOnShippedAssetsAndNamesFaultsInABrokenCopy) {
  Result ok = runProgram("--check-assets");
  EXPECT_EQ(ok.status, 0) << ok.out;

  fs::copy(HOGWASH_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
  auto gp = dir / "assets" / "settings" / "gameplay.json";
  auto j = nlohmann::ordered_json::parse(slurp(gp));
  j["playerSped"] = 3;       // unknown field
  j["lerpSpeed"] = "quick";  // wrong type
  std::ofstream(gp) << j.dump(2);
  Result bad = runProgram("--check-assets", "HOGWASH_ASSETS_DIR=" + (dir / "assets").string());
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("settings/gameplay.json: .playerSped: unknown field"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("settings/gameplay.json: .lerpSpeed: expected a number"), std::string::npos) << bad.out;
}

TEST_F(ProgramTest, ALevelWithRivalsIsLostByAPlayerWhoNeverSteersAndComesBackTheSame) {
  const std::string data = (dir / "data").string();
  Result r = runProgram("--headless --seed 1 --ads consent=2 --data-dir " + data + " --seconds 1");
  ASSERT_EQ(r.status, 0) << r.out;
  // The fifth main level, which brings the first rival, with some coins already won.
  auto save = nlohmann::ordered_json::parse(slurp(dir / "data" / "savesData.json"));
  save["levelsComplete"] = 4;
  save["currentLevel"] = 4;
  save["coins"] = 37;
  std::ofstream(dir / "data" / "savesData.json") << save.dump();
  fs::remove(dir / "data" / "analytics.jsonl");

  r = runProgram("--headless --autoplay-idle --seed 1 --ads consent=2 --levels 1 --seconds 600 --data-dir " + data);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("level name=standard_5 result=lose"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" coins=37\n"), std::string::npos) << r.out;
  auto after = nlohmann::json::parse(slurp(dir / "data" / "savesData.json"));
  EXPECT_EQ(after["coins"], 37);
  EXPECT_EQ(after["levelsComplete"], 4);
  EXPECT_EQ(after["currentLevel"], 4);

  // The next run builds the same level again.
  fs::remove(dir / "data" / "analytics.jsonl");
  r = runProgram("--headless --seed 2 --ads consent=2 --seconds 1 --data-dir " + data);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string events = slurp(dir / "data" / "analytics.jsonl");
  EXPECT_NE(events.find("\"name\":\"level_start\",\"params\":{\"level_number\":4,\"level_name\":\"standard_5\""),
            std::string::npos)
      << events;
}

TEST_F(ProgramTest, BadOptionsFailWithOneClearLine) {
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--no-such-option", "no-such-option"},
      {"--levels banana", "--levels"},
      {"--headless --debug-level levels/missing.json", "levels/missing.json: file not found"},
  };
  for (auto& c : cases) {
    Result r = runProgram(std::string(c.args) + " --data-dir " + dir.string());
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
  // Options that parse but make no sense: status 2 and one line, before anything runs.
  const std::string missingFolder = (dir / "no-such-folder" / "log.txt").string();
  Case senseless[] = {
      {"--seconds nan", "--seconds: expected a number above 0, got 'nan'"},
      {"--seconds inf", "--seconds: expected a number above 0, got 'inf'"},
      {"--seconds -1", "--seconds: expected a number above 0, got '-1'"},
      {"--seconds 0", "--seconds: expected a number above 0, got '0'"},
      {"--ads consent=99", "hogwash: --ads: .consent: expected 0, 1 or 2"},
  };
  for (auto& c : senseless) {
    Result r = runProgram("--headless " + std::string(c.args) + " --data-dir " + dir.string());
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.out;
    EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << c.args << ": " << r.out;  // the first line names it
  }
  Result log = runProgram("--headless --seconds 1 --log " + missingFolder + " --data-dir " + dir.string());
  EXPECT_EQ(log.status, 2) << log.out;
  EXPECT_EQ(log.out, "hogwash: --log: cannot write " + missingFolder + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "savesData.json")) << "nothing ran";
  Result v = runProgram("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("hogwash ", 0), 0u) << v.out;
}

}  // namespace
