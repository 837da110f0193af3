/*
 * Keeps one generator state for the process and shapes its 32-bit draws into floats, integers and
 * points. The other draws all come from nextU32, so each one moves the sequence on for every
 * caller. The same seed and the same order of calls repeat the same results.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {
namespace {

// xoshiro128** seeded through splitmix64: small, fast and repeatable everywhere.
struct State {
  uint32_t s[4];
};
State g_state;

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// Seeds at start-up with a fixed value, so runs draw the same sequence until seed is called.
struct Seeder {
  Seeder() { Random::seed(0x5EEDull); }
} g_seeder;

}  // namespace

void Random::seed(uint64_t s) {
  uint64_t a = splitmix(s), b = splitmix(s);
  g_state.s[0] = static_cast<uint32_t>(a);
  g_state.s[1] = static_cast<uint32_t>(a >> 32);
  g_state.s[2] = static_cast<uint32_t>(b);
  g_state.s[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would yield zeros forever, as the steps are only shifts, xors and rotations.
  if ((g_state.s[0] | g_state.s[1] | g_state.s[2] | g_state.s[3]) == 0) g_state.s[0] = 1;
}

uint32_t Random::nextU32() {
  uint32_t* s = g_state.s;
  uint32_t result = rotl(s[1] * 5, 7) * 9;
  uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 11);
  return result;
}

float Random::value() {
  // 24 bits over 2^24 - 1 steps: both 0 and 1 can come out.
  return static_cast<float>(nextU32() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float a, float b) { return a + (b - a) * value(); }

int Random::range(int a, int b) {
  if (b <= a) return a;
  // Widened first, since b - a can overflow an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  // Scales the draw by the span and keeps the high half: for range(0, 10) a draw of 2^31 gives 5
  // and the largest gives 9.
  return static_cast<int>(a + static_cast<int64_t>((static_cast<uint64_t>(nextU32()) * span) >> 32));
}

Vec2 Random::insideUnitCircle() {
  float ang = range(0.0f, 2.0f * math::kPi);
  // The square root spreads points evenly over the area; without it they would crowd the centre.
  float r = std::sqrt(value());
  return {r * std::cos(ang), r * std::sin(ang)};
}

Vec3 Random::onUnitSphere() {
  float z = range(-1.0f, 1.0f);
  float ang = range(0.0f, 2.0f * math::kPi);
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(ang), r * std::sin(ang), z};
}

Vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

}  // namespace engine
