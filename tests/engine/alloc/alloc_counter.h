#pragma once
// Counts heap allocations made through operator new between start and stop
// (HOGWASH_ALLOC_TRACE=1 in the environment prints where each one was made).
namespace alloctest {
void startCounting();
long stopCounting();  // allocations since startCounting
}  // namespace alloctest
