// The real program, headless, with a fresh data folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/core/files.h"
#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_dir.h"

namespace fs = std::filesystem;

namespace {

using Result = ProgramResult;

// Gives each test a scratch folder of its own. The tests start the program through runProgram and
// judge it from outside: by exit status, by printed text and by the files it leaves under dir.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDir("hogwash-prog"); }
  // GoogleTest calls this after a failed ASSERT as well, so an early return from a test body
  // leaves no folder behind.
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// The save is checked as raw text as well as parsed JSON, because nlohmann::json sorts object keys
// and the parsed object can no longer show the order in which they were written.
TEST_F(ProgramTest, FreshHeadlessRunWritesTheSaveAndTheFirstLevelStart) {
  Result r = runProgram("--headless --seed 1 --ads consent=2 --data-dir " + (dir / "data").string() + " --seconds 2");
  ASSERT_EQ(r.status, 0) << r.out;
  std::string save = slurp(dir / "data" / "savesData.json");
  // rfind with position 0 can match at the very start and nowhere else, so this is a starts-with
  // test; later tests use the same form.
  EXPECT_EQ(save.rfind("{\"levelsComplete\":", 0), 0u) << save;
  // The quests' keys come after every older key.
  const std::string older = "\"youCanStealPigsTipWasShown\":false,\"questCompleteFirstLevel\":0,";
  EXPECT_NE(save.find(older), std::string::npos) << save;
  const std::string last = "\"questComplete40Levels\":0}";
  // A save shorter than the expected ending would make the subtraction below wrap around to a huge
  // offset, and substr would throw instead of failing the check.
  ASSERT_GE(save.size(), last.size());
  EXPECT_EQ(save.substr(save.size() - last.size()), last);
  EXPECT_EQ(save.find(' '), std::string::npos);
  auto j = nlohmann::json::parse(save);
  EXPECT_EQ(j["level_count"], 1);
  // Comparing the whole file proves that exactly one event was logged, on a line of its own. Its
  // level_count is 0 while the save already holds 1, so the event carries the count from before
  // this start.
  EXPECT_EQ(slurp(dir / "data" / "analytics.jsonl"),
            "{\"name\":\"level_start\",\"params\":{\"level_number\":0,\"level_name\":\"standard_1\","
            "\"level_count\":0,\"level_random\":0,\"level_type\":\"normal\"}}\n");
  EXPECT_NE(r.out.find("warning: SAVE FILE NOT FOUND!"), std::string::npos);

  // A second run reads the record back and counts one more level.
  r = runProgram("--headless --ads consent=2 --data-dir " + (dir / "data").string() + " --seconds 1");
  ASSERT_EQ(r.status, 0) << r.out;
  // 1 from the first run plus 1 for this run's start. Had the save been ignored, the result would
  // be 1 again.
  EXPECT_EQ(nlohmann::json::parse(slurp(dir / "data" / "savesData.json"))["level_count"], 2);
}

TEST_F(ProgramTest, CorruptSaveFileStartsOver) {
  fs::create_directories(dir / "data");
  // The JSON breaks off after a comma, so it cannot be parsed. The temporary stream is destroyed
  // at the end of the statement, which flushes and closes the file before the program starts.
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
    int levelsComplete;  // after two won levels, one of them the bonus level on a multiple of four
    bool coinsAtMax;
  } cases[] = {
      {"current_level_minus_1.json", 13, false}, {"current_level_int_min.json", 13, false},
      {"current_level_int_max.json", 4, false},  {"counters_at_int_max.json", INT_MAX, true},
      {"coins_beyond_32_bits.json", 41, false},  {"wrong_types.json", 41, false},
  };
  for (auto& c : cases) {
    // A folder per fixture keeps one case's save away from the next.
    fs::path data = dir / c.fixture;
    fs::create_directories(data);
    fs::copy_file(fs::path(source_paths::fixtures()) / "saves" / c.fixture, data / "savesData.json");
    Result r = runProgram("--headless --seed 3 --autoplay --levels 2 --ads consent=2 --data-dir " + data.string());
    ASSERT_EQ(r.status, 0) << c.fixture << ": " << r.out;
    auto j = nlohmann::json::parse(slurp(data / "savesData.json"));
    EXPECT_EQ(j["levelsComplete"], c.levelsComplete) << c.fixture << ": " << r.out;
    // A counter that wrapped past INT_MAX would turn up negative here.
    EXPECT_GE(j["currentLevel"].get<int>(), 0) << c.fixture;
    EXPECT_GE(j["level_count"].get<int>(), 0) << c.fixture;
    if (c.coinsAtMax) {
      // Rewards saturate; only what the test player spent in the pigs' room brings the balance down.
      long long spent = 0;
      const std::regex bought(R"(pigs' room: bought .+ for (\d+) coins)");
      for (std::sregex_iterator it(r.out.begin(), r.out.end(), bought), end; it != end; ++it)
        spent += std::stoll((*it)[1]);
      // Read as long long, so that a balance above INT_MAX shows up as such and is not cut down to
      // an int first.
      EXPECT_LE(j["coins"].get<long long>(), INT_MAX) << c.fixture;
      EXPECT_GE(j["coins"].get<long long>(), INT_MAX - spent) << c.fixture << ": " << r.out;
    } else
      EXPECT_GT(j["coins"].get<int>(), 0) << c.fixture;
  }
}

