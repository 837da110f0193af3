#include "game/ui/room_placeholder.h"

#include "engine/core/world.h"
#include "game/flow/scenes_transition.h"

HW_COMPONENT(RoomPlaceholder);

void RoomPlaceholder::BackToGameplayButton() {
  if (leaving_) return;
  leaving_ = true;
  const auto load = [] { engine::World::current().loadScene(kGameplayScene); };
  // The room always leaves with the fade, whatever kind its transition plays on arrival.
  if (ScenesTransition* transition = ScenesTransition::_instance.get())
    transition->ActivateFadeInAnimation(load);
  else
    load();
}
