/*
 * Puts a piece of furniture on the level's list as it wakes and breaks it up on the hit. The hit
 * switches off the trigger and the particles, destroys some parts, throws the rest and takes the
 * piece off the list.
 */
#include "game/bonus/room_objects.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "game/bonus/room_level_logic.h"

HW_COMPONENT(RoomObjects);

using engine::Vec3;

void RoomObjects::Awake() {
  // The level's own set-up runs first (it sits on the template's root); a piece
  // placed outside a room level has no list to join.
  if (auto* level = RoomLevelLogic::_instance.get()) level->AddRoListRoomObjects(this);
}

void RoomObjects::PlayerTriggeredObects() {
  // The flag goes up before the work starts, so the parts are thrown and the list is left once.
  if (hit_) return;
  hit_ = true;
  if (auto* t = trigger.get()) t->setEnabled(false);
  if (auto* fx = particleSystem.get()) fx->setActive(false);
  auto& world = engine::World::current();
  for (auto& part : destroyOnEnter)
    if (auto* go = part.get()) world.destroy(go);
  auto* level = RoomLevelLogic::_instance.get();
  const auto* leader = RoomLevelLogic::mainPlayer.get();
  const float push = RoomLevelLogic::forwardSpeed * (level ? level->forceMultiplier : 0.f);
  for (auto& h : forceOnEnter) {
    auto* body = h.get();
    if (!body) continue;
    body->isKinematic = false;
    Vec3 away = leader ? body->transform().position() - leader->transform().position() : Vec3(0);
    // A body within 1e-5 of the leader has no usable direction and gets zero velocity.
    away = engine::math::magnitude(away) > 1e-5f ? engine::math::normalized(away) : Vec3(0);
    const Vec3 v = away * push;
    body->setVelocity(v);
    body->setAngularVelocity(v);
    if (level) level->PieceThrown(body);
  }
  if (level) level->RemoveRoomObjects(this);
}
