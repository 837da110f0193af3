#pragma once
// One chicken. In a standard level it wanders, flees from the player's leader
// (tiring as it goes), falls over in a puff of feathers when a leader touches it,
// gets up after 10 s and flies away in a rising spiral. On the chickens track it
// flees clockwise along the track, zigzagging between the track's edges, and runs
// into the barn once it crosses the end zone.
#include <array>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Animator;
class CapsuleCollider;
class NavMeshAgent;
class Rigidbody;
}  // namespace engine

class ChickenBehaviour : public engine::Component {
 public:
  enum class ChickenState : int {
    Walking = 0,
    Escaping = 1,
    WaitPigOut = 2,
    WaitChasingEnd = 3,
    Ragdoll = 4,
    FlyingToHell = 5,
    IsGoingToBarn = 6
  };
  // A bone's rest pose, restored when the chicken gets up.
  struct DefaultBonesPositions {
    engine::Transform* bone = nullptr;
    engine::Vec3 localPos{0};
    engine::Vec3 localRot{0};  // local Euler angles, degrees
  };

  // Designer data
  engine::Handle<engine::GameObject> buttTransform;  // the hip bone
  std::vector<engine::Handle<engine::Rigidbody>> _rigidbodies;

  template <class V>
  void reflect(V& v) {
    v("buttTransform", buttTransform);
    v("_rigidbodies", _rigidbodies);
  }

  // Run time
  engine::Handle<engine::GameObject> mainPlayer;
  float levelRadius = 0;
  engine::Handle<engine::Animator> _animator;
  engine::Handle<engine::CapsuleCollider> _trigger;
  engine::Handle<engine::NavMeshAgent> agent;
  float lastPointChangeTime = 0;
  float changePointAfter = 0;
  float endEscapeTimer = 0;
  float pigOutTimer = 0;
  ChickenState currentChickenState = ChickenState::Walking;
  float tiedPercent = 1;
  float rotationDirection = 1;
  std::vector<DefaultBonesPositions> defaultChickenBones;
  engine::Vec3 ambarRandomPoint{0};
  float mainPlayerRadiusDetection = 0;
  engine::Vec3 currentChickenEscapeAngle{0};
  engine::Handle<engine::GameObject> trackCenter;
  engine::RoutineHandle ressurectionRoutine;

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;

  // Even-odd test of p's (x, z) against a polygon given as (world x, world z) vertices.
  static bool IsPointInAmbarPolygon(const std::vector<engine::Vec2>& polyPoints, const engine::Vec3& p);
  // The escape heading on the track: clockwise along it, turned plusAngle degrees towards the centre.
  engine::Vec3 GetCurrentDirectionAngle(float plusAngle) const;
  void ChickenIsGoingToAmbar();
  engine::Routine _ChickenRessurection();

 private:
  void RecordRestPose();
  void ChooseBarnPoint();
  void WalkingStep(float step);
  void ChooseWanderTarget();
  void StandardMovement(float step);
  void FleeStep(const engine::Vec3& leader, float dist, float step);
  void BonusMovement(float step);
  void StartEscaping();
  void StopAtTrackEdge();
  void WaitStates(const engine::Vec3& leader, float step);
  void FlyAway(float step);
  void Ragdoll(const engine::Vec3& leaderPosition);
  void TurnTowards(const engine::Vec3& point, float factor);
};

constexpr auto enumNames(ChickenBehaviour::ChickenState) {
  using S = ChickenBehaviour::ChickenState;
  return std::array{std::pair{"Walking", S::Walking},
                    std::pair{"Escaping", S::Escaping},
                    std::pair{"WaitPigOut", S::WaitPigOut},
                    std::pair{"WaitChasingEnd", S::WaitChasingEnd},
                    std::pair{"Ragdoll", S::Ragdoll},
                    std::pair{"FlyingToHell", S::FlyingToHell},
                    std::pair{"IsGoingToBarn", S::IsGoingToBarn}};
}
