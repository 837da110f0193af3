/*
 * Puts each loaded picture of a sheet into the texture store by name.
 */
#include "engine/core/sprite_sheet.h"

#include "engine/core/registry.h"

namespace engine {
HW_ASSET(SpriteSheet);

void addTextures(const SpriteSheet& sheet) {
  for (const auto& e : sheet.sprites)
    if (e.image.image) TextureStore::add(e.name, e.image.image);
}
}  // namespace engine
