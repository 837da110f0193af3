#pragma once
// Parallel-for over fixed arrays, waited for on the calling thread.
#include <cstddef>
#include <functional>

namespace engine {

class Jobs {
 public:
  // Runs body(i) for every i in [0, count), in batches of `batch` indices spread over the
  // worker threads; returns when every index has run.
  static void parallelFor(std::size_t count, std::size_t batch, const std::function<void(std::size_t)>& body);
  // Worker threads the pool may use (at least 1).
  static int workerCount();
};

}  // namespace engine
