#pragma once
// The analytics service and the social network's app-event logger, simulated
// on the desktop: events are queued with a copy of their parameters and written
// as JSON lines into the data folder. Neither keeps what it has sent: memory
// stays flat however long the game runs (tests listen to what is written).
#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine::sdk {

using ParamValue = std::variant<int, std::string, bool>;
using Params = std::vector<std::pair<std::string, ParamValue>>;  // in the order added

struct Event {
  std::string name;
  Params params;
};

using EventListener = std::function<void(const Event&)>;

class AnalyticsSdk {
 public:
  static AnalyticsSdk& instance();
  void reportEvent(const std::string& name, const Params& params);
  // Appends the queued events to <data dir>/analytics.jsonl and empties the queue.
  void sendEventsBuffer();
  // Sends the queue by itself once its oldest event has waited kBatchSeconds of
  // real time, as a phone SDK sends its batches; the program calls it every frame.
  void sendWhenDue(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  static constexpr double kBatchSeconds = 1.0;
  const std::vector<Event>& queued() const { return queue_; }
  // Told about every event as it is written (tests); an empty function removes it.
  void setSentListener(EventListener fn) { sentListener_ = std::move(fn); }
  void reset();  // empties the queue (listeners stay with their owner)

 private:
  std::vector<Event> queue_;
  std::chrono::steady_clock::time_point oldestQueued_;
  EventListener sentListener_;
};

class SocialSdk {
 public:
  static SocialSdk& instance();
  // Off unless a setting turns it on.
  bool isInitialized() const { return initialized_; }
  void setInitialized(bool on) { initialized_ = on; }
  // Writes <data dir>/social.jsonl. The value to sum is left empty.
  void logAppEvent(const std::string& name, const Params& params);
  void setLoggedListener(EventListener fn) { loggedListener_ = std::move(fn); }
  void reset();

 private:
  bool initialized_ = false;
  EventListener loggedListener_;
};

std::string eventToJsonLine(const Event& e);

}  // namespace engine::sdk