// The lock has to work between processes: this one holds it while the child program asks for it.
TEST_F(ProgramTest, ASecondInstanceOnOneDataFolderIsRefused) {
  engine::DataFolder::set(dir.string());
  ASSERT_TRUE(engine::DataFolder::lock().ok);  // this test process plays the first instance
  Result r = runProgram("--headless --seconds 1 --ads consent=2 --data-dir " + dir.string());
  // Released before the checks, so the lock is gone whatever they find.
  engine::DataFolder::unlock();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "hogwash: another instance is using the data folder " + dir.string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "savesData.json"));
}

TEST_F(ProgramTest, AnUnusableDataFolderPlaysOnWithoutSaving) {
  std::ofstream(dir / "a-file") << "not a folder";
  // Neither folder can be created. The first path runs through a regular file; the second has a
  // name of 300 characters, beyond the 255 that common Linux file systems allow.
  for (const fs::path& data : {dir / "a-file" / "data", dir / std::string(300, 'd')}) {
    Result r = runProgram("--headless --seconds 2 --ads consent=2 --data-dir " + data.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("playing on without saving"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ad mediation SDK (simulated) is initialised"), std::string::npos) << r.out;
  }
  EXPECT_EQ(slurp(dir / "a-file"), "not a folder");
}

TEST_F(ProgramTest, ALevelThatCannotBeBuiltEndsTheRunWithOneLine) {
  // The first level has a wrongly typed field: the manager's level build fails.
  fs::copy(source_paths::assets(), dir / "assets", fs::copy_options::recursive);
  auto level = dir / "assets" / "levels" / "main" / "level_01.json";
  // ordered_json keeps the keys in file order; plain json would sort them on writing.
  auto j = nlohmann::ordered_json::parse(slurp(level));
  j["components"][0]["dirtWidth"] = "wide";
  std::ofstream(level) << j.dump(1);
  Result r = runProgram("--headless --seconds 60 --ads consent=2 --data-dir " + (dir / "data").string(),
                        "HOGWASH_ASSETS_DIR=" + (dir / "assets").string());
  EXPECT_EQ(r.status, 1) << r.out;
  // The message gives the file relative to the assets folder and then a JSON pointer, which
  // matches the path edited above: components, index 0, dirtWidth.
  EXPECT_NE(r.out.find("hogwash: levels/main/level_01.json: /components/0/dirtWidth: expected a number"),
            std::string::npos)
      << r.out;
}

TEST_F(ProgramTest, CheckAssetsPassesOnShippedAssetsAndNamesFaultsInABrokenCopy) {
  Result ok = runProgram("--check-assets");
  EXPECT_EQ(ok.status, 0) << ok.out;

  fs::copy(source_paths::assets(), dir / "assets", fs::copy_options::recursive);
  auto gp = dir / "assets" / "settings" / "gameplay.json";
  auto j = nlohmann::ordered_json::parse(slurp(gp));
  // Two faults go into one file, and both must be reported by the same run, so the checker may not
  // stop at the first.
  j["playerSped"] = 3;       // unknown field
  j["lerpSpeed"] = "quick";  // wrong type
  std::ofstream(gp) << j.dump(2);
  Result bad = runProgram("--check-assets", "HOGWASH_ASSETS_DIR=" + (dir / "assets").string());
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.out.find("settings/gameplay.json: /playerSped: unknown field"), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("settings/gameplay.json: /lerpSpeed: expected a number"), std::string::npos) << bad.out;
}

// A fresh copy of the shipped assets with one file's text changed (all of it when `from` is empty).
class BrokenAssetsTest : public ProgramTest {
 protected:
  // Only the first occurrence of from is replaced. With an empty from the text is cleared, and
  // replace(0, 0, to) then inserts to as the whole file. Returns the folder to pass in
  // HOGWASH_ASSETS_DIR.
  fs::path breakCopy(const std::string& file, const std::string& from, const std::string& to) {
    fs::path copy = dir / "assets";
    // Cases in a loop share this path; deleting the previous copy keeps their faults from adding
    // up.
    fs::remove_all(copy);
    fs::copy(source_paths::assets(), copy, fs::copy_options::recursive);
    std::string text = slurp(copy / file);
    if (from.empty()) text.clear();
    size_t at = from.empty() ? 0 : text.find(from);
    // A phrase that is gone from the assets is reported here, and the guard below keeps replace
    // from throwing on npos. The function returns a value, so it cannot use ASSERT, which needs a
    // void function.
    EXPECT_NE(at, std::string::npos) << file << " has no " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(copy / file, std::ios::trunc) << text;
    return copy;
  }
  // Lines of the output that are not the program's usual start-up chatter.
  static std::vector<std::string> faultLines(const std::string& out) {
    std::vector<std::string> lines;
    std::stringstream in(out);
    for (std::string l; std::getline(in, l);)
      if (l.find(".json") != std::string::npos) lines.push_back(l);
    return lines;
  }
};

// A replacement may repeat the text it replaces in order to insert something: in pig_run.json,
// "curves" becomes an events array followed by "curves". In the pen case one of three marker
// references is cut out, which is why the message says 2.
TEST_F(BrokenAssetsTest, CheckAssetsNamesEachMisspeltCallAndDanglingTemplateInOneLine) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* says;
  } cases[] = {
      {"templates/ui/gameplay_finish.json", "\"ClaimX3Button\"", "\"OnClaimX3\"",
       "templates/ui/gameplay_finish.json: /children/4/components/2/onClick/0/method: no method \"OnClaimX3\" on "
       "UILogic"},
      {"anim/clips/pig_run.json", "\"curves\"",
       "\"events\": [ { \"time\": 0.2, \"method\": \"DisablePainterr\" } ], \"curves\"",
       "anim/clips/pig_run.json: /events/0/method: no method \"DisablePainterr\" on the object that plays it "
       "(templates/pig.json: /components/2; templates/rival.json: /components/3; templates/map/pig.json: "
       "/components/1; templates/map/cow.json: /components/1; "
       "templates/player.json: /components/2)"},
      {"levels/main/level_02.json", "templates/pig.json", "templates/pgi.json",
       "levels/main/level_02.json: /children/5/template: templates/pgi.json: file not found"},
      {"levels/bonus/wash_pigs.json", ", {\"ref\": \"Pen Corner C\"}", "",
       "levels/bonus/wash_pigs.json: /components: the pen needs three markers in "
       "WashPigsLevelLogic.bonusLevelPigsArea; it has 2"},
      {"levels/bonus/wash_pigs.json", "{\"type\": \"NavMeshSurface\", \"agentRadius\": 0.35},", "",
       "levels/bonus/wash_pigs.json: /components: the pigs need a navigation surface (NavMeshSurface) to wander "
       "on; the level has none"},
  };
  for (auto& c : cases) {
    fs::path copy = breakCopy(c.file, c.from, c.to);
    Result r = runProgram("--check-assets", "HOGWASH_ASSETS_DIR=" + copy.string());
    EXPECT_EQ(r.status, 1) << c.file;
    auto lines = faultLines(r.out);
    // Exactly one line per fault, however many places use the broken file: the clip case lists its
    // five users within one line. This is an ASSERT because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << c.file << ":\n" << r.out;
    EXPECT_EQ(lines[0], c.says);
  }
}

