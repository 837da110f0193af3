/*
 * Moves one animal by a single timer: lastPointChangeTime and changePointAfter together say when
 * the next roaming target is due. Update checks it each frame, and both the release and each new
 * target restart it. The animator is fed from the agent's actual velocity, not from the timer.
 */
#include "game/ui/animals_on_map.h"

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(AnimalsOnMap);

void AnimalsOnMap::Awake() {
  agent = getComponent<engine::NavMeshAgent>();
  _animator = gameObject().getComponentInChildren<engine::Animator>();
  lastPointChangeTime = engine::Time::time();
  changePointAfter = kStandStill;
}

void AnimalsOnMap::Update() {
  const engine::NavMeshAgent* a = agent.get();
  // Without an agent the speed counts as 0, so the animation still gets a value.
  Animate(a ? glm::length(a->velocity()) : 0.f);
  if (engine::Time::time() - lastPointChangeTime > changePointAfter) PickRoamingTarget();
}

void AnimalsOnMap::Animate(float speed) {
  engine::Animator* anim = _animator.get();
  if (!anim) return;
  switch (_animalType) {
    case AnimalType::Pig:
    case AnimalType::Chicken:
      if (speed > 0) {
        anim->setBool(GameplayManager::HASH_ANIM_Run, true);
        anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, speed);
      } else {
        anim->setBool(GameplayManager::HASH_ANIM_Run, false);
      }
      break;
    case AnimalType::Sheep:
      // Sheep and cows have no run flag, only a scaled speed: at 2 units per second a sheep gets
      // 1.5 and a cow 1.
      anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, speed * 0.75f);
      break;
    case AnimalType::Cow:
      anim->setFloat(GameplayManager::HASH_ANIM_RunSpeed, speed * 0.5f);
      break;
  }
}

void AnimalsOnMap::GoToCenter() {
  lastPointChangeTime = engine::Time::time();
  changePointAfter = kRoamAfterRelease;
  startRoutine(_GoToCenter());
}

// The clock starts again here, so an animal released before its own Awake (which
// sets it to stand still) still roams about 8 s after it set off.
engine::Routine AnimalsOnMap::_GoToCenter() {
  // Released at 100 s, the animal sets off at about 100.5 and first roams after about 108.5.
  co_await engine::waitSeconds(kReleaseDelay);
  lastPointChangeTime = engine::Time::time();
  changePointAfter = kRoamAfterRelease;
  if (!agent) agent = getComponent<engine::NavMeshAgent>();
  if (engine::NavMeshAgent* a = agent.get()) a->setDestination(engine::Vec3(0));
}

void AnimalsOnMap::PickRoamingTarget() {
  const engine::Vec2 disc = engine::Random::insideUnitCircle() * kFarmRadius;
  const engine::Vec3 here = transform().position();
  // Only the direction to the random point counts, not its distance: from the origin toward (0, 0,
  // 20), a step of 6 ends at (0, 0, 6). A point nearer than the step is overshot.
  const engine::Vec3 toward = engine::math::normalized(engine::Vec3(disc.x, 0, disc.y) - here);
  const engine::Vec3 destination = here + toward * engine::Random::range(kStepMin, kStepMax);
  if (engine::NavMeshAgent* a = agent.get()) a->setDestination(destination);
  lastPointChangeTime = engine::Time::time();
  changePointAfter = engine::Random::range(kRoamMin, kRoamMax);
}
