/*
 * Steers a rival leader by writing its direction and tapDown, with currentAIPhaze deciding what
 * counts as a target. ActivateBot starts two endless routines: one chooses a target into
 * botHasTarget and currentTargetPosition, the other turns these into a capped direction, each at
 * its own pace. SomePigsWasCollected and BotTriggeredBigMud only change the phase and target
 * state, which the routines pick up on their next pass.
 */
#include "game/level/bot_ai.h"

#include <algorithm>

#include "engine/core/random.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/mud_settings.h"
#include "game/level/pig_behaviour.h"
#include "game/level/player_behaviour.h"
#include "game/level/progress_detection.h"
#include "game/level/standard_level_logic.h"

using engine::Vec3;
namespace m = engine::math;

namespace {
constexpr float kFarAway = 10000.f;  // squared distance beyond which no pig is chosen
constexpr int kRandomDraws = 100;
}  // namespace

void BotAI::Awake() {
  _standardLevelLogic = StandardLevelLogic::_instance;
  if (auto* gm = GameplayManager::Instance.get()) _aiSettings = gm->aiSettings;
  _playerBehaviour = gameObject().getComponent<PlayerBehaviour>();
}

void BotAI::OnDestroy() { stopRoutines(); }

float BotAI::decisionPeriod() const {
  if (!_aiSettings) return 0;
  switch (botType) {
    case BotType::Easy:
      return _aiSettings->easyBotChangesDecisionsEvery;
    case BotType::Medium:
      return _aiSettings->mediumBotChangesDecisionsEvery;
    case BotType::Aggressive:
      return 0;
  }
  return 0;
}

float BotAI::steeringPeriod() const {
  if (!_aiSettings) return 0;
  switch (botType) {
    case BotType::Easy:
      return _aiSettings->easyBotChangesDirectionEvery;
    case BotType::Medium:
      return _aiSettings->mediumBotChangesDirectionEvery;
    case BotType::Aggressive:
      return 0;
  }
  return 0;
}

float BotAI::maxSpeed() const {
  // Without settings the cap is 0, so the clamp in SendDirectionToPlayer reduces every direction
  // to zero and the bot stands still.
  if (!_aiSettings) return 0;
  switch (botType) {
    case BotType::Easy:
      return _aiSettings->easyBotMaxSpeed;
    case BotType::Medium:
      return _aiSettings->mediumBotMaxSpeed;
    case BotType::Aggressive:
      return _aiSettings->aggressiveBotMaxSpeed;
  }
  return 0;
}

void BotAI::ActivateBot() {
  currentAIPhaze = AIPhaze::CollectingPigs;
  // Stops a pair left from an earlier activation, so that two sets of routines never write to the
  // same leader.
  stopRoutines();
  // The decision first, so that the first steering vector already uses its choice.
  aiDecisionRoutine = startRoutine(_AIDecision());
  aiTargetMovementRoutine = startRoutine(_AITargetMovement());
  if (auto* leader = _playerBehaviour.get()) leader->tapDown = true;
}

engine::Routine BotAI::_AIDecision() {
  for (;;) {
    FindNextTarget();
    if (botType == BotType::Aggressive) {
      // The loop must suspend on each pass, or it would never hand control back. The Aggressive
      // type waits a frame here; the others read their period anew each time.
      co_await engine::nextFrame();
    } else {
      co_await engine::waitSeconds(decisionPeriod());
    }
  }
}

engine::Routine BotAI::_AITargetMovement() {
  for (;;) {
    SendDirectionToPlayer(maxSpeed());
    if (botType == BotType::Aggressive) {
      co_await engine::nextFrame();
    } else {
      co_await engine::waitSeconds(steeringPeriod());
    }
  }
}

// Only the routines end here; the leader keeps the last direction and tapDown it was given.
void BotAI::LevelFinished() { stopRoutines(); }

void BotAI::stopRoutines() {
  stopRoutine(aiDecisionRoutine);
  stopRoutine(aiTargetMovementRoutine);
  aiDecisionRoutine = {};
  aiTargetMovementRoutine = {};
}

void BotAI::dropTarget() {
  // currentTargetPosition keeps its old value, so it may only be used while botHasTarget is true.
  targetNeutralPig = nullptr;
  botHasTarget = false;
}

