// The test player wins every shipped level, headless, within the level's intended time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

constexpr double kIntendedSeconds = 60;  // a standard level should take well under a minute

std::vector<std::string> shippedLevels() {
  std::ifstream in(std::string(HOGWASH_ASSETS_DIR) + "/settings/gameplay.json");
  const auto settings = nlohmann::json::parse(in);
  std::vector<std::string> out;
  for (const char* list : {"MainLevelsList", "RandomLevelsList"})
    for (auto& l : settings[list]) out.push_back(l.get<std::string>());
  return out;
}

class AutoplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(AutoplayTest, WinsTheLevel) {
  const fs::path dir = fs::temp_directory_path() / ("hogwash-autoplay-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const auto r = runProgram("--headless --autoplay --seed 1 --levels 1 --seconds 120 --data-dir " + dir.string() +
                            " --debug-level " + GetParam());
  fs::remove_all(dir);
  ASSERT_EQ(r.status, 0) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(level name=\S+ result=(\w+) time=([0-9.]+))"))) << r.out;
  EXPECT_EQ(m[1].str(), "win") << r.out;
  EXPECT_LT(std::stod(m[2].str()), kIntendedSeconds) << r.out;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, AutoplayTest, ::testing::ValuesIn(shippedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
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
  const auto policyAccepted = [&] {
    std::ifstream in(dir / "savesData.json");
    return nlohmann::json::parse(in).at("playerAcceptedPolicy").get<bool>();
  };
  auto first = runProgram(args);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("result=win"), std::string::npos) << first.out;
  EXPECT_TRUE(policyAccepted());
  auto second = runProgram(args);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("level name=standard_2 result=win"), std::string::npos) << second.out;
  EXPECT_TRUE(policyAccepted());
  fs::remove_all(dir);
}

}  // namespace
