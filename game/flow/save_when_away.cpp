/*
 * Ties a save to the world's Backgrounded phase, with armed_ naming the one object whose hook is
 * in place.
 */
#include "game/flow/save_when_away.h"

#include "engine/core/world.h"
#include "game/flow/player_saves_data.h"

void SaveWhenAway::arm(const std::shared_ptr<const PlayerSavesData>& record) {
  if (armed_) armed_->disarm();
  world_ = &engine::World::current();
  // Held weakly, so the hook does not prolong the record's life.
  hook_ = world_->addHook(engine::Phase::Backgrounded, [weak = std::weak_ptr<const PlayerSavesData>(record)] {
    if (auto r = weak.lock()) SaveSystem::SavePlayer(*r);
    SaveSystem::Flush();  // and every save made before it
  });
  armed_ = this;
}

void SaveWhenAway::disarm() {
  if (world_) world_->removeHook(hook_);
  world_ = nullptr;
  if (armed_ == this) armed_ = nullptr;
}
