#pragma once
// Stable 32-bit name hashes (FNV-1a): animator parameters and other names
// that code addresses by number.
#include <cstdint>
#include <string_view>

namespace engine {

constexpr int nameHash(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

}  // namespace engine
