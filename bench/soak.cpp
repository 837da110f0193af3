// Soak: the real program autoplays 1,000 headless levels on a fresh data folder; its resident
// memory is read at every finished level. Levels differ in size, so one reading depends on
// which level is in play: the measure is the peak over the first 100 levels against the peak
// over the last 100. A run that keeps its memory flat stays within 2 MB between the two.
// Not part of the test suite: it takes a few minutes.
//   bench_soak [LEVELS]      (default 1000; the first reading stays at level 100)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/source_paths.h"

extern char** environ;

namespace {

// Resident memory of a running process in kB, from /proc; -1 once it is gone.
long residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int levels = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int first = 100;
  if (levels <= first) {
    std::fprintf(stderr, "bench_soak: LEVELS must be more than %d\n", first);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hogwash-soak-" + std::to_string(::getpid()));
  fs::remove_all(dir);

  int out[2];
  if (::pipe(out) != 0) return 1;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, out[1], 1);
  posix_spawn_file_actions_addclose(&io, out[0]);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  // One level more than read, so the last reading is taken while the program still runs.
  std::vector<std::string> args = {source_paths::program(),    "--headless", "--autoplay", "--seed", "1", "--levels",
                                   std::to_string(levels + 1), "--data-dir", dir.string()};
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, cargs[0], &io, nullptr, cargs.data(), environ) != 0) {
    std::fprintf(stderr, "bench_soak: cannot start %s\n", source_paths::program());
    return 1;
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");

  const auto start = std::chrono::steady_clock::now();
  long atFirst = -1, atLast = -1, peakFirst = 0, peakLast = 0;
  int finished = 0;
  char buf[512];
  while (std::fgets(buf, sizeof buf, lines)) {
    if (std::string(buf).rfind("level ", 0) != 0) continue;
    ++finished;
    const long kb = residentKb(pid);
    if (finished <= first) peakFirst = std::max(peakFirst, kb);
    if (finished > levels - first) peakLast = std::max(peakLast, kb);
    if (finished == 1 || finished % 100 == 0) {
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("level %5d  resident %8.1f MB  (%.0f s)\n", finished, kb / 1024.0, secs);
      std::fflush(stdout);
      if (finished == first) atFirst = kb;
      if (finished == levels) {
        atLast = kb;
        break;
      }
    }
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(lines);
  fs::remove_all(dir);
  if (atFirst < 0 || atLast < 0) {
    std::fprintf(stderr, "bench_soak: the run ended after %d levels\n", finished);
    return 1;
  }
  std::printf("resident memory: %.1f MB at level %d, %.1f MB at level %d\n", atFirst / 1024.0, first, atLast / 1024.0,
              levels);
  std::printf("peak over levels 1-%d: %.1f MB, over levels %d-%d: %.1f MB: %+.2f MB (target within 2 MB)\n", first,
              peakFirst / 1024.0, levels - first + 1, levels, peakLast / 1024.0, (peakLast - peakFirst) / 1024.0);
  return 0;
}
