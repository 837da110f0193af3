// The real program killed at random moments, over and over, on one data folder: the save file
// is always a whole record (the last one written before the kill), never torn or empty, and
// the progress in it never goes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the program with its output thrown away; returns its process id.
pid_t spawnQuiet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  return rc == 0 ? pid : -1;
}

// The levels the save file records: -1 when it is missing, -2 when it is not a whole record.
int savedLevels(const fs::path& save, std::string* text = nullptr) {
  if (!fs::exists(save)) return -1;
  const std::string t = slurp(save);
  if (text) *text = t;
  const auto j = nlohmann::json::parse(t, nullptr, false);
  if (!j.is_object() || t.find("\"youCanStealPigsTipWasShown\":") == std::string::npos ||
      !j.contains("levelsComplete") || !j["levelsComplete"].is_number_integer())
    return -2;
  return j["levelsComplete"].get<int>();
}

TEST(KillStormTest, TheSaveIsAlwaysAWholeRecordAndProgressNeverGoesBack) {
  const fs::path dir = fs::temp_directory_path() / ("hogwash-kill-storm-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path save = dir / "savesData.json";
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> killAfterMs(0, 400);
  int kills = 0, levels = -1;
  constexpr int kRuns = 20;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t pid = spawnQuiet({source_paths::program(), "--headless", "--autoplay", "--seed",
                                  std::to_string(run + 1), "--levels", "50", "--data-dir", dir.string()});
    ASSERT_GT(pid, 0);
    if (run % 4 == 3) {
      // Around a level's end: the finish save, then the next level's start save.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (savedLevels(save) <= std::max(levels, 0) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng) / 8));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    kills += WIFSIGNALED(status);

    std::string text;
    const int now = savedLevels(save, &text);
    if (now == -1) {
      ASSERT_EQ(levels, -1) << "the save went missing after run " << run;
      continue;  // killed before the first save
    }
    ASSERT_NE(now, -2) << "run " << run << ": torn save of " << text.size() << " bytes:\n" << text;
    ASSERT_GE(now, levels) << "run " << run << ": progress went back";
    levels = now;
  }
  RecordProperty("kills", kills);
  RecordProperty("levelsComplete", levels);
  EXPECT_EQ(kills, kRuns);  // every run was still playing when it was killed
  EXPECT_GE(levels, kRuns / 4) << "each run that waited for a level's end saw one";
  fs::remove_all(dir);
}

}  // namespace
