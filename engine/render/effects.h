#pragma once
// Geometry of the effect components, built on the CPU each frame (private to
// engine/render): particle billboards and the live ends of line strips.
#include "engine/render/ground_decals.h"
#include "engine/render/renderer.h"

namespace engine::effects {

// The soft round dot particles use when they name no texture (made on first use).
int softDotTexture();

// One batch per particle system with live particles; returns the particles added.
int addParticles(const FrameView& view, GeometrySink& sink);

// The strips' live parts: flat strips lie on the ground as lit ribbons with round
// joins, in the decal layer's look; view-aligned strips face the camera, unlit.
// Returns the segments added.
int addLiveLines(const FrameView& view, GeometrySink& sink, const GroundDecalLayer& layer);

}  // namespace engine::effects
