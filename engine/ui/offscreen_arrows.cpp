/*
 * Chooses which off-screen targets get an arrow and turns them into quads. appendQuads calls
 * chosen, which refills the shared chosen_ list from the indicator, ranks it and cuts it to
 * maxArrows. Lengths in reference pixels are multiplied by the canvas scale k on the way.
 */
#include "engine/ui/offscreen_arrows.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"

namespace engine {
HW_COMPONENT(UiOffscreenArrows);

std::span<const OffscreenArrow> UiOffscreenArrows::chosen(float k) {
  chosen_.clear();
  const Camera* cam = Camera::main();
  if (!cam || OffscreenTarget::active().empty()) return chosen_;
  for (const OffscreenArrow& a : OffscreenIndicator::arrows(*cam, margin * k)) chosen_.push_back(a);
  const GameObject* near = nearTo.get();
  const Vec3 from = near ? near->transform().position() : cam->transform().position();
  auto distance = [&](const OffscreenArrow& a) {
    return math::distanceSquared(a.target->transform().position(), from);
  };
  auto before = [&](const OffscreenArrow& a, const OffscreenArrow& b) {
    if (a.target->priority != b.target->priority) return a.target->priority > b.target->priority;
    return distance(a) < distance(b);
  };
  const size_t keep = maxArrows > 0 ? std::min(chosen_.size(), static_cast<size_t>(maxArrows)) : chosen_.size();
  // Only the kept part needs ordering: with 10 arrows and maxArrows 3, the best three are sorted
  // to the front and the resize drops the rest.
  std::partial_sort(chosen_.begin(), chosen_.begin() + static_cast<std::ptrdiff_t>(keep), chosen_.end(), before);
  chosen_.resize(keep);
  return chosen_;
}

void UiOffscreenArrows::appendQuads(std::vector<Quad2D>& out, float k, float alpha) {
  for (const OffscreenArrow& a : chosen(k)) {
    Color tint = a.target->color;
    tint.a *= alpha;
    // The indicator's angle runs from screen right; the arrow sprite points up.
    out.push_back(UiArrow::quad(a.screen, a.angle - 90, size * k, tint, sprite));
    Sprite icon;
    // The arrow is already in the list, so a missing icon leaves it drawn alone.
    if (a.target->icon.empty() || !findSprite(a.target->icon.name, icon)) continue;
    const float r = a.angle * math::kDeg2Rad;
    // At size 120 and scale 1 the icon's centre sits 102 pixels back from the arrow's, opposite to
    // where it points.
    const Vec2 inward = -Vec2(std::cos(r), std::sin(r)) * (size * 0.85f * k);
    out.push_back(UiArrow::quad(a.screen + inward, 0, iconSize * k, {1, 1, 1, tint.a}, a.target->icon.name));
  }
}

}  // namespace engine
