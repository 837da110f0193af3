/*
 * Finds and locks the data folder, and reads, replaces and removes whole files. The folder path
 * and the lock descriptor are process-wide state without a mutex. lock() also clears temporary
 * files that unfinished writes left in the folder. Writing reports failure by throwing, while
 * locking, reading and removing return a result that carries the error text.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace engine {
namespace {
std::string& folder() {
  static std::string f;
  return f;
}
// Negative means off. With 0, a write of any non-empty contents fails.
long g_failAfter = -1;
bool g_failFolderSync = false;
// The open descriptor that carries the lock, or -1 while this process holds none.
int g_lockFd = -1;

constexpr const char* kLockName = ".lock";
constexpr const char* kTempSuffix = ".tmp";

std::string errnoText(int e) { return std::strerror(e); }

[[noreturn]] void fail(const std::string& what, const std::string& path, int e) {
  throw std::runtime_error(what + " " + path + ": " + errnoText(e));
}

// Closes fd and removes the temporary file, keeping the first error for the message.
[[noreturn]] void abandon(int fd, const std::string& tmp, const std::string& what, int e) {
  // A negative fd means the caller has already closed it.
  if (fd >= 0) ::close(fd);
  ::unlink(tmp.c_str());
  fail(what, tmp, e);
}

bool writeAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      // A signal arrived before any byte was written, so the same range is tried again. A short
      // write is no error either: done moves on and the loop writes the rest.
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A temporary file left by a write that never finished: ".<name>.XXXXXX.tmp".
bool isLeftoverTemp(const std::string& name) {
  // The dot, the second dot, six random characters and the suffix make 1 + 1 + 6 + 4 = 12, so a
  // match leaves at least one character for the name: ".a.Ab12Cd.tmp" has 13.
  return name.size() > 12 && name[0] == '.' && name.ends_with(kTempSuffix);
}

void removeLeftoverTemps(const std::string& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code fileEc;
    // Errors on a single file go to fileEc, so they do not end the loop, which stops on ec.
    if (isLeftoverTemp(name) && it->is_regular_file(fileEc)) fs::remove(it->path(), fileEc);
  }
}
}  // namespace

const std::string& DataFolder::path() {
  std::string& f = folder();
  // An empty string means not chosen yet; the first call settles the folder and later calls return
  // it unchanged until set().
  if (f.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg)
      f = std::string(xdg) + "/hogwash";
    else
      f = std::string(home && *home ? home : ".") + "/.local/share/hogwash";
    std::error_code ec;
    fs::create_directories(f, ec);
  }
  return f;
}

void DataFolder::set(const std::string& dir) {
  // The held lock belongs to the old folder. Kept, it would make lock() report success without
  // locking the new one.
  unlock();
  folder() = dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
}

DataFolder::Lock DataFolder::lock() {
  Lock r;
  // A second open of the file would get its own flock, which conflicts with the one this process
  // already holds.
  if (g_lockFd >= 0) {
    r.ok = true;
    return r;
  }
  const std::string file = path() + "/" + kLockName;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    r.error = "cannot open " + file + ": " + errnoText(errno);
    return r;
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    r.heldElsewhere = e == EWOULDBLOCK;
    r.error = r.heldElsewhere ? "another instance is using the data folder " + path()
                              : "cannot lock " + file + ": " + errnoText(e);
    return r;
  }
  g_lockFd = fd;
  // This must follow the locking: before it, a temporary file could belong to a write still going
  // on in another instance.
  removeLeftoverTemps(path());
  r.ok = true;
  return r;
}

void DataFolder::unlock() {
  if (g_lockFd < 0) return;
  ::close(g_lockFd);  // closing the descriptor drops the lock
  g_lockFd = -1;
}

void setWriteFailureAfterBytes(long bytes) { g_failAfter = bytes; }
void setFolderSyncFailure(bool fail) { g_failFolderSync = fail; }

void writeFileAtomic(const std::string& path, const std::string& contents) {
  fs::path target(path);
  // A bare name such as "save.txt" has no parent, so "." stands in. The temporary file shares the
  // target's folder because rename cannot cross file systems.
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // A name of its own per write, so two writers never share (or empty) one temporary file.
  std::string tmp = dir.string() + "/." + target.filename().string() + ".XXXXXX" + kTempSuffix;
  // Replaces the six X's inside tmp itself, so tmp then holds the real name. The suffix length, 4,
  // tells it where they end.
  int fd = ::mkostemps(tmp.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
  if (fd < 0) fail("cannot create a temporary file in", dir.string(), errno);
  // mkostemps creates the file readable by its owner alone; the rename would carry that mode over
  // to the target.
  if (::fchmod(fd, 0644) != 0) abandon(fd, tmp, "cannot set the mode of", errno);
  size_t limit = contents.size();
  // With a hook value of 10 and 25 bytes of contents, 10 bytes are written and the write then
  // fails as ENOSPC.
  if (g_failAfter >= 0 && static_cast<size_t>(g_failAfter) < limit) limit = static_cast<size_t>(g_failAfter);
  if (!writeAll(fd, contents.data(), limit)) abandon(fd, tmp, "cannot write", errno);
  if (limit < contents.size()) abandon(fd, tmp, "cannot write", ENOSPC);
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(fd) != 0) abandon(fd, tmp, "cannot flush", errno);
  const int closed = ::close(fd);
  if (closed != 0) abandon(-1, tmp, "cannot close", errno);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    abandon(-1, tmp, "cannot replace " + path + " with", e);
  }
  // The rename is durable only once the folder itself is on disk.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new contents are already in place here, so an error from this point on means their
  // durability is in doubt, not that the old file remains.
  if (dfd < 0) fail("cannot open the folder", dir.string(), errno);
  const int synced = g_failFolderSync ? -1 : ::fsync(dfd);
  // Saved before close(), which may change errno.
  const int e = g_failFolderSync ? EIO : errno;
  ::close(dfd);
  if (synced != 0) fail("cannot sync the folder", dir.string(), e);
}

FileText readFileChecked(const std::string& path) {
  FileText r;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    r.status = e == ENOENT ? FileText::Missing : FileText::Failed;
    r.error = errnoText(e);
    return r;
  }
  char buf[16384];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The status is still Failed from its default, and text may hold the part read so far.
    if (n < 0) {
      r.error = errnoText(errno);
      ::close(fd);
      return r;
    }
    if (n == 0) break;
    r.text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  r.status = FileText::Ok;
  return r;
}

std::optional<std::string> readFile(const std::string& path) {
  FileText r = readFileChecked(path);
  // Missing and Failed look the same to this caller; use readFileChecked() to tell them apart.
  if (r.status != FileText::Ok) return std::nullopt;
  return std::move(r.text);
}

RemoveResult removeFile(const std::string& path) {
  RemoveResult r;
  if (::unlink(path.c_str()) == 0) {
    r.removed = true;
    return r;
  }
  r.missing = errno == ENOENT;
  r.error = errnoText(errno);
  return r;
}

}  // namespace engine
