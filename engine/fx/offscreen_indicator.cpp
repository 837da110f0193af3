/*
 * Finds where each enabled target's arrow sits on screen and which way it points. arrows() walks
 * the enabled targets, asks arrowFor() about each aimed-at point and collects the results in one
 * shared buffer that the next call overwrites.
 */
#include "engine/fx/offscreen_indicator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/enabled_list.h"
#include "engine/core/registry.h"

namespace engine {
HW_COMPONENT(OffscreenTarget);

namespace {
using Targets = EnabledList<OffscreenTarget>;
std::vector<OffscreenArrow>& buffer() {
  // Allocated once and never freed, so it is still valid during static destruction.
  static auto* v = new std::vector<OffscreenArrow>;
  return *v;
}
}  // namespace

const std::vector<OffscreenTarget*>& OffscreenTarget::active() { return Targets::current(); }
void OffscreenTarget::OnEnable() { Targets::edit().push_back(this); }
void OffscreenTarget::OnDisable() { Targets::remove(this); }

OffscreenArrow OffscreenIndicator::arrowFor(const Camera& camera, const Vec3& world, float margin) {
  OffscreenArrow a;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const Vec2 centre(w * 0.5f, h * 0.5f);
  Vec3 local = glm::inverse(camera.transform().rotation()) * (world - camera.transform().position());
  Vec2 dir;
  if (local.z > 0) {
    Vec3 s = camera.worldToScreenPoint(world);
    if (s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h) {
      a.screen = {s.x, s.y};
      a.onScreen = true;
      Vec2 d = a.screen - centre;
      // At the exact centre there is no direction to measure, so the angle is fixed at 90,
      // straight up.
      a.angle = (d.x == 0 && d.y == 0) ? 90 : std::atan2(d.y, d.x) * math::kRad2Deg;
      return a;
    }
    dir = Vec2(s.x, s.y) - centre;
  } else {
    // Behind the camera the projection flips; the side it lies on is what counts.
    dir = Vec2(local.x, local.y);
    if (glm::length(dir) < 1e-6f) dir = Vec2(0, -1);  // straight behind: bottom edge
  }
  // Push out from the centre along dir onto the inset rectangle.
  float hx = std::max(0.0f, centre.x - margin), hy = std::max(0.0f, centre.y - margin);
  // The factor that takes dir to a side edge; a direction that never meets it gets a huge one. The
  // smaller factor names the edge met first: on 1920 by 1080 with margin 40, dir (1840, 250) gives
  // 0.5 and 2, so the arrow sits at (1880, 665).
  float sx = std::fabs(dir.x) > 1e-6f ? hx / std::fabs(dir.x) : 1e30f;
  float sy = std::fabs(dir.y) > 1e-6f ? hy / std::fabs(dir.y) : 1e30f;
  a.screen = centre + dir * std::min(sx, sy);
  a.angle = std::atan2(dir.y, dir.x) * math::kRad2Deg;
  return a;
}

std::span<const OffscreenArrow> OffscreenIndicator::arrows(const Camera& camera, float margin, bool includeOnScreen) {
  auto& out = buffer();
  out.clear();
  for (OffscreenTarget* t : Targets::current()) {
    if (!t->isActiveAndEnabled()) continue;
    OffscreenArrow a = arrowFor(camera, t->transform().position() + t->offset, margin);
    if (a.onScreen && !includeOnScreen) continue;
    a.target = t;
    out.push_back(a);
  }
  return out;
}

}  // namespace engine
