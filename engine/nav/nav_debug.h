#pragma once
// The walkable surfaces' polygon edges and the agents' targets, for a debug view.
#include "engine/core/debug_lines.h"

namespace engine {

class World;

// Appends every navigation polygon's edges of w's surfaces, and a line from each
// agent on a crowd to its target (none when w has no navigation).
void navigationDebugLines(World& w, DebugLines& out);

}  // namespace engine