// Designer data that once crashed the game, idled on an empty field or aborted refuses
// to start a headless run: one line naming the file and the place, exit status 1.
TEST_F(BrokenAssetsTest, HeadlessRunRefusesBadDesignerData) {
  // Two cases are about number size. 1e300 fits a double but not a float, and is refused as a
  // position; 1e400 is too large even for a double. The position case closes the new array and
  // renames the old one to scale, which keeps the JSON well formed. The empty from replaces the
  // whole level with one that has no components.
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* says;
  } cases[] = {
      {"settings/build.json", "\"startScene\": 0", "\"startScene\": 99", "settings/build.json: /startScene: no scene"},
      {"levels/main/level_01.json", "", "{ \"name\": \"LEVEL 1\", \"children\": [ { \"name\": \"Ground\" } ] }",
       "levels/main/level_01.json: /components: a level's root carries the logic"},
      {"levels/main/level_01.json", "\"dirtWidth\": 1.4", "\"dirtWidth\": \"wide\"",
       "levels/main/level_01.json: /components/0/dirtWidth: expected a number"},
      {"levels/main/level_01.json", "\"levelEdgePoint\": {\"ref\": \"Edge Point\"}",
       "\"levelEdgePoint\": {\"ref\": \"Edge Pointe\"}", "/components/0/levelEdgePoint: dangling reference"},
      {"levels/main/level_01.json", "\"position\": [", "\"position\": [1e300, 0, 0], \"scale\": [",
       "levels/main/level_01.json: /children/1/position: expected [x, y, z]"},
      {"settings/gameplay.json", "{", "{ \"playerSpeed\": 1e400,",
       "settings/gameplay.json: /playerSpeed: number out of range"},
  };
  for (auto& c : cases) {
    fs::path copy = breakCopy(c.file, c.from, c.to);
    Result r = runProgram("--headless --ads consent=2 --seconds 3 --data-dir " + (dir / "data").string(),
                          "HOGWASH_ASSETS_DIR=" + copy.string());
    EXPECT_EQ(r.status, 1) << c.file << ": " << r.out;
    auto lines = faultLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << c.file << ":\n" << r.out;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(dir / "data" / "savesData.json")) << "a refused start saved: " << c.file;
  }
}

