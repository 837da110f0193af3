#include "engine/core/tween.h"

namespace engine {
void Tweens::update() {}
void Tweens::clear() {}
}  // namespace engine
