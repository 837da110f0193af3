#pragma once
// A windmill's sails: they turn about their own up axis at a speed that wanders
// between 2 and 25 degrees a second, changing course every 5 seconds.
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/tween.h"

class TowerWindmill : public engine::Component {
 public:
  static constexpr float kMinSpeed = 2.f, kMaxSpeed = 25.f;

  void Awake() override;
  void Update() override;
  // Eases the speed to a new random one over 1.5 s.
  void ChangeRottaionSpeed();

  float speed() const { return rotationSpeed; }

  static void methods(engine::MethodTable<TowerWindmill>& m) {
    m("ChangeRottaionSpeed", &TowerWindmill::ChangeRottaionSpeed);
  }

 private:
  float rotationSpeed = 0;  // degrees per second
  engine::Tween speedTween_;
};
