/*
 * Plays a hint that lives as one routine: started in Awake, it sends the arrow from the leader
 * toward the level's target three times and then destroys its own object. OnDestroy stops the
 * routine if the object goes earlier.
 */
#include "game/level/show_mud_direction_arrow.h"

#include "engine/core/registry.h"
#include "engine/core/tween.h"
#include "engine/core/world.h"
#include "game/level/standard_level_logic.h"

HW_COMPONENT(ShowMudDirectionArrow);

void ShowMudDirectionArrow::Awake() { logicRoutine = startRoutine(_Logic()); }

void ShowMudDirectionArrow::OnDestroy() { stopRoutine(logicRoutine); }

engine::Routine ShowMudDirectionArrow::_Logic() {
  auto& tr = transform();
  const engine::Vec3 scale = tr.localScale();
  const auto leaderPosition = [&] {
    return StandardLevelLogic::mainPlayer ? StandardLevelLogic::mainPlayer->transform().position() : tr.position();
  };
  tr.setPosition(leaderPosition());
  auto* level = StandardLevelLogic::_instance.get();
  engine::Transform* target = level ? level->GetTargetTransform() : nullptr;
  if (!target) {
    // Nothing to point at: the arrow simply goes.
    engine::World::current().destroy(&gameObject());
    co_return;
  }
  // The target may be destroyed between flights; the handle tells, and goal then keeps its last
  // position.
  const engine::Handle<engine::GameObject> targetObject(&target->gameObject());
  engine::Vec3 goal = target->position();
  for (int flights = 0; flights < 3;) {
    if (targetObject) goal = targetObject->transform().position();
    goal.y = tr.position().y;
    tr.lookAt(goal);
    auto move = engine::tween::move(tr, goal, 1.f).ease(engine::Ease::InCubic);
    auto grow = engine::tween::scale(tr, engine::Vec3(1), 0.5f).ease(engine::Ease::InCubic);
    // Cuts the 1 s move short: with the cubic ease the arrow has covered 0.8 cubed, about 0.51 of
    // the way, when it is put back.
    co_await engine::waitSeconds(0.8f);
    move.kill();
    grow.kill();
    tr.setPosition(leaderPosition());
    tr.setLocalScale(scale);
    ++flights;
  }
  engine::World::current().destroy(&gameObject());
}
