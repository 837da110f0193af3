#pragma once
// Props on the field that react when a crowd runs into them: balls are kicked (at a
// standing cow's head when there is one), crates jump up and shrink away, pumpkins roll,
// paint buckets are let go to tip over, and flowers vanish under a dirty pig.
#include <array>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine
class PlayerBehaviour;

class DestroyablesLogic : public engine::Component {
 public:
  enum class Type : int { Ball = 0, UpAndZeroScale = 1, PaintBucket = 2, Pumpkin = 3, SimpleDestroy = 4 };

  Type _type = Type::Ball;

  template <class V>
  void reflect(V& v) {
    v("_type", _type);
  }

  engine::Handle<engine::Rigidbody> _rigidbody;  // kinematic until the first hit
  float lastTimeFX = 0;                          // game clock of the last hit effect
  bool pushedByPlayer = false;                   // the last push came from the player's crowd

  // Paint buckets created since the gameplay scene started (it clears the list).
  static inline std::vector<engine::Handle<DestroyablesLogic>> allBucketsOnScene;

  void Awake() override;
  void OnTriggerEnter(engine::Collider& c) override;

  // The hit effect, at most once a second per prop.
  void CreateFX();

  // The paint bucket nearest to the player's leader (ties keep the earlier one); none,
  // with a warning, when the level has no bucket.
  static engine::Transform* GetNearestBucket();

 private:
  // The prop's answer to a push by `leader` (none: a neutral pig) from where `from` stands.
  void React(const PlayerBehaviour* leader, const engine::Vec3& from);
};

constexpr auto enumNames(DestroyablesLogic::Type) {
  using T = DestroyablesLogic::Type;
  return std::array{std::pair{"Ball", T::Ball}, std::pair{"UpAndZeroScale", T::UpAndZeroScale},
                    std::pair{"PaintBucket", T::PaintBucket}, std::pair{"Pumpkin", T::Pumpkin},
                    std::pair{"SimpleDestroy", T::SimpleDestroy}};
}
