#pragma once
// Errors never stop play: engine systems run component callbacks, routine steps,
// tween and timer callbacks through guarded(), which turns an escaping exception
// into one warning naming where it came from, and goes on.
//
//   guarded("OnTriggerEnter", component, [&] { component->OnTriggerEnter(other); });
#include <exception>

namespace engine {

class Component;

// Logs "exception in <where> of <type> on '<object>': <what>" as a warning; from an
// essential component's Awake or Start it becomes the current world's fatal error.
void reportException(const char* where, const Component* c, const std::exception* e);

template <class F>
void guarded(const char* where, const Component* c, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    reportException(where, c, &e);
  } catch (...) {
    reportException(where, c, nullptr);
  }
}

}  // namespace engine