TEST_F(ProgramTest, ALevelWithRivalsIsLostByAPlayerWhoNeverSteersAndComesBackTheSame) {
  const std::string data = (dir / "data").string();
  // This short run serves to get a complete save in the program's own format, which is then
  // edited.
  Result r = runProgram("--headless --seed 1 --ads consent=2 --data-dir " + data + " --seconds 1");
  ASSERT_EQ(r.status, 0) << r.out;
  // The fifth main level, which brings the first rival, with some coins already won and
  // the bonus level after the fourth win played.
  auto save = nlohmann::ordered_json::parse(slurp(dir / "data" / "savesData.json"));
  // Levels count from 0 here: level_number 0 is standard_1, so 4 is standard_5.
  save["levelsComplete"] = 4;
  save["currentLevel"] = 4;
  save["coins"] = 37;
  save["previousWasBonus"] = true;
  std::ofstream(dir / "data" / "savesData.json") << save.dump();
  fs::remove(dir / "data" / "analytics.jsonl");

  r = runProgram("--headless --autoplay-idle --seed 1 --ads consent=2 --levels 1 --seconds 600 --data-dir " + data);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("level name=standard_5 result=lose"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" coins=37\n"), std::string::npos) << r.out;
  auto after = nlohmann::json::parse(slurp(dir / "data" / "savesData.json"));
  // A loss pays nothing and moves nothing: all three values are those put into the save above.
  EXPECT_EQ(after["coins"], 37);
  EXPECT_EQ(after["levelsComplete"], 4);
  EXPECT_EQ(after["currentLevel"], 4);

  // The lost level was not a bonus one, and four wins call for a bonus level: it comes
  // again first, and after it the same level.
  r = runProgram("--headless --autoplay --seed 2 --ads consent=2 --levels 1 --seconds 600 --data-dir " + data);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("level name=bonus_\\w+ result=win"))) << r.out;
  // Deleted so that the event found below can only come from the next run.
  fs::remove(dir / "data" / "analytics.jsonl");
  r = runProgram("--headless --seed 2 --ads consent=2 --seconds 1 --data-dir " + data);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string events = slurp(dir / "data" / "analytics.jsonl");
  EXPECT_NE(events.find("\"name\":\"level_start\",\"params\":{\"level_number\":4,\"level_name\":\"standard_5\""),
            std::string::npos)
      << events;
}

