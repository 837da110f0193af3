/*
 * Passes each line, prefix included, through write() to standard error, the open file and then the
 * listeners. They share one LogState, built on first use; quiet mute affects standard error alone.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace engine {
namespace {
struct LogState {
  std::ofstream file;
  bool quiet = false;
  int nextId = 1;
  std::map<int, std::function<void(const std::string&)>> listeners;
};
LogState& state() {
  static LogState s;
  return s;
}
void write(const std::string& line) {
  auto& s = state();
  if (!s.quiet) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
  }
  if (s.file.is_open()) s.file << line << '\n' << std::flush;
  for (auto& [id, fn] : s.listeners) fn(line);
}
}  // namespace

void Log::info(std::string_view text) { write(std::string(text)); }
void Log::warning(std::string_view text) { write("warning: " + std::string(text)); }
bool Log::setFile(const std::string& path) {
  auto& f = state().file;
  // Opening a stream that is already open fails, so the old file is closed first.
  if (f.is_open()) f.close();
  f.open(path, std::ios::app);
  return f.is_open();
}
void Log::setQuiet(bool quiet) { state().quiet = quiet; }
int Log::addListener(std::function<void(const std::string&)> fn) {
  // Ids count up and are not reused, so a stale id removes nobody else's listener.
  int id = state().nextId++;
  state().listeners[id] = std::move(fn);
  return id;
}
void Log::removeListener(int id) { state().listeners.erase(id); }

}  // namespace engine
