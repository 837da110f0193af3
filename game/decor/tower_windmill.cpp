/*
 * Turns the sails by a speed in degrees per second, scaled by frame time, while a repeating call
 * eases that speed to new random values.
 */
#include "game/decor/tower_windmill.h"

#include "engine/core/random.h"
#include "engine/core/time.h"

HW_COMPONENT(TowerWindmill);

void TowerWindmill::Awake() {
  rotationSpeed = engine::Random::range(kMinSpeed, kMaxSpeed);
  // The call goes by name, so this string has to match the entry in methods().
  invokeRepeating("ChangeRottaionSpeed", 5.f, 5.f);
}

void TowerWindmill::Update() { transform().rotate(engine::Vec3(0, rotationSpeed * engine::Time::deltaTime(), 0)); }

void TowerWindmill::ChangeRottaionSpeed() {
  const float next = engine::Random::range(kMinSpeed, kMaxSpeed);
  // Two live tweens would both write rotationSpeed.
  speedTween_.kill();
  // Getter and setter hold only `this`, so starting the tween allocates nothing.
  speedTween_ = engine::Tweens::to(
                    this, [this] { return rotationSpeed; }, [this](float s) { rotationSpeed = s; }, next, 1.5f)
                    .ease(engine::Ease::InCubic);
}
