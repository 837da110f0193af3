#pragma once
// Geometry of the effect components, built on the CPU each frame (private to
// engine/render): particle billboards and the live ends of line strips.
#include "engine/render/renderer.h"
#include "engine/render/trail_layer.h"

namespace engine::effects {

// Wet mud: the same gloss on baked trails and on their live ends, so the seam does not show.
inline constexpr float kMudSpecular = 0.45f;
inline constexpr float kMudShininess = 28;

// The soft round dot particles use when they name no texture (made on first use).
int softDotTexture();

// One batch per particle system with live particles; returns the particles added.
int addParticles(const FrameView& view, GeometrySink& sink);

// The strips' live parts: flat strips lie on the ground as lit, glossy ribbons
// with round joins; view-aligned strips face the camera, unlit. Returns the segments added.
int addLiveLines(const FrameView& view, GeometrySink& sink, const TrailLayer& layer);

}  // namespace engine::effects
