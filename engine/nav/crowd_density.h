#pragma once
// How many agents stand around a spot: their positions binned into a grid of square cells
// with a table of running sums, so the count in a box costs four reads. A box counts every
// position in the cells it touches: never fewer than lie in it, and none farther than a cell
// outside it.
#include <algorithm>
#include <array>
#include <span>

#include "engine/core/math.h"

namespace engine {

class CrowdDensity {
 public:
  static constexpr int kMaxCells = 64;  // per side; wider spreads get wider cells

  // Bins the points (x and z of each) into cells at least minCell wide that cover them all.
  void build(std::span<const Vec2> points, float minCell);
  // Points in the cells the box from (x0, z0) to (x1, z1) touches.
  int countAround(float x0, float z0, float x1, float z1) const;

 private:
  // Clamped in floats first, so the cast truncates a non-negative value: the cell's floor.
  int cellX(float x) const {
    return static_cast<int>(std::clamp((x - lo_.x) * perCell_, 0.0f, static_cast<float>(width_ - 1)));
  }
  int cellZ(float z) const {
    return static_cast<int>(std::clamp((z - lo_.y) * perCell_, 0.0f, static_cast<float>(depth_ - 1)));
  }
  int sum(int x, int z) const { return sums_[static_cast<size_t>(z * (kMaxCells + 1) + x)]; }

  Vec2 lo_{0}, hi_{0};  // the points' bounds
  float cell_ = 1, perCell_ = 1;
  int width_ = 0, depth_ = 0;
  // sums_[z][x]: points in cells [0, x) x [0, z), with row and column 0 left at zero.
  std::array<int, (kMaxCells + 1) * (kMaxCells + 1)> sums_{};
};

}  // namespace engine
