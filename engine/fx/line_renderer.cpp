#include "engine/fx/line_renderer.h"

#include <algorithm>

#include "engine/core/registry.h"

namespace engine {
HW_COMPONENT(LineRenderer);

namespace {
struct LineRegistry {
  std::vector<LineRenderer*> active;
  uint64_t version = 0;
};
LineRegistry& reg() {
  static auto* r = new LineRegistry;
  return *r;
}
}  // namespace

const std::vector<LineRenderer*>& LineRenderer::active() { return reg().active; }
uint64_t LineRenderer::globalVersion() { return reg().version; }

void LineRenderer::OnEnable() {
  activeIndex_ = static_cast<int>(reg().active.size());
  reg().active.push_back(this);
  ++reg().version;
}

void LineRenderer::OnDisable() {
  auto& v = reg().active;
  if (activeIndex_ >= 0 && activeIndex_ < static_cast<int>(v.size()) && v[activeIndex_] == this) {
    v[activeIndex_] = v.back();
    v[activeIndex_]->activeIndex_ = activeIndex_;
    v.pop_back();
  }
  activeIndex_ = -1;
  ++reg().version;
}

void LineRenderer::changed(int firstIndex) {
  ++version_;
  ++reg().version;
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

void LineRenderer::setSettledCount(int n) { settled_ = std::clamp(n, 0, positionCount()); }

}  // namespace engine
