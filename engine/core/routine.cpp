/*
 * Runs coroutines step by step for their owning components. Scheduler::start takes over a
 * coroutine and gives it a slot; when it awaits, WaitAwaiter writes what it waits for into its
 * promise, and the frame, end-of-frame and fixed-step passes each resume those whose wait their
 * rule accepts. A handle names a slot plus a generation, so it goes stale once the slot is freed.
 * Coroutine frames are recycled through per-thread free lists.
 */
#include "engine/core/routine.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight so that its type can be caught here; the failure is logged
    // and goes no further.
    throw;
  } catch (const std::exception& e) {
    Log::warning(std::string("exception in a routine step: ") + e.what());
  } catch (...) {
    Log::warning("exception in a routine step");
  }
  wait = WaitKind::None;
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = nullptr;
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

namespace detail {
void WaitAwaiter::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = kind;
  p.waitFor = routine;
  p.until = std::move(until);
  // The wake time is fixed at the moment of suspension, on the clock the wait asked for: 2 seconds
  // awaited at time 10 are over in the first frame pass at 12 or later.
  if (kind == WaitKind::GameSeconds) p.wakeAt = Time::time() + seconds;
  if (kind == WaitKind::RealSeconds) p.wakeAt = Time::unscaledTime() + seconds;
}
}  // namespace detail

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
  for (auto& e : entries_)
    if (e.live && !e.running) {
      e.h.destroy();
      e.live = false;
    }
  entries_.clear();
  free_.clear();
}

RoutineHandle Scheduler::start(Component* owner, Routine r) {
  Routine::Handle h = r.release();
  if (!h) return {};
  if (h.done()) {
    h.destroy();
    return {};
  }
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(entries_.size());
    entries_.push_back({});
    if (free_.capacity() < entries_.size()) free_.reserve(entries_.capacity());  // now, not when one ends
  }
  Entry& e = entries_[index];
  e.h = h;
  e.owner = Handle<Component>(owner);
  e.generation = nextGeneration_++;
  e.live = true;
  e.running = false;
  e.stopRequested = false;
  return {index + 1, e.generation};
}

bool Scheduler::running(RoutineHandle r) const {
  if (!r || r.index == 0 || r.index > entries_.size()) return false;
  const Entry& e = entries_[r.index - 1];
  return e.live && e.generation == r.generation && !e.stopRequested;
}

size_t Scheduler::count() const {
  size_t n = 0;
  for (auto& e : entries_) n += e.live && !e.stopRequested;
  return n;
}

namespace {
// Freed routine frames by size class (multiples of 64 bytes up to 4 KiB), each list
// threaded through the frames themselves. Larger frames go straight to the heap.
constexpr std::size_t kFrameStep = 64, kFrameClasses = 64;
struct FreeFrame {
  FreeFrame* next;
};
thread_local FreeFrame* t_freeFrames[kFrameClasses] = {};
// Rounds up: 100 bytes fall in class 2, a 128-byte block. Both operators must agree on this, or a
// block would land in a list of the wrong size.
std::size_t frameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = frameClass(size);
  if (c >= kFrameClasses) return ::operator new(size);
  if (FreeFrame* f = t_freeFrames[c]) {
    t_freeFrames[c] = f->next;
    return f;
  }
  return ::operator new(c* kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = frameClass(size);
  if (c >= kFrameClasses) return ::operator delete(frame);
  // The link overwrites the dead frame's first bytes; the block stays on this thread's list for a
  // later routine.
  auto* f = static_cast<FreeFrame*>(frame);
  f->next = t_freeFrames[c];
  t_freeFrames[c] = f;
}

void Scheduler::release(uint32_t index) {
  Entry& e = entries_[index];
  if (!e.live) return;
  e.live = false;
  e.generation = 0;
  // The slot is emptied and listed as free before the frame goes, because destroying it runs the
  // destructors of the routine's locals, which may call back into the scheduler and move entries_.
  Routine::Handle h = e.h;
  e.h = nullptr;
  free_.push_back(index);
  h.destroy();
}

void Scheduler::stop(RoutineHandle r) {
  if (!running(r)) return;
  Entry& e = entries_[r.index - 1];
  if (e.running) {
    e.stopRequested = true;  // it is resuming right now; free it when it suspends
    return;
  }
  release(r.index - 1);
}

void Scheduler::stopAll(const Component* owner) {
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (!e.live) continue;
    Component* o = e.owner.get();
    if (o == owner || (!o && owner == nullptr)) {
      if (e.running)
        e.stopRequested = true;
      else
        release(i);
    }
  }
}

struct ResumeRules {
  static bool frame(const Routine::promise_type& p, const Scheduler& s) {
    switch (p.wait) {
      case WaitKind::GameSeconds:
        return Time::time() >= p.wakeAt;
      case WaitKind::RealSeconds:
        return Time::unscaledTime() >= p.wakeAt;
      case WaitKind::NextFrame:
        return true;
      case WaitKind::Routine:
        return !s.running(p.waitFor);
      case WaitKind::Until:
        return !p.until || p.until();
      default:
        return false;
    }
  }
  static bool endOfFrame(const Routine::promise_type& p, const Scheduler&) { return p.wait == WaitKind::EndOfFrame; }
  static bool fixed(const Routine::promise_type& p, const Scheduler&) { return p.wait == WaitKind::FixedStep; }
};

void Scheduler::resumeWhere(bool (*pred)(const Routine::promise_type&, const Scheduler&)) {
  // Routines started or re-armed during this pass wait for the next one.
  // The due ones wait on a list kept between passes (and shared by nested ones), so a
  // pass allocates nothing once warm.
  const uint32_t n = static_cast<uint32_t>(entries_.size());
  const size_t first = due_.size();
  for (uint32_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (!e.live) continue;
    if (!e.owner) {  // owner destroyed
      release(i);
      continue;
    }
    // Noted by slot and generation, not by pointer, as a resumed routine may start others and make
    // entries_ reallocate.
    if (pred(e.h.promise(), *this)) due_.push_back({i, e.generation});
  }
  const size_t last = due_.size();
  struct Pop {
    std::vector<std::pair<uint32_t, uint32_t>>& list;
    size_t to;
    // Cuts the list back to where this pass began, so a nested pass leaves the outer one's entries
    // in place.
    ~Pop() { list.resize(to); }
  } pop{due_, first};
  for (size_t k = first; k < last; ++k) {
    const auto [i, gen] = due_[k];
    Entry* e = &entries_[i];
    // An earlier routine of this pass may have stopped this one, and its slot may already hold a
    // new routine with another generation.
    if (!e->live || e->generation != gen) continue;
    Component* owner = e->owner.get();
    // An inactive object ends a due routine rather than pausing it; a disabled component does not.
    if (!owner || !owner->gameObject().activeInHierarchy()) {
      release(i);
      continue;
    }
    e->running = true;
    e->h.promise().wait = WaitKind::None;
    Routine::Handle h = e->h;
    h.resume();  // exceptions end up in unhandled_exception
    // Fetched again, since the step may have grown entries_.
    e = &entries_[i];
    e->running = false;
    if (h.done() || e->stopRequested) release(i);
  }
}

void Scheduler::resumeFrame() { resumeWhere(&ResumeRules::frame); }
void Scheduler::resumeEndOfFrame() { resumeWhere(&ResumeRules::endOfFrame); }
void Scheduler::resumeFixed() { resumeWhere(&ResumeRules::fixed); }

}  // namespace engine
