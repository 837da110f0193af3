#pragma once
// Timers that call a component's registered method by name after a delay of
// game time, once or repeatedly. They die with the component.
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Timers {
 public:
  void invoke(Component* c, const std::string& method, float delay);
  void invokeRepeating(Component* c, const std::string& method, float delay, float rate);
  void cancel(const Component* c, const std::string& method = {});  // empty: all of c's timers
  bool isInvoking(const Component* c, const std::string& method = {}) const;
  void update();  // fires what is due at the current game time
  void clear() { timers_.clear(); }
  size_t count() const { return timers_.size(); }

 private:
  struct Timer {
    Handle<Component> target;
    std::string method;
    double due;
    float rate;  // <= 0: once
    uint64_t serial;
  };
  std::vector<Timer> timers_;
  // Scratch of update(), kept so that firing a timer allocates nothing once warm.
  std::vector<std::pair<double, uint64_t>> due_;
  std::string firing_;
  uint64_t serial_ = 0;
};

}  // namespace engine
