#pragma once
// Private to the physics module: where the physics library's memory comes from.
#include <cstdint>

namespace engine::library_memory {

// Blocks taken from the heap for the library since start-up.
uint64_t heapBlocks();

}  // namespace engine::library_memory
