// Reading ahead: a worker thread parses the files a program is about to need while the
// current scene runs. First it parses every file the given ones lead to (the parse runs
// outside the cache's lock, so the main thread waits for nothing but a map insert), then
// loads them by kind from the leaves up, so that each load under the lock is short; then
// runs what the caller asked to follow (work that needs those files, still off the frame).
#include <atomic>
#include <deque>
#include <functional>
#include <set>
#include <thread>

#include "engine/core/asset_cache.h"
#include "engine/core/assets.h"

namespace engine {
namespace {

class ReadAhead {
 public:
  ~ReadAhead() { stop(); }
  void start(std::vector<std::string> files, std::function<void()> then) {
    stop();
    worker_ = std::thread([this, files = std::move(files), then = std::move(then)] {
      run(files);
      if (then && !stopping_) then();
    });
  }
  void wait() {
    if (worker_.joinable()) worker_.join();
  }
  void stop() {
    stopping_ = true;
    wait();
    stopping_ = false;
  }

 private:
  void run(const std::vector<std::string>& roots) {
    std::vector<std::string> order;  // every file reached, parents before what they name
    std::set<std::string> seen;
    std::deque<std::string> queue(roots.begin(), roots.end());
    while (!queue.empty() && !stopping_) {
      const std::string path = std::move(queue.front());
      queue.pop_front();
      if (!seen.insert(path).second) continue;
      const Json* doc = parsed(path);
      if (!doc) continue;
      order.push_back(path);
      forEachFileNamed(*doc, [&](const std::string& file) { queue.push_back(file); });
    }
    for (auto it = order.rbegin(); it != order.rend() && !stopping_; ++it) load(*it);
  }

  static const Json* parsed(const std::string& path) {
    if (const Json* j = assetcache::cachedJson(path)) return j;
    try {
      return &assetcache::keepJson(path, assetcache::parseFile(path));
    } catch (const std::exception&) {
      return nullptr;  // reported by the load that needs it
    }
  }

  // Strings naming a JSON file under assets/: settings, templates, clips.
  template <class Fn>
  static void forEachFileNamed(const Json& j, Fn&& fn) {
    if (j.is_string()) {
      const std::string& s = j.get_ref<const std::string&>();
      if (s.ends_with(".json") && assetFileExists(s)) fn(s);
    } else if (j.is_structured()) {
      for (const Json& e : j) forEachFileNamed(e, fn);
    }
  }

  // Loads a file by what it declares, as the asset check does.
  static void load(const std::string& path) {
    std::lock_guard guard(assetcache::lock());
    try {
      const Json& j = Assets::readJson(path);
      if (j.is_object() && j.contains("type") && j["type"].is_string() && !j.contains("components")) {
        if (const AssetType* at = Registry::asset(j["type"].get<std::string>())) {
          LoadContext ctx;
          ctx.file = path;
          loadAssetErased(path, at->cpp, ctx, "");
        }
      } else if (j.is_object()) {
        Assets::loadTemplate(path);
      }
    } catch (const std::exception&) {
      // left for the load that needs it, which reports the fault
    }
  }

  std::thread worker_;
  std::atomic<bool> stopping_{false};
};

ReadAhead& readAhead() {
  static ReadAhead r;  // joined at exit, before the statics it was made after
  return r;
}

}  // namespace

void Assets::readAhead(std::vector<std::string> files, std::function<void()> then) {
  engine::readAhead().start(std::move(files), std::move(then));
}
void Assets::waitForReadAhead() { engine::readAhead().wait(); }
void Assets::stopReadAhead() { engine::readAhead().stop(); }

}  // namespace engine
