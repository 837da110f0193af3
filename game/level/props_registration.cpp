#include "engine/core/registry.h"
#include "game/level/bot_ai.h"
#include "game/level/cow_behaviour.h"
#include "game/level/destroyables_logic.h"
#include "game/level/farmer_behaviour.h"

HW_COMPONENT(DestroyablesLogic);
HW_COMPONENT(CowBehaviour);
HW_COMPONENT(BotAI);
HW_COMPONENT(FarmerBehaviour);
