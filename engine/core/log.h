#pragma once
// One log for the process: plain lines and "warning: " lines, to standard error
// and optionally to a file. Tests can listen to every line.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Log {
 public:
  static void info(std::string_view text);
  static void warning(std::string_view text);
  // Appends to the file from now on; false (errno set) when it cannot be opened.
  static bool setFile(const std::string& path);
  static void setQuiet(bool quiet);  // keep standard error silent (tests)
  // Returns an id for removeListener. Each line arrives as written, with its prefix.
  static int addListener(std::function<void(const std::string&)> fn);
  static void removeListener(int id);
};

}  // namespace engine
