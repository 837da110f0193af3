#pragma once
// Tweens of a renderer's own material: colour and alpha (the renderer gets its
// own copy of the material on the first tween, so other renderers keep theirs).
#include "engine/core/tween.h"
#include "engine/render/mesh_renderer.h"

namespace engine::tween {

Tween color(MeshRenderer& renderer, const Color& end, float duration);
Tween alpha(MeshRenderer& renderer, float end, float duration);

}  // namespace engine::tween
