// The real program, headless, with a fresh data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

TEST_F(ProgramTest, ABrokenIconFileIsOneLineAndTheSaveIsKept) {
  fs::copy(HOGWASH_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
  std::ofstream(dir / "assets" / "sprites" / "coin.png") << "not a picture";
  fs::create_directories(dir / "data");
  const std::string save = R"({"levelsComplete":4,"coins":310})";
  std::ofstream(dir / "data" / "savesData.json") << save;
  const std::string env = "HOGWASH_ASSETS_DIR=" + (dir / "assets").string();
  const std::string line =
      "sprites/sheet.json: .sprites[1].image: cannot read image 'sprites/coin.png': not a readable PNG file";

  Result check = runProgram("--check-assets", env);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.rfind(line, 0), 0u) << check.out;  // first, and only once
  EXPECT_EQ(check.out.find(line, 1), std::string::npos) << check.out;

  Result run = runProgram("--headless --seconds 1 --data-dir " + (dir / "data").string(), env);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("hogwash: " + line, 0), 0u) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_EQ(slurp(dir / "data" / "savesData.json"), save);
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
  Result v = runProgram("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("hogwash ", 0), 0u) << v.out;
}

}  // namespace