// ---- target choice ----------------------------------------------------------------------

void BotAI::FindNextTarget() {
  switch (currentAIPhaze) {
    case AIPhaze::CollectingPigs:
      FindNextNeutralPig();
      break;
    case AIPhaze::RunningInMud: {
      // A level with bots has a big pool; without one the bot simply has no goal.
      auto* level = _standardLevelLogic.get();
      auto* pool = level ? level->bigMud.get() : nullptr;
      botHasTarget = pool != nullptr;
      if (pool) currentTargetPosition = pool->transform().position();
      break;
    }
    case AIPhaze::PaitingFarm: {
      auto* leader = _playerBehaviour.get();
      // Dirt is checked once per decision, so a leader that becomes clean can head for its old
      // farm point until the next one. After dropTarget the steering sends zero until the pool has
      // been chosen.
      if (leader && leader->playerIsDirty) {
        FindNotPaintedFarmPart();
      } else {
        // Washed: back to the pool, whose position the next decision takes.
        dropTarget();
        currentAIPhaze = AIPhaze::RunningInMud;
      }
      break;
    }
  }
}

void BotAI::FindNextNeutralPig() {
  // A target pig that is gone (destroyed, not collected) is dropped like a collected one;
  // a Medium bot would otherwise chase its old place for the rest of the level.
  if (targetNeutralPig.rawId().generation != 0 && !targetNeutralPig) dropTarget();
  // Easy draws a new pig at every decision even if its old one is still free, Medium keeps its pig
  // until it is dropped, and Aggressive looks for the nearest again each frame.
  switch (botType) {
    case BotType::Easy:
      FindRandomNeutralPig();
      break;
    case BotType::Medium:
      if (!botHasTarget) FindNearestNeutralPig();
      break;
    case BotType::Aggressive:
      FindNearestNeutralPig();
      break;
  }
}

int BotAI::GetAvailablePigsCount() const {
  int n = 0;
  for (auto& ph : StandardLevelLogic::pigs) {
    if (ph && !ph->pigIsCollected) ++n;
  }
  return n;
}

void BotAI::FindRandomNeutralPig() {
  // Besides saving useless draws, this ensures that the list is not empty, so the random index
  // below has an entry to hit.
  if (GetAvailablePigsCount() == 0) {
    dropTarget();
    return;
  }
  const auto& pigs = StandardLevelLogic::pigs;
  const int count = static_cast<int>(pigs.size());
  PigBehaviour* chosen = nullptr;
  // The cap keeps the loop finite when few pigs are free. With 1 free pig in 10, uniform draws all
  // miss with a chance of about 0.003 percent.
  for (int i = 0; i < kRandomDraws && !chosen; ++i) {
    PigBehaviour* p = pigs[static_cast<size_t>(engine::Random::range(0, count))].get();
    if (p && !p->pigIsCollected) chosen = p;
  }
  // After every draw hit a collected pig, one more draw is taken whatever its state.
  if (!chosen) chosen = pigs[static_cast<size_t>(engine::Random::range(0, count))].get();
  // The extra draw may have hit a handle whose pig is gone.
  if (!chosen) {
    dropTarget();
    return;
  }
  targetNeutralPig = chosen;
  currentTargetPosition = chosen->transform().position();
  botHasTarget = true;
}

void BotAI::FindNearestNeutralPig() {
  if (GetAvailablePigsCount() == 0) {
    dropTarget();
    return;
  }
  botHasTarget = true;
  const Vec3 here = transform().position();
  float best = kFarAway;
  for (auto& ph : StandardLevelLogic::pigs) {
    PigBehaviour* p = ph.get();
    if (!p || p->pigIsCollected) continue;
    const Vec3 at = p->transform().position();
    const Vec3 d = at - here;
    const float d2 = glm::dot(d, d);
    // Squared lengths are compared to save the root: an offset of (3, 0, 4) gives 25. Pigs 100
    // units away or more are passed over, and of two equally near the earlier in the list wins.
    if (d2 < best) {
      best = d2;
      targetNeutralPig = p;
      currentTargetPosition = at;
    }
  }
}

