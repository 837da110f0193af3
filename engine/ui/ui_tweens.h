#pragma once
// Tweens of interface images: colour and alpha.
#include "engine/core/tween.h"
#include "engine/ui/ui.h"

namespace engine::tween {

Tween color(UiImage& image, const Color& end, float duration);
Tween alpha(UiImage& image, float end, float duration);

}  // namespace engine::tween
