#include "engine/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace engine {
namespace {
std::string& folder() {
  static std::string f;
  return f;
}
long g_failAfter = -1;

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}
}  // namespace

const std::string& DataFolder::path() {
  std::string& f = folder();
  if (f.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) f = std::string(xdg) + "/hogwash";
    else f = std::string(home && *home ? home : ".") + "/.local/share/hogwash";
    std::error_code ec;
    fs::create_directories(f, ec);
  }
  return f;
}

void DataFolder::set(const std::string& dir) {
  folder() = dir;
  std::error_code ec;
  fs::create_directories(dir, ec);
}

void setWriteFailureAfterBytes(long bytes) { g_failAfter = bytes; }

void writeFileAtomic(const std::string& path, const std::string& contents) {
  fs::path target(path);
  fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string tmp = dir.string();
  tmp += "/.";
  tmp += target.filename().string();
  tmp += ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create", tmp);
  size_t done = 0;
  size_t limit = contents.size();
  if (g_failAfter >= 0 && static_cast<size_t>(g_failAfter) < limit) limit = static_cast<size_t>(g_failAfter);
  while (done < limit) {
    ssize_t n = ::write(fd, contents.data() + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      errno = e;
      fail("cannot write", tmp);
    }
    done += static_cast<size_t>(n);
  }
  if (limit < contents.size()) {
    // Simulated death mid-write: the temporary file stays torn, the real one untouched.
    ::close(fd);
    errno = EIO;
    fail("interrupted while writing", tmp);
  }
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    fail("cannot flush", tmp);
  }
  if (::close(fd) != 0) fail("cannot close", tmp);
  if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot replace", path);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

}  // namespace engine
