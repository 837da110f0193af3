#pragma once
// The test player's own dice. Its choices never draw from the game's shared generator,
// so a run it played replays without it: a recording holds its taps, not its thoughts.
#include <cstdint>

namespace autoplay {

class PlayerDice {
 public:
  static void reset() { state_ = kStart; }
  // Uniform in [lo, hi].
  static float range(float lo, float hi) {
    state_ += 0x9E3779B97F4A7C15ull;  // splitmix64
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return lo + (hi - lo) * static_cast<float>(z >> 40) / static_cast<float>((1u << 24) - 1);
  }

 private:
  static constexpr uint64_t kStart = 0x686F67776173680Aull;
  static inline uint64_t state_ = kStart;
};

}  // namespace autoplay
