#pragma once
// The rival bot's controller, beside its leader's PlayerBehaviour. Like the player's
// finger it only writes the leader's direction and tapDown; the leader moves itself.
// Two timed routines drive it: a decision routine that chooses a target for the
// current phase, and a steering routine that points the leader at that target,
// stepping round obstacles on the navigation layer.
//
//   CollectingPigs --(a collection in the painting phase, with a target)--> RunningInMud
//   RunningInMud   --(the leader enters the big pool)--> PaitingFarm
//   PaitingFarm    --(clean at a decision, or any collection with a target)--> RunningInMud
#include <array>
#include <memory>
#include <utility>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"

class PigBehaviour;
class PlayerBehaviour;
class StandardLevelLogic;
struct AISettings;

class BotAI : public engine::Component {
 public:
  enum class BotType : int { Easy = 0, Medium = 1, Aggressive = 2 };
  enum class AIPhaze : int { CollectingPigs = 0, RunningInMud = 1, PaitingFarm = 2 };

  // Designer data
  BotType botType = BotType::Easy;

  template <class V>
  void reflect(V& v) {
    v("botType", botType);
  }

  // Run time
  AIPhaze currentAIPhaze = AIPhaze::CollectingPigs;
  engine::Handle<StandardLevelLogic> _standardLevelLogic;
  std::shared_ptr<AISettings> _aiSettings;
  engine::Handle<PlayerBehaviour> _playerBehaviour;
  bool botHasTarget = false;
  engine::Vec3 currentTargetPosition{0};  // a snapshot taken when the target was chosen
  engine::Handle<PigBehaviour> targetNeutralPig;
  bool botHasPaintedAPoint = false;
  engine::Vec3 directionForPlayer{0};
  engine::RoutineHandle aiDecisionRoutine, aiTargetMovementRoutine;
  std::array<engine::RaycastHit, 1> raycastResults{};  // the obstacle ray's one reused hit

  // Layer of the level's navigation geometry: the only one the obstacle ray looks at.
  static constexpr uint32_t kObstacleMask = 1u << 9;
  // How far the aim point moves sideways when an obstacle stands in the way.
  static constexpr float kSidestep = 5.f;

  void Awake() override;
  void OnDestroy() override;

  void ActivateBot();
  void SomePigsWasCollected(PigBehaviour* collectedPig);
  void BotTriggeredBigMud();
  void BotHasPaintedAPoint() { botHasPaintedAPoint = true; }
  void LevelFinished();

  // One decision and one steering update, as the routines run them.
  void FindNextTarget();
  void SendDirectionToPlayer(float maxSpeed);
  bool AvoidObstacles();
  int GetAvailablePigsCount() const;

  // The type's periods (0 for Aggressive: every frame) and speed cap.
  float decisionPeriod() const;
  float steeringPeriod() const;
  float maxSpeed() const;

 private:
  engine::Routine _AIDecision();
  engine::Routine _AITargetMovement();
  void FindNextNeutralPig();
  void FindRandomNeutralPig();
  void FindNearestNeutralPig();
  void FindNotPaintedFarmPart();
  void FindRandomFarmPart();
  void FindNearestFarmPart();
  void dropTarget();
  void stopRoutines();
};

constexpr auto enumNames(BotAI::BotType) {
  return std::array{std::pair{"Easy", BotAI::BotType::Easy}, std::pair{"Medium", BotAI::BotType::Medium},
                    std::pair{"Aggressive", BotAI::BotType::Aggressive}};
}
