/*
 * Shapes tween progress with one formula per curve. Bounce and elastic are written once in their
 * Out form, and the In form is that curve turned about the centre: 1 - f(1 - t). Most formulas
 * take t as given, so the caller keeps it within 0 to 1.
 */
#include "engine/core/ease.h"

#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;             // overshoot of the back curves (about 10%)
constexpr float kBackInOut = kBack * 1.525f;  // the same overshoot on each half

float outBounce(float t) {
  // Four parabolic hops of shrinking height; the first one lands at t = 1 / 2.75.
  constexpr float k = 7.5625f, d = 2.75f;
  // k equals d * d, so a parabola reaches w * w at a distance w / d from its centre. The second
  // hop is 0.5 / d to each side: 0.75 + 0.25 = 1, which joins its neighbours without a jump.
  if (t < 1 / d) return k * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

float outElastic(float t) {
  if (t <= 0) return 0;
  // The formula alone would end at about 1.0005, since the decaying sine is not yet zero there.
  if (t >= 1) return 1;
  return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
}

}  // namespace

float easeValue(Ease e, float t) {
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      float u = 1 - t;
      return 1 - 4 * u * u * u;
    }
    case Ease::InBack:
      // Dips below zero first: t = 0.5 gives about -0.088.
      return t * t * ((kBack + 1) * t - kBack);
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + u * u * ((kBack + 1) * u + kBack);
    }
    case Ease::InOutBack: {
      float u = 2 * t;
      if (u < 1) return 0.5f * u * u * ((kBackInOut + 1) * u - kBackInOut);
      // The second half runs u from -1 to 0; both halves meet at 0.5.
      u -= 2;
      return 0.5f * (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2);
    }
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return 0.5f * (1 - std::cos(kPi * t));
    case Ease::InBounce:
      return 1 - outBounce(1 - t);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      // Each half is a half-size bounce: t = 0.25 gives 0.5 * (1 - outBounce(0.5)), about 0.117.
      return t < 0.5f ? 0.5f * (1 - outBounce(1 - 2 * t)) : 0.5f * (1 + outBounce(2 * t - 1));
    case Ease::InElastic:
      return 1 - outElastic(1 - t);
    case Ease::OutElastic:
      return outElastic(t);
  }
  // Reached only by a value outside the enum, which is treated as linear.
  return t;
}

}  // namespace engine
