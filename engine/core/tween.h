#pragma once
// Tweens: animate values over time with eases, delays, loops and callbacks.
namespace engine {

class Tweens {
 public:
  void update();
  void clear();
};

}  // namespace engine
