#pragma once
// The farmer who washes dirty crowds. He strolls over the field; a leader with a
// big crowd (any leader once the painting phase has begun) knocks him over, and
// when he gets up he chases that leader, faster, with a warning sign over his head
// and an arrow on the HUD. Within 3 units of the player's leader he washes the
// chased crowd clean and throws water; then he calms down. At the level's end he
// falls for good.
#include <memory>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"

namespace engine {
class Animator;
class NavMeshAgent;
class OffscreenTarget;
class MeshRenderer;
}  // namespace engine
struct GameplaySettings;
class PlayerBehaviour;

class FarmerBehaviour : public engine::Component {
 public:
  // Designer data. The warning sign is a small model over his head: it is shown
  // and faded in while he chases, faded out and hidden when he calms down.
  engine::Handle<engine::GameObject> warningSprite;
  float angryFarmerSpeed = 5;
  float angryFarmerAngularSpeed = 540;
  float angryFarmerAcceleration = 14;

  template <class V>
  void reflect(V& v) {
    v("warningSprite", warningSprite);
    v("angryFarmerSpeed", angryFarmerSpeed);
    v("angryFarmerAngularSpeed", angryFarmerAngularSpeed);
    v("angryFarmerAcceleration", angryFarmerAcceleration);
  }

  // Run time
  std::shared_ptr<GameplaySettings> gameplaySettings;
  engine::Handle<engine::NavMeshAgent> agent;
  engine::Handle<engine::OffscreenTarget> arrowIndicator;
  engine::Handle<engine::Animator> _animator;
  float defaultSpeed = 0, defaultAngularSpeed = 0, defaultAcceleration = 0;
  engine::Handle<PlayerBehaviour> targetPlayer;
  engine::Handle<PlayerBehaviour> _nextTarget;
  float lastPointChangeTime = 0, changePointAfter = 0;
  float lastFallDown = 0;
  bool farmerIsFalled = false;
  bool farmerIsAngry = false;
  bool farmerAlreadyFalledDown = false;
  bool finalFall = false;
  engine::RoutineHandle moveFarmerRoutine;

  void Awake() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnDestroy() override;

  void FarmerFalledDown(PlayerBehaviour* leader);
  engine::Routine _MoveFarmer();
  void FarmerStoodUp();
  void SetTarget();
  void ResetTarget();
  void FarmerCatchedAPig();
  void FarmerWashesAnimation();
  void FarmerThrowWater();
  void ChangeFarmersTargetPosition();
  void FinalFall();

  bool isChasing() const { return static_cast<bool>(targetPlayer); }

  static void methods(engine::MethodTable<FarmerBehaviour>& m) {
    m("FarmerStoodUp", &FarmerBehaviour::FarmerStoodUp);
    m("FarmerThrowWater", &FarmerBehaviour::FarmerThrowWater);
  }

 private:
  void Chase(PlayerBehaviour& chased);
  void CalmDownWithoutTarget();
  void FadeWarning(float alpha);
  void Animate();
  void SetWarningAlpha(float a);
  std::vector<engine::Handle<engine::MeshRenderer>> warningParts_;
  float warningAlpha_ = 1;
  engine::Tween warningFade_;
};
