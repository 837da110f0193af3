#include "game/level/main_player_settings.h"

#include "engine/core/registry.h"

HW_COMPONENT(MainPlayerSettings);
