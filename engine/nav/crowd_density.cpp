/*
 * Counts points per grid cell, then sums the counts in place; countAround reads the table left by
 * the last build, so moved points need a new one.
 */
#include "engine/nav/crowd_density.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CrowdDensity::build(std::span<const Vec2> points, float minCell) {
  // Zero width marks an empty grid, so countAround returns 0 without reading stale sums.
  width_ = depth_ = 0;
  if (points.empty()) return;
  lo_ = hi_ = points[0];
  for (const Vec2& p : points) lo_ = glm::min(lo_, p), hi_ = glm::max(hi_, p);
  const Vec2 extent = hi_ - lo_;
  // A hair wider than the spread over the cells, so the farthest point falls inside the last.
  cell_ = std::max({minCell, 1e-3f, 1.001f * extent.x / kMaxCells, 1.001f * extent.y / kMaxCells});
  perCell_ = 1 / cell_;
  width_ = std::min(kMaxCells, static_cast<int>(extent.x / cell_) + 1);
  depth_ = std::min(kMaxCells, static_cast<int>(extent.y / cell_) + 1);
  constexpr int kRow = kMaxCells + 1;
  std::fill_n(sums_.begin(), static_cast<size_t>((depth_ + 1) * kRow), 0);
  for (const Vec2& p : points) ++sums_[static_cast<size_t>((cellZ(p.y) + 1) * kRow + cellX(p.x) + 1)];
  for (int z = 1; z <= depth_; ++z)
    for (int x = 1; x <= width_; ++x) {
      const size_t i = static_cast<size_t>(z * kRow + x);
      // The left and upper sums both include the diagonal one, so it is subtracted once.
      sums_[i] += sums_[i - 1] + sums_[i - kRow] - sums_[i - kRow - 1];
    }
}

int CrowdDensity::countAround(float x0, float z0, float x1, float z1) const {
  // Without this test, clamping would pull an outside box onto the border cells and count their
  // points.
  if (width_ == 0 || x1 < lo_.x || z1 < lo_.y || x0 > hi_.x || z0 > hi_.y) return 0;
  // Upper ends are exclusive: touching cells 2 to 4 gives ax 2, bx 5.
  const int ax = cellX(x0), bx = cellX(x1) + 1, az = cellZ(z0), bz = cellZ(z1) + 1;
  return sum(bx, bz) - sum(ax, bz) - sum(bx, az) + sum(ax, az);
}

}  // namespace engine
