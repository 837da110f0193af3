/*
 * Aims a water stream at the hose on each frame and washes pigs that enter the hose's trigger; the
 * two components share no state.
 */
#include "game/bonus/hose_logic.h"

#include "engine/fx/particles.h"
#include "engine/physics/collider.h"
#include "game/level/pig_behaviour.h"

HW_COMPONENT(HoseLogic);
HW_COMPONENT(HoseTrigger);

namespace m = engine::math;

void HoseLogic::Awake() {
  // Detached with its world pose kept, so moving the hose cannot carry the source along.
  if (auto* source = waterFallTransform.get()) source->transform().setParent(nullptr, true);
  transform().setPosition(kStartPosition);
}

void HoseLogic::Update() {
  auto* source = waterFallTransform.get();
  if (!source) return;
  const engine::Vec3 target = transform().position();
  source->transform().lookAt(target);
  const float d = m::distance(source->transform().position(), target);
  // A coefficient of 6 gives 3 at distance 2 and 1 at distance 6; at almost no distance the
  // division is skipped.
  if (auto* ps = waterFallPS.get(); ps && d > 1e-4f) ps->gravityModifier = gravityCoeff / d;
}

void HoseTrigger::OnTriggerEnter(engine::Collider& other) {
  if (other.gameObject().layer != kPigLayer) return;
  if (auto* pig = other.gameObject().getComponent<PigBehaviour>()) pig->PigWasWashedByHose();
}
