#include "engine/ui/ui_tweens.h"

namespace engine::tween {

// The image is the tween's target: destroying it ends the tween quietly.
Tween color(UiImage& image, const Color& end, float duration) {
  UiImage* p = &image;
  return Tweens::to(
      p, [p] { return p->color; }, [p](const Color& c) { p->setColor(c); }, end, duration);
}

Tween alpha(UiImage& image, float end, float duration) {
  UiImage* p = &image;
  return Tweens::to(
      p, [p] { return p->alpha(); }, [p](float a) { p->setAlpha(a); }, end, duration);
}

}  // namespace engine::tween
