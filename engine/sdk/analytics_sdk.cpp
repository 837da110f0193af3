/*
 * Turns events into JSON lines appended to files in the data folder. Analytics events wait in a
 * queue until sendEventsBuffer writes them as one batch, called directly or through sendWhenDue,
 * while a social event is written as soon as it is logged. Both paths share appendLines, and
 * listeners run after it returns, even when the write failed.
 */
#include "engine/sdk/analytics_sdk.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine::sdk {

std::string eventToJsonLine(const Event& e) {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (auto& [k, v] : e.params) std::visit([&, key = k](auto&& x) { params[key] = x; }, v);
  nlohmann::ordered_json j;
  j["name"] = e.name;
  j["params"] = params;
  return j.dump();
}

static void appendLines(const std::string& file, const std::vector<Event>& events) {
  std::ofstream out(DataFolder::path() + "/" + file, std::ios::app);
  if (!out) {
    Log::warning("analytics: cannot write " + file);
    return;
  }
  for (auto& e : events) out << eventToJsonLine(e) << '\n';
  // Pushes buffered lines out now, so a failed write shows in the stream state tested next.
  out.flush();
  if (!out) Log::warning("analytics: cannot write " + file);
}

AnalyticsSdk& AnalyticsSdk::instance() {
  static AnalyticsSdk s;
  return s;
}

void AnalyticsSdk::reportEvent(const std::string& name, const Params& params) {
  // Only the first event into an empty queue starts the clock; later ones join its batch without
  // delaying it.
  if (queue_.empty()) oldestQueued_ = std::chrono::steady_clock::now();
  queue_.push_back({name, params});
}

void AnalyticsSdk::sendEventsBuffer() {
  if (queue_.empty()) return;
  appendLines("analytics.jsonl", queue_);
  if (sentListener_)
    for (auto& e : queue_) sentListener_(e);
  queue_.clear();
}

void AnalyticsSdk::sendWhenDue(std::chrono::steady_clock::time_point now) {
  if (queue_.empty()) return;
  const std::chrono::duration<double> waited = now - oldestQueued_;
  if (waited.count() >= kBatchSeconds) sendEventsBuffer();
}

void AnalyticsSdk::reset() { queue_.clear(); }

SocialSdk& SocialSdk::instance() {
  static SocialSdk s;
  return s;
}

void SocialSdk::logAppEvent(const std::string& name, const Params& params) {
  Event e{name, params};
  appendLines("social.jsonl", {e});
  if (loggedListener_) loggedListener_(e);
}

void SocialSdk::reset() { initialized_ = false; }

}  // namespace engine::sdk
