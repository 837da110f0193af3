#pragma once
// The persistent data folder and whole-file writes that never leave a torn file.
#include <optional>
#include <string>

namespace engine {

class DataFolder {
 public:
  // $XDG_DATA_HOME/hogwash, else ~/.local/share/hogwash, unless set (--data-dir).
  static const std::string& path();
  static void set(const std::string& dir);
};

// Writes the file through a temporary file in the same folder: flush to disk,
// rename over the old file, sync the folder. Throws std::runtime_error on failure.
void writeFileAtomic(const std::string& path, const std::string& contents);
std::optional<std::string> readFile(const std::string& path);

// Test hook: when set, writes fail after this many bytes of the temporary file,
// as if the process died mid-write. Negative turns it off.
void setWriteFailureAfterBytes(long bytes);

}  // namespace engine
