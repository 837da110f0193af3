#pragma once
// Easing curves: map the linear progress of a tween (0 to 1) to the shaped one.
// Back and elastic curves overshoot outside [0, 1] on purpose.
#include <array>
#include <utility>

namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  InSine,
  OutSine,
  InOutSine,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
};

constexpr auto enumNames(Ease) {
  return std::array{
      std::pair{"Linear", Ease::Linear},         std::pair{"InQuad", Ease::InQuad},
      std::pair{"OutQuad", Ease::OutQuad},       std::pair{"InOutQuad", Ease::InOutQuad},
      std::pair{"InCubic", Ease::InCubic},       std::pair{"OutCubic", Ease::OutCubic},
      std::pair{"InOutCubic", Ease::InOutCubic}, std::pair{"InBack", Ease::InBack},
      std::pair{"OutBack", Ease::OutBack},       std::pair{"InOutBack", Ease::InOutBack},
      std::pair{"InSine", Ease::InSine},         std::pair{"OutSine", Ease::OutSine},
      std::pair{"InOutSine", Ease::InOutSine},   std::pair{"InBounce", Ease::InBounce},
      std::pair{"OutBounce", Ease::OutBounce},   std::pair{"InOutBounce", Ease::InOutBounce},
      std::pair{"InElastic", Ease::InElastic},   std::pair{"OutElastic", Ease::OutElastic},
  };
}

// The library's default curve.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Shaped progress for linear progress t. Every curve gives 0 at t = 0 and 1 at t = 1.
float easeValue(Ease e, float t);

}  // namespace engine
