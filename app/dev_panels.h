#pragma once
// The game's own windows in the developer overlay.
namespace engine {
class DevOverlay;
class World;
}  // namespace engine

namespace hogwash {

void addDevPanels(engine::DevOverlay& overlay, engine::World& world);

}  // namespace hogwash
