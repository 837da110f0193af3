#include "tests/engine/alloc/alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};
const bool g_trace = std::getenv("HOGWASH_ALLOC_TRACE") != nullptr;

// HOGWASH_ALLOC_TRACE=1 prints the call stack of every counted allocation to standard
// error (backtrace_symbols_fd allocates nothing), to find where a count comes from.
void trace(std::size_t n) {
  void* frames[24];
  const int depth = backtrace(frames, 24);
  char line[64];
  const int len = snprintf(line, sizeof line, "counted allocation of %zu bytes:\n", n);
  if (write(STDERR_FILENO, line, static_cast<size_t>(len)) < 0) return;
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

void* allocate(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_trace) trace(n);
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// GCC cannot see that this replacement new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// The nothrow forms too (the standard library's temporary buffers use them): every
// block our delete frees must come from our new.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace alloctest {
void startCounting() {
  g_allocs = 0;
  g_counting = true;
}
long stopCounting() {
  g_counting = false;
  return g_allocs.load();
}
}  // namespace alloctest
