#pragma once
// Spawning a pooled effect at a point with its template's own rotation; unset templates are skipped.
#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace levelfx {
void spawn(const engine::Template& t, const engine::Vec3& position);
}  // namespace levelfx