TEST_F(ProgramTest, ABrokenIconFileIsOneLineAndTheSaveIsKept) {
  fs::copy(source_paths::assets(), dir / "assets", fs::copy_options::recursive);
  std::ofstream(dir / "assets" / "sprites" / "coin.png") << "not a picture";
  fs::create_directories(dir / "data");
  // Lacks most of the keys the program writes, so a rewritten save would differ from this text.
  const std::string save = R"({"levelsComplete":4,"coins":310})";
  std::ofstream(dir / "data" / "savesData.json") << save;
  const std::string env = "HOGWASH_ASSETS_DIR=" + (dir / "assets").string();
  const std::string line =
      "sprites/sheet.json: /sprites/1/image: cannot read image 'sprites/coin.png': not a readable PNG file";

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
  // These cases ask for some non-zero status and a mention of the culprit; the second table is
  // stricter, with status 2 and the exact start of the output.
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
  // nan and inf are accepted by the usual number parsers, and every ordered comparison with nan is
  // false, so a plain test for 0 or less would let it through.
  Case senseless[] = {
      {"--seconds nan", "--seconds: expected a number above 0, got 'nan'"},
      {"--seconds inf", "--seconds: expected a number above 0, got 'inf'"},
      {"--seconds -1", "--seconds: expected a number above 0, got '-1'"},
      {"--seconds 0", "--seconds: expected a number above 0, got '0'"},
      {"--ads consent=99", "hogwash: --ads: .consent: expected 0, 1 or 2"},
      {"--dev", "hogwash: --dev"},  // the overlay draws over a window: none headless
  };
  for (auto& c : senseless) {
    Result r = runProgram("--headless " + std::string(c.args) + " --data-dir " + dir.string());
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.out;
    EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << c.args << ": " << r.out;  // the first line names it
  }
  Result log = runProgram("--headless --seconds 1 --log " + missingFolder + " --data-dir " + dir.string());
  EXPECT_EQ(log.status, 2) << log.out;
  EXPECT_EQ(log.out, "hogwash: --log: cannot write " + missingFolder + ": No such file or directory\n");
  // Every run so far was given dir as its data folder, so this one check covers them all.
  EXPECT_FALSE(fs::exists(dir / "savesData.json")) << "nothing ran";
  Result v = runProgram("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("hogwash ", 0), 0u) << v.out;
}

// A window that loses the focus for 5 s in the middle of a level: the game's clocks stand
// still meanwhile, so the level takes as long as without the break. The window is small,
// and the same size in both runs, because the test player steers in pixels. The level is
// a small one the test player wins in about 7 s of play, still going at 3 s.
TEST_F(ProgramTest, FocusLossDuringALevelLeavesItsTimeAlone) {
  fs::copy(source_paths::assets(), dir / "assets", fs::copy_options::recursive);
  // --debug-level takes a path inside the assets folder, so the test level is copied into this
  // test's own assets.
  fs::copy_file(fs::path(source_paths::fixtures()) / "game" / "levels" / "sound_run.json",
                dir / "assets" / "levels" / "sound_run.json");
  // Shared by both runs, so that --debug-away and the data folder are the only differences between
  // them.
  const std::string common =
      "--seed 1 --ads consent=2 --autoplay --levels 1 --seconds 600 --size 144x256 "
      "--debug-level levels/sound_run.json ";
  // SDL's offscreen driver provides a window without a display. --headless is no substitute, since
  // --debug-away needs a window.
  const std::string env =
      "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 HOGWASH_ASSETS_DIR=" + (dir / "assets").string();
  // Cuts out the result with its time, or gives an empty string when no level finished. m.str()
  // makes a copy, so the result does not depend on out.
  auto levelLine = [](const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("level name=\\S+ result=\\w+ time=\\S+")) ? m.str() : "";
  };
  // Focus goes at 3 s and returns 5 s later. Each run has its own fresh data folder, so neither
  // starts from the other's save.
  Result away = runProgram(common + "--debug-away 3,5 --data-dir " + (dir / "away").string(), env);
  ASSERT_EQ(away.status, 0) << away.out;
  const size_t paused = away.out.find("app paused"), resumed = away.out.find("app resumed");
  ASSERT_NE(paused, std::string::npos) << away.out;
  ASSERT_NE(resumed, std::string::npos) << away.out;
  EXPECT_LT(paused, resumed);
  EXPECT_LT(resumed, away.out.find("level name="));  // back before the level ended
  // Away for 5 s, the app waits for events between frames: a few frames a second, not a full rate.
  std::smatch frames;
  ASSERT_TRUE(std::regex_search(away.out, frames, std::regex("app resumed after (\\d+) frames away"))) << away.out;
  // 5 s at 60 frames a second would be 300 frames; 40 leaves room for 8 a second.
  EXPECT_LE(std::stoi(frames[1]), 40) << frames[0];
  Result stayed = runProgram(common + "--data-dir " + (dir / "stayed").string(), env);
  ASSERT_EQ(stayed.status, 0) << stayed.out;
  EXPECT_EQ(stayed.out.find("app paused"), std::string::npos);
  // Two empty strings would compare equal. Once this one is known to hold a result, the equality
  // below shows that the other run finished too.
  ASSERT_NE(levelLine(stayed.out), "") << stayed.out;
  EXPECT_EQ(levelLine(away.out), levelLine(stayed.out));
}

