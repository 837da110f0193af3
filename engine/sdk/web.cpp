#include "engine/sdk/web.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <string_view>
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

// The allow-list: letters, digits, the unreserved - . _ ~, the separators of a path
// and query : / ? # [ ] @ = & + , and % for escapes. Everything else (spaces,
// quotes, $ ( ) ; * ! < > | \ ` and any byte outside ASCII) must arrive %-escaped.
static bool isUrlSafe(unsigned char c) {
  if (c < 0x80 && std::isalnum(c)) return true;
  return c != 0 && std::string_view("-._~:/?#[]@=&+,%").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isOpenableUrl(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  if (url.rfind(kScheme, 0) != 0 || url.size() <= kScheme.size()) return false;
  for (unsigned char c : url)
    if (!isUrlSafe(c)) return false;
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
