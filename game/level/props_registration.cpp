/*
 * Registers three level components with the engine, one macro line apiece.
 */
#include "engine/core/registry.h"
#include "game/level/bot_ai.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"

HW_COMPONENT(DestroyablesLogic);
HW_COMPONENT(CowBehaviour);
HW_COMPONENT(BotAI);
