#pragma once
// The persistent data folder, its one-instance lock, and whole-file reads and
// writes that tell a missing file from one that cannot be read and never leave
// a torn file.
#include <optional>
#include <string>

namespace engine {

class DataFolder {
 public:
  // $XDG_DATA_HOME/hogwash, else ~/.local/share/hogwash, unless set (--data-dir).
  static const std::string& path();
  static void set(const std::string& dir);

  // Takes the folder's lock file for the life of the process, so that one program
  // at a time uses the folder, and removes the temporary files of writes that a
  // killed process left behind. Taking it again in the same process is a no-op.
  struct Lock {
    bool ok = false;
    bool heldElsewhere = false;  // another process holds it
    std::string error;           // why it could not be taken
  };
  static Lock lock();
  static void unlock();
};

// Writes the file through a temporary file of its own in the same folder: flush
// to disk, rename over the old file, sync the folder. Throws std::runtime_error on
// failure, after removing the temporary file.
void writeFileAtomic(const std::string& path, const std::string& contents);

// A file's text, or why it could not be had: missing (the file or a folder on the
// way does not exist) or failed (permission, I/O, not a file, name too long ...).
struct FileText {
  enum Status { Ok, Missing, Failed } status = Failed;
  std::string text;
  std::string error;  // for Missing and Failed
};
FileText readFileChecked(const std::string& path);
std::optional<std::string> readFile(const std::string& path);

// Removes a file. Missing counts as an error here (the caller says what it means).
struct RemoveResult {
  bool removed = false;
  bool missing = false;
  std::string error;
};
RemoveResult removeFile(const std::string& path);

// Test hook: when set, writes fail after this many bytes of the temporary file,
// as a full disk would. Negative turns it off.
void setWriteFailureAfterBytes(long bytes);
// Test hook: when set, syncing the folder after the rename fails.
void setFolderSyncFailure(bool fail);

}  // namespace engine
