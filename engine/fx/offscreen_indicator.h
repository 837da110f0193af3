#pragma once
// Off-screen indicators: objects marked with an enabled OffscreenTarget get an
// arrow at the screen edge pointing toward them while they are out of view.
// This module finds the arrows; the interface draws them.
#include <span>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

class OffscreenTarget : public Component {
 public:
  SpriteRef icon;
  Color color{1, 1, 1, 1};
  Vec3 offset{0};    // world offset from the object's position to the point aimed at
  int priority = 0;  // where arrows are few, higher ones are shown first

  template <class V>
  void reflect(V& v) {
    v("icon", icon);
    v("color", color);
    v("offset", offset);
    v("priority", priority);
  }

  static const std::vector<OffscreenTarget*>& active();
  void OnEnable() override;
  void OnDisable() override;
};

struct OffscreenArrow {
  OffscreenTarget* target = nullptr;
  Vec2 screen{0};   // pixels, origin bottom-left; on the inset edge when off screen
  float angle = 0;  // degrees, counter-clockwise from screen right toward the target
  bool onScreen = false;
};

class OffscreenIndicator {
 public:
  // Arrows for the enabled targets out of the camera's view (and, when asked, the
  // visible ones at their own screen point). The span lives until the next call.
  static std::span<const OffscreenArrow> arrows(const Camera& camera, float edgeMarginPx, bool includeOnScreen = false);
  // The arrow for one world point.
  static OffscreenArrow arrowFor(const Camera& camera, const Vec3& world, float edgeMarginPx);
};

}  // namespace engine
