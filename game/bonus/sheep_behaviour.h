#pragma once
// One sheep of the collect-the-sheep level. It wanders the pasture away from the
// leader; when the leader comes close it flees along the leader's heading, a
// little faster than the leader runs; once the leader is gone it waits, watches
// the leader, then wanders again. An escape that carries it past the barn line
// sends it into the barn, where it counts once and stands.
#include <array>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

class SheepBehaviour : public engine::Component {
 public:
  enum class SheepState : int { Walking = 0, Escaping = 1, WaitPigOut = 2, WaitChasingEnd = 3, IsGoingToBarn = 4 };
  friend constexpr auto enumNames(SheepState) {
    using S = SheepState;
    return std::array{std::pair{"Walking", S::Walking}, std::pair{"Escaping", S::Escaping},
                      std::pair{"WaitPigOut", S::WaitPigOut}, std::pair{"WaitChasingEnd", S::WaitChasingEnd},
                      std::pair{"IsGoingToBarn", S::IsGoingToBarn}};
  }

  SheepState currentSheepState = SheepState::Walking;

  template <class V>
  void reflect(V& v) {
    v("currentSheepState", currentSheepState);
  }

  // Run time: copied from the level when the sheep is made in a sheep level.
  engine::Handle<engine::GameObject> mainPlayer;
  float levelRadius = 0;
  float mainPlayerRadiusDetection = 0;
  engine::Handle<engine::Animator> _animator;
  engine::Handle<engine::NavMeshAgent> agent;
  float lastPointChangeTime = 0;
  float changePointAfter = 0;
  float endEscapeTimer = 0;
  float pigOutTimer = 0;

  void Awake() override;
  void FixedUpdate() override;

  // A new wander target a short walk away, on the side away from the leader.
  void ChangeChickensTargetPosition();

 private:
  void Escape(float dt, engine::GameObject& leader);
  void GoToBarn();
  void WaitForChasingEnd(float dt, engine::GameObject& leader);
  void setRunSpeed(float v);
  engine::Routine _StopInBarn();
};
