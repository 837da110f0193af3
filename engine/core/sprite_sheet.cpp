#include "engine/core/sprite_sheet.h"

#include "engine/core/registry.h"

namespace engine {
HW_ASSET(SpriteSheet);
}  // namespace engine
