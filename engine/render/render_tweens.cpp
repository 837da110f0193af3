#include "engine/render/render_tweens.h"

namespace engine::tween {

// The renderer is the tween's target: destroying it ends the tween quietly.
Tween color(MeshRenderer& r, const Color& end, float duration) {
  MeshRenderer* p = &r;
  return Tweens::to(
      p, [p] { return p->material().color; }, [p](const Color& c) { p->material().color = c; }, end, duration);
}

Tween alpha(MeshRenderer& r, float end, float duration) {
  MeshRenderer* p = &r;
  return Tweens::to(
      p, [p] { return p->material().color.a; }, [p](float a) { p->material().color.a = a; }, end, duration);
}

}  // namespace engine::tween
