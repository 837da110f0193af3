#pragma once
// The water hose of the wash-the-pigs level. The stream's source stays where the
// template put it and turns every frame towards the hose, which the drag moves; the
// stream falls harder the closer the hose is, so the water lands near its spot.
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"

namespace engine {
class ParticleSystem;
class Collider;
}  // namespace engine

class HoseLogic : public engine::Component {
 public:
  // Where the hose starts, whatever the template says.
  static constexpr engine::Vec3 kStartPosition{0, 2.93f, -7};

  // Designer data
  engine::Handle<engine::GameObject> waterFallTransform;  // the stream's source
  engine::Handle<engine::ParticleSystem> waterFallPS;     // the stream itself
  float gravityCoeff = 1;

  template <class V>
  void reflect(V& v) {
    v("waterFallTransform", waterFallTransform, engine::kRequired);
    v("waterFallPS", waterFallPS, engine::kRequired);
    v("gravityCoeff", gravityCoeff);
  }

  void Awake() override;
  void Update() override;
};

// On the hose's water spot: a pig whose collider the spot enters is washed once.
class HoseTrigger : public engine::Component {
 public:
  static constexpr int kPigLayer = 11;
  template <class V>
  void reflect(V&) {}
  void OnTriggerEnter(engine::Collider& other) override;
};
