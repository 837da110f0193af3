/*
 * Runs an index loop across TBB's worker threads and returns once all indices are done. Bodies may
 * run at the same time and in any order, so they must not depend on each other.
 */
#include "engine/jobs/jobs.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

namespace engine {

void Jobs::parallelFor(std::size_t count, std::size_t batch, const std::function<void(std::size_t)>& body) {
  if (count == 0) return;
  // A blocked_range needs a grain size of at least 1.
  if (batch == 0) batch = 1;
  // simple_partitioner splits down to exactly `batch` indices per task.
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, count, batch),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i != r.end(); ++i) body(i);
      },
      tbb::simple_partitioner());
}

int Jobs::workerCount() { return tbb::info::default_concurrency(); }

}  // namespace engine
