// The real program killed at random moments, over and over, on one data folder: the save file
// is always a whole record (the last one written before the kill), never torn or empty, and
// the progress in it never goes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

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

TEST(KillStormTest, TheSaveIsAlwaysAWholeRecordAndProgressNeverGoesBack) {
  const fs::path dir = fs::temp_directory_path() / ("hogwash-kill-storm-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path save = dir / "savesData.json";
  const std::string last = "\"youCanStealPigsTipWasShown\":";
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> killAfterMs(0, 400);
  int kills = 0, levels = 0, seenSaves = 0;
  constexpr int kRuns = 20;  // about 5 s
  for (int run = 0; run < kRuns; ++run) {
    const pid_t pid = spawnQuiet({HOGWASH_BINARY, "--headless", "--autoplay", "--seed", std::to_string(run + 1),
                                  "--levels", "50", "--data-dir", dir.string()});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    kills += WIFSIGNALED(status);

    if (!fs::exists(save)) {
      ASSERT_EQ(seenSaves, 0) << "the save went missing after run " << run;
      continue;  // killed before the first save
    }
    ++seenSaves;
    const std::string text = slurp(save);
    const auto j = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(j.is_object()) << "run " << run << ": torn save of " << text.size() << " bytes:\n" << text;
    ASSERT_NE(text.find(last), std::string::npos) << "run " << run << ": a record without its last field";
    ASSERT_TRUE(j.contains("levelsComplete") && j["levelsComplete"].is_number_integer()) << text;
    const int now = j["levelsComplete"].get<int>();
    ASSERT_GE(now, levels) << "run " << run << ": progress went back";
    levels = now;
  }
  RecordProperty("kills", kills);
  RecordProperty("levelsComplete", levels);
  EXPECT_EQ(kills, kRuns);  // every run was still playing when it was killed
  EXPECT_GT(seenSaves, 0);
  EXPECT_GT(levels, 0) << "no run lived long enough to finish a level";
  fs::remove_all(dir);
}

}  // namespace
