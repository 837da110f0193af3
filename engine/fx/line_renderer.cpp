/*
 * Stores line strips and lists the enabled ones per world, with counters that show cheaply whether
 * anything changed. The position setters and markChanged() end in changed(), which bumps the
 * strip's version and the shared one and, if the write touches the settled points, gives those up.
 * A call that alters nothing, such as setting an equal position, returns before that.
 */
#include "engine/fx/line_renderer.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
HW_COMPONENT(LineRenderer);

namespace {
// Each world's enabled lines; a line knows its place, so leaving costs O(1).
struct ActiveLines {
  std::vector<LineRenderer*> items;
};
// Grows with every change of any line in any world: caches compare it, and a
// new world never starts it again from a value they have seen.
uint64_t g_version = 0;
}  // namespace

const std::vector<LineRenderer*>& LineRenderer::active() { return World::currentSystem<ActiveLines>().items; }
uint64_t LineRenderer::globalVersion() { return g_version; }
void LineRenderer::reserveActive(int n) {
  World::current().system<ActiveLines>().items.reserve(static_cast<size_t>(std::max(n, 0)));
}

void LineRenderer::OnEnable() {
  auto& v = World::current().system<ActiveLines>().items;
  activeIndex_ = static_cast<int>(v.size());
  v.push_back(this);
  ++g_version;
}

void LineRenderer::OnDisable() {
  World* w = World::currentOrNull();
  if (ActiveLines* lines = w ? w->findSystem<ActiveLines>() : nullptr) {
    auto& v = lines->items;
    if (activeIndex_ >= 0 && activeIndex_ < static_cast<int>(v.size()) && v[activeIndex_] == this) {
      // The last strip takes the freed slot and learns its new index, so the list's order isn't
      // kept. When this strip is itself the last, the swap does nothing and the pop removes it.
      v[activeIndex_] = v.back();
      v[activeIndex_]->activeIndex_ = activeIndex_;
      v.pop_back();
    }
  }
  activeIndex_ = -1;
  ++g_version;
}

void LineRenderer::changed(int firstIndex) {
  ++version_;
  ++g_version;
  // With 8 settled points, 0 to 7, a write at 5 resets them and a write at 8 leaves them alone.
  if (firstIndex < settled_) {
    settled_ = 0;
    ++invalidations_;
  }
}

void LineRenderer::markChanged() { changed(0); }

void LineRenderer::setPositionCount(int n) {
  n = std::max(0, n);
  int old = positionCount();
  if (n == old) return;
  Vec3 fill = positions_.empty() ? Vec3(0) : positions_.back();
  positions_.resize(static_cast<size_t>(n), fill);
  // The first index affected: growing from 3 to 5 or shrinking from 5 to 3 both give 3, so up to 3
  // settled points survive.
  changed(n < old ? n : old);
}

void LineRenderer::setPosition(int i, const Vec3& p) {
  if (i < 0 || i >= positionCount()) return;
  if (positions_[i] == p) return;
  positions_[i] = p;
  changed(i);
}

Vec3 LineRenderer::getPosition(int i) const { return i >= 0 && i < positionCount() ? positions_[i] : Vec3(0); }

void LineRenderer::setPositions(const std::vector<Vec3>& ps) {
  positions_ = ps;
  changed(0);
}

Vec3 LineRenderer::worldPosition(int i) const {
  Vec3 p = getPosition(i);
  return useWorldSpace ? p : transform().transformPoint(p);
}

Vec4 LineRenderer::clipShape() const {
  if (clip == LineClip::None) return Vec4(0);
  const Vec3 c = transform().position();
  return Vec4(c.x, c.z, std::max(0.0f, clipExtent), clip == LineClip::Disc ? 1.0f : 2.0f);
}

void LineRenderer::setSettledCount(int n) { settled_ = std::clamp(n, 0, positionCount()); }

}  // namespace engine
