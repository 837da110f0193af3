#pragma once
// One animal of the farm map. It stands still until its group is released; then
// it walks to the middle of the farm (the world origin) and, about 8 s later,
// roams: every 5 to 10 s it heads 4 to 8 units toward a random point of the farm.
// Its animator follows the agent's speed, in the way of its kind.
#include <array>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class NavMeshAgent;
class Animator;
}  // namespace engine

class AnimalsOnMap : public engine::Component {
 public:
  enum class AnimalType : int { Pig = 0, Sheep = 1, Chicken = 2, Cow = 3 };

  // Designer data
  AnimalType _animalType = AnimalType::Pig;

  template <class V>
  void reflect(V& v) {
    v("_animalType", _animalType);
  }

  // Run time
  engine::Handle<engine::NavMeshAgent> agent;
  engine::Handle<engine::Animator> _animator;
  float lastPointChangeTime = 0;
  float changePointAfter = kStandStill;

  static constexpr float kStandStill = 9999;     // seconds: an animal never released never roams
  static constexpr float kReleaseDelay = 0.5f;   // from the release to the walk to the middle
  static constexpr float kRoamAfterRelease = 8;  // from the walk to the middle to the first roaming target
  static constexpr float kFarmRadius = 20;       // roaming targets lie toward points of this disc
  static constexpr float kStepMin = 4, kStepMax = 8;
  static constexpr float kRoamMin = 5, kRoamMax = 10;

  void Awake() override;
  void Update() override;

  // Releases the animal: 0.5 s later it walks to the origin, and roams about 8 s after that.
  void GoToCenter();
  // Heads toward a random point of the farm and draws when to pick the next one.
  void PickRoamingTarget();

 private:
  engine::Routine _GoToCenter();
  void Animate(float speed);
};

constexpr auto enumNames(AnimalsOnMap::AnimalType) {
  using A = AnimalsOnMap::AnimalType;
  return std::array{std::pair{"Pig", A::Pig}, std::pair{"Sheep", A::Sheep}, std::pair{"Chicken", A::Chicken},
                    std::pair{"Cow", A::Cow}};
}
