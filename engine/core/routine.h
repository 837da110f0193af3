#pragma once
// Timed routines on C++20 coroutines. A routine runs at once up to its first
// wait; the scheduler resumes it when the wait is over. Routines die with their
// owner being destroyed or deactivated, and stopping by handle is always safe.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/object.h"

namespace engine {

struct RoutineHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const RoutineHandle&) const = default;
  explicit operator bool() const { return generation != 0; }
};

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, FixedStep, Routine, Until };

class Routine {
 public:
  struct promise_type {
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Routine frames are kept for reuse once freed, so starting one allocates nothing
    // once a routine of its size has run before.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    WaitKind wait = WaitKind::None;
    float wakeAt = 0;
    RoutineHandle waitFor;
    std::function<bool()> until;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();
  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  float seconds = 0;
  RoutineHandle routine{};
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
}  // namespace detail

// What a routine can wait for: co_await waitSeconds(1.5f);
inline detail::WaitAwaiter waitSeconds(float s) { return {WaitKind::GameSeconds, s}; }
inline detail::WaitAwaiter waitRealSeconds(float s) { return {WaitKind::RealSeconds, s}; }
inline detail::WaitAwaiter nextFrame() { return {WaitKind::NextFrame}; }
inline detail::WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame}; }
inline detail::WaitAwaiter nextFixedStep() { return {WaitKind::FixedStep}; }
inline detail::WaitAwaiter waitRoutine(RoutineHandle r) { return {WaitKind::Routine, 0, r}; }
inline detail::WaitAwaiter waitUntil(std::function<bool()> f) { return {WaitKind::Until, 0, {}, std::move(f)}; }

class Scheduler {
 public:
  ~Scheduler();
  // Adopts a routine that has run to its first wait. Returns an empty handle
  // when it already finished.
  RoutineHandle start(Component* owner, Routine r);
  void stop(RoutineHandle h);
  void stopAll(const Component* owner);
  bool running(RoutineHandle h) const;
  size_t count() const;

  void resumeFrame();       // game/real seconds, next frame, other routines, predicates
  void resumeEndOfFrame();  // after drawing
  void resumeFixed();       // after a fixed step
  void clear();

 private:
  struct Entry {
    Routine::Handle h;
    Handle<Component> owner;
    uint32_t generation = 0;
    bool live = false;
    bool running = false;
    bool stopRequested = false;
  };
  void resumeWhere(bool (*pred)(const Routine::promise_type&, const Scheduler&));
  void release(uint32_t index);
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  std::vector<std::pair<uint32_t, uint32_t>> due_;  // (entry, generation) due in the passes under way
  uint32_t nextGeneration_ = 1;
  friend struct ResumeRules;
};

}  // namespace engine
