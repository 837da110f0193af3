// All of Bullet's memory goes through here (its aligned allocator sits on top). A block Bullet
// frees is kept, by size, for its next request of that size, so the library's churn in steady
// play (broadphase tree nodes moving between its sets as objects stop and go, a pool running
// over for a moment) reaches the heap only when it needs more blocks of a size than it ever
// held at once. Larger blocks (growing arrays, meshes) go to and from the heap as asked.
#include "engine/physics/library_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace engine::library_memory {
namespace {

constexpr size_t kHeader = 16;  // keeps the block as aligned as malloc's
constexpr size_t kStep = 16;
constexpr size_t kClasses = 64;  // kept sizes: up to 1 KiB
constexpr uint32_t kMagic = 0x6b656570;

struct Header {
  uint32_t magic;
  uint32_t sizeClass;  // kClasses: not kept
};
static_assert(sizeof(Header) <= kHeader);

struct FreeBlock {
  FreeBlock* next;
};

std::atomic<uint64_t> g_heapBlocks{0};
std::mutex g_lock;  // queries may run on worker threads
FreeBlock* g_free[kClasses] = {};

void* allocate(size_t n) {
  const size_t c = n == 0 ? 0 : (n - 1) / kStep;
  if (c < kClasses) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (FreeBlock* b = g_free[c]) {
      g_free[c] = b->next;
      return b;
    }
  }
  const size_t size = c < kClasses ? (c + 1) * kStep : n;
  auto* base = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (!base) throw std::bad_alloc();
  g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
  *reinterpret_cast<Header*>(base) = Header{kMagic, static_cast<uint32_t>(c < kClasses ? c : kClasses)};
  return base + kHeader;
}

void release(void* p) {
  if (!p) return;
  unsigned char* base = static_cast<unsigned char*>(p) - kHeader;
  const Header h = *reinterpret_cast<const Header*>(base);
  if (h.magic != kMagic || h.sizeClass >= kClasses) {
    std::free(h.magic == kMagic ? base : p);  // not kept (or from before the library was routed here)
    return;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = g_free[h.sizeClass];
  g_free[h.sizeClass] = b;
}

// Routed before any world exists, so every block the library frees came from here.
const bool g_routed = [] {
  btAlignedAllocSetCustom(allocate, release);
  return true;
}();

}  // namespace

uint64_t heapBlocks() {
  (void)g_routed;
  return g_heapBlocks.load(std::memory_order_relaxed);
}

}  // namespace engine::library_memory