void BotAI::FindNotPaintedFarmPart() {
  switch (botType) {
    case BotType::Easy:
      FindRandomFarmPart();
      break;
    case BotType::Medium:
      // BotHasPaintedAPoint raises this flag and it is used up here, so one painted point leads to
      // one new search. Otherwise Medium keeps its point as long as it has one.
      if (botHasPaintedAPoint) {
        botHasPaintedAPoint = false;
        botHasTarget = false;
        FindNearestFarmPart();
      } else if (!botHasTarget) {
        FindNearestFarmPart();
      }
      break;
    case BotType::Aggressive:
      FindNearestFarmPart();
      break;
  }
}

void BotAI::FindRandomFarmPart() {
  bool found = false;
  ProgressDetection::GetRandomPointForBot(found, currentTargetPosition);
  // When no point is found the bot has no target, and the steering sends it a zero direction.
  botHasTarget = found;
}

void BotAI::FindNearestFarmPart() {
  bool found = false;
  ProgressDetection::GetNearestPointForBot(transform().position(), found, currentTargetPosition);
  botHasTarget = found;
}

// ---- steering ---------------------------------------------------------------------------

void BotAI::SendDirectionToPlayer(float maxSpeed) {
  auto* leader = _playerBehaviour.get();
  if (!botHasTarget) {
    // The zero has to be written, since the leader would otherwise keep the last direction it
    // received.
    directionForPlayer = Vec3(0);
    if (leader) leader->direction = directionForPlayer;
    return;
  }
  Vec3 aim = currentTargetPosition;
  // On the way to the pool the bot never steps aside: it runs into the pool's fence.
  if (currentAIPhaze != AIPhaze::RunningInMud && AvoidObstacles()) {
    auto& tr = transform();
    if (engine::Transform* hit = raycastResults[0].transform()) {
      // In the bot's own space a negative x lies to the left. An obstacle at x = -1 therefore
      // moves the aim 5 units to the right, and one at 0 or more moves it left. Only the local aim
      // shifts, so the next update starts from the true target again.
      const Vec3 local = tr.inverseTransformPoint(hit->position());
      aim += tr.right() * (local.x < 0 ? kSidestep : -kSidestep);
    }
  }
  const Vec3 to = aim - transform().position();
  // A bot standing on its aim point gets zero instead of a division by a vanishing length.
  const Vec3 n = m::magnitude(to) > 1e-6f ? m::normalized(to) : Vec3(0);
  // The cap applies to each axis, not to the length: with 0.5, the unit vector (0.6, 0, 0.8)
  // becomes (0.5, 0, 0.5), which also turns it slightly. The cap must not be negative, as
  // std::clamp needs ordered bounds.
  directionForPlayer = Vec3(std::clamp(n.x, -maxSpeed, maxSpeed), 0, std::clamp(n.z, -maxSpeed, maxSpeed));
  if (leader) leader->direction = directionForPlayer;
}

bool BotAI::AvoidObstacles() {
  const Vec3 here = transform().position();
  const Vec3 to = currentTargetPosition - here;
  const float length = m::magnitude(to);
  if (length <= 1e-6f) return false;
  // The ray starts half a unit up and is only as long as the way to the target, so obstacles
  // behind the target do not count. The hit goes into raycastResults, which SendDirectionToPlayer
  // reads straight afterwards.
  return engine::Physics::raycastAll(here + Vec3(0, 0.5f, 0), to / length, length, kObstacleMask, raycastResults.data(),
                                     static_cast<int>(raycastResults.size())) > 0;
}

// ---- events -----------------------------------------------------------------------------

void BotAI::SomePigsWasCollected(PigBehaviour* collectedPig) {
  if (!botHasTarget) return;
  // This may clear botHasTarget, but the guard above has already passed, so the same collection
  // can both drop the pig and start the run to the mud.
  if (collectedPig && targetNeutralPig == collectedPig) dropTarget();
  auto* level = _standardLevelLogic.get();
  if (level && level->GameplayPhazeIsPaint()) currentAIPhaze = AIPhaze::RunningInMud;
}

void BotAI::BotTriggeredBigMud() {
  // Touching the pool in another phase must not disturb the current target.
  if (currentAIPhaze != AIPhaze::RunningInMud) return;
  // Medium searches for a farm point only when it has no target, so the pool has to be dropped
  // before painting starts.
  dropTarget();
  currentAIPhaze = AIPhaze::PaitingFarm;
}
