/*
 * Holds the state of a leader that steering, contacts and tweens share. Input sets tapDown and
 * direction, the fixed step derives targetSpeed and then forwardSpeed from them, and the contact
 * methods change the crowd, the dirt flags and the wash factor that the next step reads. Objects
 * of the scene are held by handles, which are tested before use because their targets may
 * disappear.
 */
#pragma once
// A leader pig, steered by the player's finger or by a rival bot; it owns a crowd.
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/fx/particles.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
class ParticleSystem;
class SpriteRenderer;
class MeshRenderer;
class Animator;
class NavMeshAgent;
class Collider;
}  // namespace engine
struct GameplaySettings;
struct AISettings;
class UILogic;
class StandardLevelLogic;
class BotAI;
class PigBehaviour;
class MudSettings;
class ZaborBehaviour;

class PlayerBehaviour : public engine::Component {
 public:
  // Designer references
  bool playerIsBot = false;
  engine::Handle<engine::ParticleSystem> accelerationParticles;
  engine::Handle<engine::ParticleSystem> getInMudParticles;
  engine::Handle<engine::ParticleSystem> dustDuringRun;
  engine::Handle<engine::GameObject> playersArrow;  // the marker in front of the player's leader
  engine::Handle<engine::GameObject> droolSprite;
  engine::Handle<engine::MeshRenderer> mainPlayerRenderer;
  engine::Handle<engine::Animator> mainPlayerAnimator;

  template <class V>
  void reflect(V& v) {
    v("playerIsBot", playerIsBot);
    v("accelerationParticles", accelerationParticles);
    v("getInMudParticles", getInMudParticles);
    v("dustDuringRun", dustDuringRun);
    v("playersArrow", playersArrow);
    v("droolSprite", droolSprite);
    v("mainPlayerRenderer", mainPlayerRenderer);
    v("mainPlayerAnimator", mainPlayerAnimator);
  }

  // Run time
  std::shared_ptr<GameplaySettings> gameplaySettings;
  std::shared_ptr<AISettings> _aiSettings;
  engine::Handle<UILogic> uiLogic;
  engine::Handle<StandardLevelLogic> standardLevelLogic;
  engine::Handle<BotAI> botAI;
  engine::Handle<engine::NavMeshAgent> agent;
  // In order of collection; the index picks the pig's slot. Entries can go stale, so test each
  // before use.
  std::vector<engine::Handle<PigBehaviour>> collectedPigs;
  bool tapDown = false;
  engine::Vec3 direction{0};
  // Carried from step to step, as the next speed is computed from it. Fence shakes and dust scale
  // with it too.
  float forwardSpeed = 0;
  float targetSpeed = 0;
  float rotationSpeed = 0;
  float acceleration = 0;
  // Speed factor, 1 when unaffected. A wash drops it to 0.05 and a tween brings it back.
  float playerWasWashedByFarmerSpeed = 1;
  bool playerIsDirty = false;
  // Stays set until the farmer's wash; meanwhile small mud has no effect on the leader.
  bool playerWasInBigMud = false;
  engine::Color standardPigsColor{1, 1, 1, 1};
  // Kept so that a new colour change can kill the running one.
  engine::Tween playersColorChangeTween;
  engine::Handle<engine::SpriteRenderer> droolSpriteRenderer;

  void Awake() override;
  void FixedUpdate() override;

  void MainPlayerMovement();
  void MainPlayerCollectPig(PigBehaviour* pigBehaviour);
  void PlayerTriggeredZabor(ZaborBehaviour* zaborBehaviour, engine::Collider* zaborTrigger);
  void PlayerTriggeredMud(MudSettings* mudSettings);
  void PlayerWasWashedByFarmer();
  void LevelFinished();
  void ResizeAgentRadius(float result);
  void ChangePlayersColor(const engine::Color& c, float delay, float duration, std::function<void()> onComplete);
  engine::Routine _SetPigsColorToStandard(float delay);
  void EndSmallMudEffect();

 private:
  void reassignSlots();
  // Kept for the same reason: a repeat replaces the running tween instead of competing with it.
  engine::Tween washSpeedTween_, radiusTween_;
};
