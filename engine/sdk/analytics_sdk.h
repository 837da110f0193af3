#pragma once
// The analytics service and the social network's app-event logger, simulated
// on the desktop: events are queued with a copy of their parameters and written
// as JSON lines into the data folder.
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

class AnalyticsSdk {
 public:
  static AnalyticsSdk& instance();
  void reportEvent(const std::string& name, const Params& params);
  // Appends the queued events to <data dir>/analytics.jsonl and empties the queue.
  void sendEventsBuffer();
  const std::vector<Event>& queued() const { return queue_; }
  const std::vector<Event>& sent() const { return sent_; }  // this process, for tests
  void reset();

 private:
  std::vector<Event> queue_;
  std::vector<Event> sent_;
};

class SocialSdk {
 public:
  static SocialSdk& instance();
  // Off unless a setting turns it on.
  bool isInitialized() const { return initialized_; }
  void setInitialized(bool on) { initialized_ = on; }
  // Writes <data dir>/social.jsonl. The value to sum is left empty.
  void logAppEvent(const std::string& name, const Params& params);
  const std::vector<Event>& logged() const { return logged_; }
  void reset();

 private:
  bool initialized_ = false;
  std::vector<Event> logged_;
};

std::string eventToJsonLine(const Event& e);

}  // namespace engine::sdk
