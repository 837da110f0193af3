// The test player wins every shipped level, bonus levels too, headless, within the level's intended time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;

namespace {

// A level alone should take well under a minute; against rivals, or herding a flock, under two.
constexpr double kIntendedSeconds = 60;
constexpr double kIntendedSecondsWithRivals = 120;
constexpr double kIntendedSecondsBonus = 120;
// Against rivals the seeds run in order until the second win; a loss, win, loss, win stops after
// seed 4.
constexpr int kSeeds = 5, kWinsNeeded = 2;

// Searches the raw text for the quoted template path without parsing the JSON. A level file that
// cannot be opened reads as empty text and counts as having no rivals.
bool hasRivals(const std::string& level) {
  std::ifstream in(std::string(source_paths::assets()) + "/" + level);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().find("\"templates/rival.json\"") != std::string::npos;
}

// Feeds the suite instantiation below, so it runs while tests are being registered, before any
// test body.
std::vector<std::string> shippedLevels() {
  std::ifstream in(std::string(source_paths::assets()) + "/settings/gameplay.json");
  const auto settings = nlohmann::json::parse(in);
  std::vector<std::string> out;
  for (const char* list : {"MainLevelsList", "RandomLevelsList", "bonusLevel"})
    for (auto& l : settings[list]) out.push_back(l.get<std::string>());
  return out;
}

class AutoplayTest : public ::testing::TestWithParam<std::string> {};

// Alone the test player wins every time; against rivals it must win with two of the seeds 1-5.
TEST_P(AutoplayTest, WinsTheLevelInItsIntendedTime) {
  const bool rivals = hasRivals(GetParam());
  const bool bonus = GetParam().rfind("levels/bonus/", 0) == 0;
  // Rivals take precedence over the bonus folder when the limit is chosen.
  const double intended = rivals ? kIntendedSecondsWithRivals : bonus ? kIntendedSecondsBonus : kIntendedSeconds;
  // The process id keeps test processes running side by side out of each other's data.
  const fs::path dir = fs::temp_directory_path() / ("hogwash-autoplay-" + std::to_string(::getpid()));
  int wins = 0;
  std::string runs;
  for (int seed = 1; seed <= kSeeds && wins < kWinsNeeded; ++seed) {
    // Each seed starts from an empty data folder, so no saved progress carries over from the seed
    // before.
    fs::remove_all(dir);
    const auto r = runProgram("--headless --autoplay --seed " + std::to_string(seed) + " --levels 1 --seconds " +
                              std::to_string(static_cast<int>(intended)) + " --data-dir " + dir.string() +
                              " --debug-level " + GetParam());
    fs::remove_all(dir);
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch m;
    // The match holds iterators into r.out, so m may be used only while r is alive.
    const bool ended = std::regex_search(r.out, m, std::regex(R"(level name=\S+ result=(\w+) time=([0-9.]+))"));
    runs += "seed " + std::to_string(seed) + ": " + (ended ? m[0].str() : "no result") + "\n";
    // A line ending in "result=win time=41.5" gives m[1] = "win" and m[2] = "41.5", which counts
    // under a limit of 60. A win at exactly the limit does not.
    if (ended && m[1].str() == "win" && std::stod(m[2].str()) < intended) ++wins;
    // Without rivals seed 1 alone decides, which is why the check below then asks for one win.
    if (!rivals) break;
  }
  EXPECT_GE(wins, rivals ? kWinsNeeded : 1) << runs;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, AutoplayTest, ::testing::ValuesIn(shippedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // rejects duplicates, so file stems must stay distinct across all three
                           // lists after the replacement.
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(AutoplayConsentTest, AcceptsTheDialogOnceThenPlaysStraightAway) {
  const fs::path dir = fs::temp_directory_path() / ("hogwash-autoplay-consent-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string args =
      "--headless --autoplay --ads consent=1 --seed 1 --levels 1 --seconds 120 --data-dir " + dir.string();
  // Reads the save afresh on each call, so it reports what the latest run left. A missing file
  // makes the parse throw and fails the test.
  const auto policyAccepted = [&] {
    std::ifstream in(dir / "savesData.json");
    return nlohmann::json::parse(in).at("playerAcceptedPolicy").get<bool>();
  };
  auto first = runProgram(args);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("result=win"), std::string::npos) << first.out;
  EXPECT_TRUE(policyAccepted());
  // Same arguments and same folder, not wiped in between: the second run must start from the first
  // one's save.
  auto second = runProgram(args);
  ASSERT_EQ(second.status, 0) << second.out;
  // Reaching standard_2 shows that the first run's win was saved as well as the consent.
  EXPECT_NE(second.out.find("level name=standard_2 result=win"), std::string::npos) << second.out;
  EXPECT_TRUE(policyAccepted());
  fs::remove_all(dir);
}

}  // namespace