// Away from the gameplay scene too, the app may be ended in the background: a run that
// starts in the pigs' room, where nothing is bought, writes the room's record on going away.
// The file it was given is written by hand, so any write shows.
TEST_F(ProgramTest, GoingToTheBackgroundFromTheRoomSavesTheRecord) {
  fs::copy(source_paths::assets(), dir / "assets", fs::copy_options::recursive);
  auto build = nlohmann::json::parse(slurp(dir / "assets" / "settings" / "build.json"));
  build["startScene"] = 2;
  std::ofstream(dir / "assets" / "settings" / "build.json") << build.dump(2);
  fs::create_directories(dir / "data");
  // The spaces and the missing keys set this text apart from the program's compact save, which
  // begins with levelsComplete.
  const std::string handWritten = "{ \"coins\": 7, \"playerAcceptedPolicy\": true }";
  std::ofstream(dir / "data" / "savesData.json") << handWritten;
  const std::string env =
      "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 HOGWASH_ASSETS_DIR=" + (dir / "assets").string();
  const std::string common =
      "--seed 1 --ads consent=2 --size 144x256 --seconds 3 --data-dir " + (dir / "data").string();

  // The undisturbed run comes first because it must leave the file alone; the second then starts
  // from the same text.
  Result stayed = runProgram(common, env);
  ASSERT_EQ(stayed.status, 0) << stayed.out;
  EXPECT_NE(stayed.out.find("pigs' room: opened with 7 coins"), std::string::npos) << stayed.out;
  EXPECT_EQ(slurp(dir / "data" / "savesData.json"), handWritten) << "nothing in the room changed";

  Result away = runProgram(common + " --debug-away 1,0.5", env);
  ASSERT_EQ(away.status, 0) << away.out;
  ASSERT_NE(away.out.find("app paused"), std::string::npos) << away.out;
  const std::string save = slurp(dir / "data" / "savesData.json");
  EXPECT_EQ(save.rfind("{\"levelsComplete\":", 0), 0u) << save;
  EXPECT_EQ(nlohmann::json::parse(save)["coins"], 7);
}

TEST_F(ProgramTest, BadWindowOptionsAreRefused) {
  // The value must have the whole expected form: 540x960x2 begins well but has one part too many.
  // 20x20 and 3,0 are well formed and still refused, one for its size, the other for a break of no
  // length.
  struct Case {
    const char* args;
    const char* says;
  } cases[] = {
      {"--size 540", "expected WIDTHxHEIGHT"},       {"--size 20x20", "expected WIDTHxHEIGHT"},
      {"--size 540x960x2", "expected WIDTHxHEIGHT"}, {"--debug-away 3", "expected AT,SECONDS"},
      {"--debug-away 3,0", "expected AT,SECONDS"},   {"--headless --debug-away 3,5", "--debug-away needs a window"},
  };
  for (const Case& c : cases) {
    Result r = runProgram(std::string(c.args) + " --seconds 1 --data-dir " + (dir / "data").string());
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
}

}  // namespace
