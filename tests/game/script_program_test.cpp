// Scripted play, record and replay: the real program driven by a script of pointer lines,
// and a recorded run played back frame for frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_dir.h"

namespace fs = std::filesystem;

namespace {

// The program runs as a child process, so a test reaches it through files, flags and environment
// variables and judges it by exit status, output and the files it leaves in dir.
class ScriptProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDir("hogwash-script"); }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary that closes at the end of its statement, so the text is on disk
  // before a child can read it. A file of the same name is replaced.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
  // The leading space lets the flag be appended straight to other flags. The folder is not created
  // here, which is how the bad-input tests can check that the program made none.
  std::string data(const std::string& name) { return " --data-dir " + (dir / name).string(); }
  fs::path dir;
};

// Keeps the lines that start with "level ", since rfind with position 0 can match nowhere but the
// start. Each kept line gets a newline back, so lineCount on the result gives the number of level
// lines.
std::string levelLines(const std::string& out) {
  std::string lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);)
    if (l.rfind("level ", 0) == 0) lines += l + "\n";
  return lines;
}

// A recording on the virtual clock rewritten as one on a wall clock whose every frame took
// a 60th of a second.
std::string onAWallClock(const std::string& recording) {
  std::istringstream in(recording);
  std::ostringstream out;
  // Nine significant digits are enough for a float to read back as exactly the same value.
  out << std::setprecision(9);
  int frame = 0;
  bool body = false;
  for (std::string l; std::getline(in, l);) {
    if (l == "clock virtual") l = "clock wall";
    // stoi stops at the space after the frame number. The closing line carries its number after
    // "end ", so those four characters are skipped; header lines count as frame 0.
    const int at = body ? std::stoi(l.rfind("end ", 0) == 0 ? l.substr(4) : l) : 0;
    for (; body && frame < at; ++frame) out << frame + 1 << " dt " << 1.0f / 60.0f << "\n";
    // Set after the number was parsed, so the "frames" line itself never reaches stoi, which would
    // throw on it.
    if (l == "frames") body = true;
    out << l << "\n";
  }
  return out.str();
}

// Counts newline characters, so a last line without one is not counted and empty output gives 0.
size_t lineCount(const std::string& out) { return static_cast<size_t>(std::count(out.begin(), out.end(), '\n')); }

