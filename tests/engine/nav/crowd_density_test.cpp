/*
 * Checks the crowd grid's box counts against a plain scan of the same points. Since the grid may
 * count too many but must not miss a point, each random box gives two bounds: the scan of the box
 * itself from below, and the scan of the box grown by a cell from above. Fixed seeds give a build
 * the same points and boxes on each run.
 */
#include "engine/nav/crowd_density.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::CrowdDensity;
using engine::Vec2;

// Edges are inclusive, so a point exactly on the box's border must be in the grid's count too.
int countIn(const std::vector<Vec2>& points, Vec2 lo, Vec2 hi) {
  return static_cast<int>(std::count_if(points.begin(), points.end(), [&](const Vec2& p) {
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
  }));
}

std::vector<Vec2> scatter(int n, Vec2 lo, Vec2 hi, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> x(lo.x, hi.x), z(lo.y, hi.y);
  std::vector<Vec2> out;
  for (int i = 0; i < n; ++i) out.emplace_back(x(rng), z(rng));
  return out;
}

// Every box, inside the points' spread, across its edge or wholly outside it, counts all the
// points in it and none more than a cell beyond it: a cell at least minCell wide, and wider
// where the spread needs more than the grid's cells of that width.
TEST(CrowdDensity, CountsEveryPointInABoxAndNoneFartherThanACellOutside) {
  struct Case {
    std::string name;
    std::vector<Vec2> points;
    float minCell;
  };
  // Both extents are zero here, so minCell alone keeps the cell width above zero.
  std::vector<Vec2> clump(40, Vec2(3, -2));
  std::vector<Vec2> row = scatter(50, Vec2(-10, 5), Vec2(10, 5), 3);
  const Case cases[] = {
      {"a packed field", scatter(300, Vec2(-11, -11), Vec2(11, 11), 1), 1},
      {"a spread wider than the grid at that cell", scatter(200, Vec2(-400, -50), Vec2(400, 50), 2), 1},
      {"everyone on one spot", clump, 1},
      {"a row with no depth", row, 0.5f},
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> centre(-450, 450), near(-15, 15), half(0, 6);
  for (const Case& c : cases) {
    CrowdDensity density;
    density.build(c.points, c.minCell);
    Vec2 lo = c.points[0], hi = c.points[0];
    for (const Vec2& p : c.points) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const Vec2 extent = hi - lo;
    const float cell = std::max({c.minCell, extent.x / CrowdDensity::kMaxCells, extent.y / CrowdDensity::kMaxCells});
    // A cell is counted whole even if the box only touches it; the extra covers float rounding, so
    // a cell of 1 gives 1.011.
    const Vec2 border(cell * 1.01f + 1e-3f);
    for (int i = 0; i < 400; ++i) {
      // Every fourth centre ranges past the widest spread of 400, so some boxes miss all the
      // points.
      const Vec2 mid = i % 4 == 0 ? Vec2(centre(rng), centre(rng)) : Vec2(near(rng), near(rng));
      const Vec2 h(half(rng), half(rng));
      const int counted = density.countAround(mid.x - h.x, mid.y - h.y, mid.x + h.x, mid.y + h.y);
      EXPECT_GE(counted, countIn(c.points, mid - h, mid + h)) << c.name << " box " << i;
      EXPECT_LE(counted, countIn(c.points, mid - h - border, mid + h + border)) << c.name << " box " << i;
    }
  }
}

TEST(CrowdDensity, NoPointsCountNothingAndABuildForgetsTheLast) {
  CrowdDensity density;
  EXPECT_EQ(density.countAround(-1, -1, 1, 1), 0);
  const std::vector<Vec2> some(5, Vec2(0));
  density.build(some, 1);
  EXPECT_EQ(density.countAround(-1, -1, 1, 1), 5);
  // An empty build must drop the five points counted above.
  density.build({}, 1);
  EXPECT_EQ(density.countAround(-1, -1, 1, 1), 0);
}

}  // namespace
