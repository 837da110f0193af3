/*
 * Keeps a list of pending method calls and fires those whose game time has come. invoke() is a
 * repeating timer with rate 0; update() drops timers whose target is gone, lists the due ones,
 * then looks each up again by serial, because a callback may have changed the list.
 */
#include "engine/core/timers.h"

#include <algorithm>

#include "engine/core/guard.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine {

static bool hasMethod(const Component* c, const std::string& method) {
  const ComponentType* t = c->type();
  return t && t->methods.count(method);
}

void Timers::invoke(Component* c, const std::string& method, float delay) { invokeRepeating(c, method, delay, 0); }

void Timers::invokeRepeating(Component* c, const std::string& method, float delay, float rate) {
  if (!c) return;
  if (!hasMethod(c, method)) {
    Log::warning("Trying to invoke method " + c->typeName() + "." + method + " which does not exist");
    return;
  }
  timers_.push_back({Handle<Component>(c), method, Time::time() + static_cast<double>(delay), rate, serial_++});
}

void Timers::cancel(const Component* c, const std::string& method) {
  std::erase_if(timers_, [&](const Timer& t) { return t.target.get() == c && (method.empty() || t.method == method); });
}

bool Timers::isInvoking(const Component* c, const std::string& method) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.target.get() == c && (method.empty() || t.method == method); });
}

void Timers::update() {
  const double now = Time::time();
  std::erase_if(timers_, [](const Timer& t) { return !t.target; });
  // Fire in due order; callbacks may add or cancel timers, so work from serials.
  due_.clear();
  for (auto& t : timers_)
    if (t.due <= now) due_.push_back({t.due, t.serial});
  // Pairs sort by due time, then by serial, so timers due at the same moment fire in the order
  // their serials were given.
  std::sort(due_.begin(), due_.end());
  for (size_t i = 0; i < due_.size(); ++i) {
    const uint64_t serial = due_[i].second;
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.serial == serial; });
    if (it == timers_.end()) continue;
    Handle<Component> target = it->target;
    firing_ = it->method;
    if (it->rate > 0) {
      it->due += it->rate;
      // With due 1.0, rate 0.1 and now 1.35, the next due of 1.1 has passed too, so it becomes
      // 1.45 and the missed calls are dropped.
      if (it->due <= now) it->due = now + it->rate;  // never fire twice in one frame
      it->serial = serial_++;
    } else {
      // Erased before the call, so the method can schedule itself again and isInvoking() no longer
      // counts this timer.
      timers_.erase(it);
    }
    Component* c = target.get();
    if (!c) continue;
    guarded("timer", c, [&] { c->invokeMethod(firing_); });  // timers it starts fire from next frame on
  }
}

}  // namespace engine
