#pragma once
// A pig of the field: roams while neutral, follows its leader once collected,
// gets dirty in mud and lays its own trail while it moves.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/tween.h"
#include "engine/render/material.h"

namespace engine {
class MeshRenderer;
class Animator;
class NavMeshAgent;
class OffscreenTarget;
class Material;
}  // namespace engine
struct GameplaySettings;
class PlayerBehaviour;
class MudSettings;

class PigBehaviour : public engine::Component {
 public:
  // Designer data (wash-the-pigs level only): 0 clean, 1 half-clean, 2 muddy.
  std::vector<std::shared_ptr<engine::Material>> pigsMaterials;

  template <class V>
  void reflect(V& v) {
    v("pigsMaterials", pigsMaterials);
  }

  std::shared_ptr<GameplaySettings> gameplaySettings;
  float pigsSpeed = 0;
  engine::Handle<engine::NavMeshAgent> agent;
  engine::Handle<engine::MeshRenderer> pigsRenderer;
  engine::Handle<engine::Animator> animator;
  engine::Handle<engine::OffscreenTarget> uiArrowTarget;
  float lastPointChangeTime = 0;
  float changePointAfter = 0;
  bool pigIsCollected = false;
  bool pigIsDirty = false;
  engine::Vec3 pigsPositionInCrowd{0};
  engine::Handle<PlayerBehaviour> leaderPlayerBehaviour;
  bool immunity = false;
  int pigsID = 0;
  static inline int pigsCounter = 0;
  engine::Vec3 standardPigsScale{1};
  engine::Tween punchScaleTween, playersColorChangeTween;
  int currentPigsDirtState = 0;
  static inline std::vector<engine::Handle<engine::GameObject>> bonusLevelPigsArea;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void ChangePigsTargetPosition();
  engine::Vec3 RandomPointInBonusLevel() const;
  void PigHasBeenCollected(PlayerBehaviour* _playerBehaviour);
  engine::Routine _TurnOffPigsImmunity();
  void GetInMud(MudSettings* mudSettings);
  engine::Routine _SetPigsColorToStandard(float delay);
  void EndSmallMudEffect();
  void ChangePigsDirtyFromMainPlayer(const engine::Color& c);
  void PigWasWashed();
  void PigWasWashedByHose();
  void ChangePigsColor(const engine::Color& c, float delay, float duration, std::function<void()> onComplete);
  void DisablePainter() { pigIsDirty = false; }

  static void methods(engine::MethodTable<PigBehaviour>& m) { m("DisablePainter", &PigBehaviour::DisablePainter); }

 private:
  bool leaderIsBot() const;
  // Shows wash stage `stage` of pigsMaterials on the body and every part in its colour.
  void ShowWashMaterial(size_t stage);
  std::vector<engine::Handle<engine::MeshRenderer>> skinParts_;  // the body first
};
