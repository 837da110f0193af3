#pragma once
// Counts heap allocations made through operator new between start and stop.
namespace alloctest {
void startCounting();
long stopCounting();  // allocations since startCounting
}  // namespace alloctest