// Whoever fed the pointer, the test player or a script, the replay needs only the recording.
// The scripted drag ends no level: the picture at the end shows where it left the leader.
TEST_F(ScriptProgramTest, ARecordedRunReplaysToTheSameLevelLinesAndSaveFile) {
  write("drag.txt",
        "at 1 tap 270 480\n"      // the start control
        "at 1.3 press 270 600\n"  // then steer: up, left, and let go
        "wait 0.3 move 270 450\n"
        "wait 0.3 move 150 450\n"
        "wait 0.3 release\n"
        "wait 0.1 quit\n");
  struct Case {
    const char* name;
    std::string play;
    size_t levels;  // level lines
    bool drawn;     // offscreen, with a picture at the end
  } cases[] = {
      {"test player", "--headless --autoplay --levels 2", 2, false},
      {"script", "--script " + (dir / "drag.txt").string(), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both data folders go before each case, so the recorded run and its replay start with no save
    // and nothing carries over from the case before.
    fs::remove_all(dir / "a");
    fs::remove_all(dir / "b");
    const std::string rec = (dir / "run.rec").string();
    const std::string env = c.drawn ? "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0" : "";
    const auto shot = [&](const char* name) { return c.drawn ? " --screenshot " + (dir / name).string() : ""; };
    ProgramResult first =
        runProgram("--seed 3 --ads consent=2 " + c.play + data("a") + " --record " + rec + shot("a.png"), env);
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string recording = slurp(rec);
    // A recording without pointer events would let the comparisons below pass without testing any
    // input, so presses and drags must be present first.
    EXPECT_NE(recording.find(" down "), std::string::npos) << recording;
    EXPECT_NE(recording.find(" move "), std::string::npos) << "the drags are in the recording";
    EXPECT_EQ(lineCount(levelLines(first.out)), c.levels) << first.out;

    // No seed, ad consent, script or autoplay flag is given here: what the first run got from
    // those must come out of the recording. The separate data folder keeps the first run's save
    // from feeding the second.
    ProgramResult again =
        runProgram(std::string(c.drawn ? "" : "--headless") + data("b") + " --replay " + rec + shot("b.png"), env);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(levelLines(again.out), levelLines(first.out));
    const std::string save = slurp(dir / "a" / "savesData.json");
    // Guards the comparison below, which two empty saves would pass.
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(slurp(dir / "b" / "savesData.json"), save);
    EXPECT_EQ(slurp(dir / "b" / "analytics.jsonl"), slurp(dir / "a" / "analytics.jsonl"));
    if (!c.drawn) {
      // The same run on a wall clock that happened to tick 60 times a second.
      fs::remove_all(dir / "b");
      // The rewritten recording is replayed into an emptied folder b, again without drawing, and
      // must give the same level lines and save as the virtual clock did.
      write("wall.rec", onAWallClock(recording));
      again = runProgram("--headless" + data("b") + " --replay " + (dir / "wall.rec").string());
      ASSERT_EQ(again.status, 0) << again.out;
      EXPECT_EQ(levelLines(again.out), levelLines(first.out));
      EXPECT_EQ(slurp(dir / "b" / "savesData.json"), save);
    }
    if (c.drawn) {
      ASSERT_FALSE(slurp(dir / "a.png").empty());
      // Compared inside EXPECT_TRUE so that a mismatch prints the message and not the bytes of two
      // PNG files.
      EXPECT_TRUE(slurp(dir / "b.png") == slurp(dir / "a.png")) << "the replay's last frame differs";
    }
  }
}

// One good recording is made by a real run, then damaged in a different way per case, so the
// damaged files differ from a valid one just where the case says.
TEST_F(ScriptProgramTest, ABadReplayIsOneLineAndSavesNothing) {
  const std::string rec = (dir / "good.rec").string();
  ASSERT_EQ(
      runProgram("--headless --seed 3 --ads consent=2 --autoplay --levels 1" + data("a") + " --record " + rec).status,
      0);
  const std::string good = slurp(rec);
  // Replaces the first match of a pattern. If it is missing the test fails, and the unchanged text
  // is returned because replace would throw at npos.
  const auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // The 7 is the length of "frames\n", which puts this at the first event line; the digits up to
  // the next space are its frame number.
  const size_t firstEvent = good.find("frames\n") + 7;
  const std::string firstFrame = good.substr(firstEvent, good.find(' ', firstEvent) - firstEvent);
  // The cut inside a line keeps two characters of the last " up ", so the file ends in " u". The
  // out-of-order case moves the first event to frame 999999, which leaves the line after it with a
  // smaller number.
  struct Case {
    const char* name;
    std::string text;  // empty: no file at all
    const char* says;
  } cases[] = {
      {"another version", edit("version ", "version 0.0.0-"), ":2: recorded by hogwash 0.0.0-"},
      {"truncated", good.substr(0, good.rfind("end ")), "truncated: no 'end' line"},
      {"cut inside a line", good.substr(0, good.rfind(" up ") + 2), "expected 'FRAME down|move|up X Y'"},
      {"an unknown event", edit(" down ", " dwon "), "unknown event 'dwon'"},
      {"a frame out of order", edit("frames\n" + firstFrame + " ", "frames\n999999 "),
       "expected a frame number, not before the one above"},
      {"a point that is no number", edit(" up ", " up x"), "bad point"},
      {"not a recording", "{\"coins\": 5}\n", ":1: not a replay file"},
      {"no file", "", "cannot read the replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed first so that the case with no text really has no file, not the one left by the case
    // before.
    fs::remove(dir / "bad.rec");
    if (!c.text.empty()) write("bad.rec", c.text);
    fs::remove_all(dir / "b");
    ProgramResult r = runProgram("--headless" + data("b") + " --replay " + (dir / "bad.rec").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lineCount(r.out), 1u) << r.out;
    // The message must name the replay file right after the program's name, so a user can see
    // which file was refused.
    EXPECT_NE(r.out.find("hogwash: " + (dir / "bad.rec").string() + ":"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "b")) << "nothing saved";
  }
}

TEST_F(ScriptProgramTest, ABadScriptIsOneLineNamingItsLineAndSavesNothing) {
  struct Case {
    const char* text;  // nullptr: no file at all
    const char* says;
  } cases[] = {
      {"at 1 tap 270 480\njump 3 4\n", "script.txt:2: unknown verb 'jump'"},
      {"at 1 tap 270 48O\n", "script.txt:1: expected a point X Y, got '48O'"},
      {"at 1 tap 270 480\nat nan quit\n", "script.txt:2: expected a time in seconds, got 'nan'"},
      {"at 2 tap 270 480\nat 1 quit\n", "script.txt:2: time 1 is before the line above"},
      {"# the start\n\nwait -1\n", "script.txt:3: expected seconds to wait, got '-1'"},
      {"release now\n", "script.txt:1: unexpected 'now' at the end of the line"},
      {"at 1 shot start.png\n", "script.txt:1: shot needs drawing; leave out --headless"},
      {nullptr, "script.txt: cannot read the script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    fs::remove(dir / "script.txt");
    if (c.text) write("script.txt", c.text);
    fs::remove_all(dir / "d");
    // The shot case depends on --headless, which makes drawing unavailable; the other scripts are
    // wrong with or without it.
    ProgramResult r = runProgram("--headless" + data("d") + " --script " + (dir / "script.txt").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lineCount(r.out), 1u) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "d")) << "nothing saved";
  }
}

// Window points, top-left origin, on the shipped 540 x 960 layout: the start screen's
// skins control, then the first skin for sale (400 coins).
TEST_F(ScriptProgramTest, AScriptedRunBuysASkinInTheShopAndTakesAPicture) {
  fs::create_directories(dir / "d");
  // The save is put in place under the name the program loads, so the run starts with 5000 coins
  // instead of a new record.
  fs::copy_file(fs::path(source_paths::fixtures()) / "saves" / "coins_5000.json", dir / "d" / "savesData.json");
  const fs::path png = dir / "shop.png";
  write("shop.txt", "at 1 tap 88 815\nat 1.6 tap 210 600\nat 2 shot " + png.string() + "\nquit\n");
  // The system GL driver keeps allocations past exit: no leak check for this child.
  ProgramResult r = runProgram("--seed 1 --ads consent=2" + data("d") + " --script " + (dir / "shop.txt").string(),
                               "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0");
  ASSERT_EQ(r.status, 0) << r.out;

  auto save = nlohmann::json::parse(slurp(dir / "d" / "savesData.json"));
  // 5000 coins less the 400 for skin 1.
  EXPECT_EQ(save["coins"], 4600);
  EXPECT_EQ(save["shopUnlockSaves"][1]["unlocked"], true);
  EXPECT_EQ(save["currentSkinIndex"], 1) << "a bought skin is worn";
  EXPECT_EQ(save["shopUnlockSaves"][2]["unlocked"], false);

  int w = 0, h = 0, n = 0;
  // Asking for 3 channels makes the buffer w * h * 3 bytes whatever the PNG holds; n receives the
  // file's own channel count.
  unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr) << "the shot was written";
  std::vector<int> colours;
  for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; i += 3)
    colours.push_back(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
  // The buffer belongs to stb and has to be given back through its own call, after the last pixel
  // has been read.
  stbi_image_free(px);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  std::sort(colours.begin(), colours.end());
  // unique drops neighbouring repeats and no others, so the sort has to come first; the distance
  // to its result is the number of distinct colours.
  EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 300) << "not blank";
}

}  // namespace
