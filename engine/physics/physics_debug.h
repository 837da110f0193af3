#pragma once
// The world's colliders as wire frames, for a debug view.
#include "engine/core/debug_lines.h"

namespace engine {

class World;

// Appends the outline of every collider of w (none when w has no physics).
void physicsDebugLines(World& w, DebugLines& out);

}  // namespace engine
