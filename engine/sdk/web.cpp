#include "engine/sdk/web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace engine::sdk {

namespace {
UrlOpener& opener() {
  static UrlOpener fn;
  return fn;
}

bool spawnXdgOpen(const std::string& url) {
  std::string program = "xdg-open", arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands over to the browser and exits; reap it without holding up the frame.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}
}  // namespace

bool isOpenableUrl(const std::string& url) {
  if (url.rfind("https://", 0) != 0 || url.size() <= 8) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool openUrl(const std::string& url) {
  if (!isOpenableUrl(url)) {
    Log::warning("refused to open '" + url + "': only https:// addresses are opened");
    return false;
  }
  bool ok = opener() ? opener()(url) : spawnXdgOpen(url);
  if (!ok) Log::warning("could not open " + url + " in the browser");
  return ok;
}

void setUrlOpener(UrlOpener fn) { opener() = std::move(fn); }

}  // namespace engine::sdk
