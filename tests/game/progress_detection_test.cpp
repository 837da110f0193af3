/*
 * Checks the grid of points laid over a field, the stamps that paint it for the player or a bot,
 * the painted shares and the free points offered to bots. The grid and its counts are static
 * members of ProgressDetection, so a test usually builds a new grid with init, stamps with
 * CompletePoint and reads the statics back. Painting runs on the calling thread or as a parallel
 * job with its own owner array. The last test plays one random list of operations through
 * ProgressDetection and a plain reference walk and compares their state after each.
 */
#include "game/level/progress_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/reference/progress_list_walk.cpp"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "game/flow/gameplay_manager.h"
#include "tests/support/log_capture.h"

using engine::Vec2;
using engine::Vec3;
using PD = ProgressDetection;
using Shape = StandardLevelLogic::ShapeType;
using Walk = reference::ProgressListWalk;

namespace {

// Builds a grid from plain values, without a level object. The last flag picks the path that later
// CompletePoint calls take.
void init(Shape shape, float radius, float dirtWidth, bool bots, bool jobs) {
  PD::Initialize(PD::LevelSetup{shape, radius, dirtWidth, bots, jobs});
}

// Grid points are flat: their y is the z axis of the world, and height is 0.
Vec3 at(Vec2 q) { return Vec3(q.x, 0, q.y); }

// Picks the array by the path chosen in the latest Initialize, so it has to be called again after
// each init; a reference kept from before may show the other path's array.
const std::vector<int32_t>& owners() {
  return PD::JobSystemOn() ? PD::_pointsOwnerDataArray : PD::progressionPointsOwner;
}

class ProgressDetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = std::make_unique<engine::World>();
    // A second before time 0, so a recount is already due at the first stamp.
    PD::lastTimeCompletePercentCalculation = -1;
    // Only a standard level's teardown releases the job arrays, so they outlive other
    // levels and tests: each test starts without them.
    PD::_job = {};
    std::vector<Vec2>().swap(PD::_pointsDataArray);
    std::vector<int32_t>().swap(PD::_pointsOwnerDataArray);
  }
  std::unique_ptr<engine::World> world_;
};

// ---- The grid ----

TEST_F(ProgressDetectionTest, GridCountsForRoundAndSquareFields) {
  struct Case {
    Shape shape;
    float radius;
    int points;
  };
  // The square counts are 31 x 31 and 16 x 16 points. The round ones are smaller because points
  // outside the circle are left out.
  for (const Case& c : {Case{Shape::Round, 10, 736}, Case{Shape::Round, 5, 185}, Case{Shape::Square, 10, 961},
                        Case{Shape::Square, 5, 256}}) {
    SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(c.shape) << " radius " << c.radius);
    init(c.shape, c.radius, 1.4f, false, false);
    EXPECT_EQ(PD::maxPointsCount, c.points);
    EXPECT_EQ(PD::progressionPoints.size(), static_cast<size_t>(c.points));
    // Despite its name this is the share still unpainted: it starts at 1 and falls as points are
    // painted.
    EXPECT_EQ(PD::completePercent, 1.0f);
    const auto& pts = PD::progressionPoints;
    if (c.shape == Shape::Square) {
      EXPECT_EQ(pts.front(), Vec2(-c.radius, c.radius));  // rows from the top edge, each from the left edge
    } else {
      // Only points strictly inside the circle: the left edge column holds none.
      EXPECT_GT(std::min_element(pts.begin(), pts.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; })->x, -c.radius);
    }
  }
}

TEST_F(ProgressDetectionTest, SquareGridStopsAtItsLimitWithTheErrorLine) {
  LogCapture log;
  // Radius 10 gives 31 points a side, so radius 40 would need about 121 a side, some 14600 in all,
  // and runs into the limit. Radius 30 needs about 91 a side, some 8300, and fits.
  init(Shape::Square, 40, 1.4f, false, false);
  EXPECT_EQ(PD::maxPointsCount, 10002);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "ERROR"), 1);
  log.lines.clear();
  init(Shape::Square, 30, 1.4f, false, false);
  EXPECT_TRUE(log.lines.empty());
}

// Reads the level through StandardLevelLogic and the component's switch.
TEST_F(ProgressDetectionTest, InitializeReadsTheLevel) {
  auto go = std::make_unique<engine::GameObject>("Level");  // not in the world: no set-up runs
  auto* level = go->addComponent<StandardLevelLogic>();
  auto* pd = go->addComponent<ProgressDetection>();
  level->shapeType = Shape::Square;
  level->dirtWidth = 2.0f;
  StandardLevelLogic::_instance = level;
  StandardLevelLogic::levelRadius = 5;
  StandardLevelLogic::levelHasBots = true;
  PD::_instance = pd;
  // false has to come first: arrays filled by the job path stay until teardown, and the expected
  // size of 0 below would then fail.
  for (bool jobs : {false, true}) {
    pd->enableJobSystem = jobs;
    PD::Initialize();
    EXPECT_EQ(PD::maxPointsCount, 256);
    EXPECT_EQ(PD::dirtWidthHalf, 1.0f);
    // The stamp radius is dirtWidth / 2.2, here about 0.909, and its square about 0.826. It is not
    // the half width of 1 checked above.
    EXPECT_EQ(PD::squareDirtWidth, (2.0f / 2.2f) * (2.0f / 2.2f));
    EXPECT_TRUE(PD::levelHasBots);
    EXPECT_EQ(PD::JobSystemOn(), jobs);
    EXPECT_EQ(PD::PointsForBotIndexes().size(), 256u);
    EXPECT_EQ(PD::_pointsDataArray.size(), jobs ? 256u : 0u);
  }
  // These statics outlive the test while go is destroyed at its end, so the next test must not
  // find them set.
  StandardLevelLogic::_instance.reset();
  StandardLevelLogic::levelHasBots = false;
  PD::_instance.reset();
}

// The job's arrays live until the component goes with a standard level's scene.
TEST_F(ProgressDetectionTest, TeardownReleasesTheJobArraysOfAStandardLevel) {
  struct Case {
    GameplayManager::LevelType level;
    bool jobs;
    bool kept;
  };
  const auto before = GameplayManager::currentLevelType;
  for (const Case& c : {Case{GameplayManager::LevelType::Standard, true, false},
                        Case{GameplayManager::LevelType::BonusWashPigs, true, true}}) {
    auto go = std::make_unique<engine::GameObject>("Game Manager");
    auto* pd = go->addComponent<ProgressDetection>();
    pd->enableJobSystem = c.jobs;
    init(Shape::Round, 5, 1.4f, false, c.jobs);
    GameplayManager::currentLevelType = c.level;
    pd->OnDestroy();
    EXPECT_EQ(PD::_pointsDataArray.size(), c.kept ? 185u : 0u);
    EXPECT_EQ(PD::_pointsOwnerDataArray.size(), c.kept ? 185u : 0u);
  }
  GameplayManager::currentLevelType = before;
}

// ---- Stamping ----

// dirtWidth 2.2 gives a stamp radius of exactly 1: the grid point at distance 1 stays unpainted.
TEST_F(ProgressDetectionTest, PointExactlyAtTheStampRadiusStaysUnpainted) {
  for (bool jobs : {false, true}) {
    SCOPED_TRACE(jobs ? "parallel" : "calling thread");
    init(Shape::Square, 5, 2.2f, true, jobs);
    ASSERT_EQ(PD::squareDirtWidth, 1.0f);
    // Point 0 is the top left corner (-5, 5), so the stamp lands at (-5, 4), one unit straight
    // below it. These values are exact in float, and the assertion below makes sure of it.
    const Vec2 q = PD::progressionPoints[0];
    const Vec2 onEdge(q.x, q.y - 1.0f);
    ASSERT_EQ(q.y - onEdge.y, 1.0f);
    PD::CompletePoint(at(onEdge), false);
    EXPECT_EQ(owners()[0], PD::kOwnerNone);
    PD::CompletePoint(at(Vec2(q.x, q.y - 0.999f)), false);
    EXPECT_EQ(owners()[0], PD::kOwnerPlayer);
  }
}

// Stamps far off every side, in the band of every row and column, paint nothing on either path.
TEST_F(ProgressDetectionTest, StampsFarOffTheFieldPaintNothing) {
  for (bool jobs : {false, true}) {
    for (bool bots : {false, true}) {
      SCOPED_TRACE(testing::Message() << (jobs ? "parallel" : "calling thread") << (bots ? " bots" : " no bots"));
      init(Shape::Square, 5, 1.4f, bots, jobs);
      // No frames pass in this test, so without this a recount in an earlier round would hold back
      // the ones here.
      PD::lastTimeCompletePercentCalculation = -1;
      const std::vector<Vec2> grid = PD::progressionPoints;
      // The stamp radius is 1.4 / 2.2, about 0.64, so 2 units off is already out of reach. At 3e7
      // neighbouring floats are 2 apart, wider than the spacing of the grid itself.
      for (float d : {2.0f, 1000.0f, 3.0e7f}) {
        for (Vec2 q : grid) {
          for (Vec2 p : {Vec2(-5 - d, q.y), Vec2(5 + d, q.y), Vec2(q.x, -5 - d), Vec2(q.x, 5 + d)}) {
            PD::CompletePoint(at(p), bots);
          }
        }
      }
      EXPECT_EQ(std::count(owners().begin(), owners().end(), PD::kOwnerNone), static_cast<long>(grid.size()));
      EXPECT_EQ(bots ? PD::playerAreaPercent + PD::botAreaPercent : 1 - PD::completePercent, 0.0f);
    }
  }
}

TEST_F(ProgressDetectionTest, BotAndPlayerTradeSharesAndCandidates) {
  init(Shape::Round, 5, 1.4f, true, false);
  const int n = PD::maxPointsCount;
  const Vec3 p(0.3f, 0, -0.2f);
  PD::CompletePoint(p, false);
  const int painted = PD::pointsWithPlayerOwner;
  ASSERT_GT(painted, 1);
  EXPECT_EQ(PD::playerAreaPercent, static_cast<float>(painted) / static_cast<float>(n));
  EXPECT_EQ(PD::botAreaPercent, 0.0f);
  std::vector<int32_t> stamped;
  for (int i = 0; i < n; ++i)
    if (PD::progressionPointsOwner[static_cast<size_t>(i)] == PD::kOwnerPlayer) stamped.push_back(i);

  // The bot's stamp at the same place covers the same points, so the whole share changes hands and
  // those points leave the bots' list.
  PD::CompletePoint(p, true);
  EXPECT_EQ(PD::playerAreaPercent, 0.0f);
  EXPECT_EQ(PD::botAreaPercent, static_cast<float>(painted) / static_cast<float>(n));
  std::vector<int32_t> free = PD::PointsForBotIndexes();
  EXPECT_EQ(free.size(), static_cast<size_t>(n - painted));
  for (int32_t i : stamped) EXPECT_EQ(std::count(free.begin(), free.end(), i), 0);

  PD::CompletePoint(p, false);
  EXPECT_EQ(PD::playerAreaPercent, static_cast<float>(painted) / static_cast<float>(n));
  EXPECT_EQ(PD::botAreaPercent, 0.0f);
  // Won back, the indices join the end of the bots' list in grid order.
  free = PD::PointsForBotIndexes();
  ASSERT_EQ(free.size(), static_cast<size_t>(n));
  EXPECT_EQ(std::vector<int32_t>(free.end() - painted, free.end()), stamped);
}

TEST_F(ProgressDetectionTest, StampingTwiceWithoutBotsChangesNothing) {
  init(Shape::Square, 5, 1.4f, false, false);
  PD::CompletePoint(Vec3(1.1f, 0, 2.0f), false);
  const float once = PD::completePercent;
  const std::vector<Vec2> left = PD::UnpaintedPoints();
  ASSERT_LT(once, 1.0f);
  PD::CompletePoint(Vec3(1.1f, 0, 2.0f), true);
  EXPECT_EQ(PD::completePercent, once);
  EXPECT_EQ(PD::UnpaintedPoints(), left);
}

TEST_F(ProgressDetectionTest, ParallelSharesRecountAtMostEveryTenthOfASecond) {
  for (bool bots : {false, true}) {
    SCOPED_TRACE(bots ? "bots" : "no bots");
    init(Shape::Round, 5, 1.4f, bots, true);
    PD::lastTimeCompletePercentCalculation = engine::Time::time() - 1;
    const float n = static_cast<float>(PD::maxPointsCount);
    auto painted = [] { return std::count(owners().begin(), owners().end(), PD::kOwnerPlayer); };
    // The player's share as counted: with bots the player's, without the painted points.
    auto share = [bots] { return bots ? PD::playerAreaPercent : PD::completePercent; };
    auto expected = [bots, n](int64_t painted) { return static_cast<float>(bots ? painted : n - painted) / n; };

    PD::CompletePoint(Vec3(-2, 0, 0), false);
    const auto first = painted();
    ASSERT_GT(first, 0);
    EXPECT_EQ(share(), expected(first));

    // 0.05 s after the recount is too soon for another; 0.05 + 0.06 = 0.11 s, further down, is
    // enough.
    world_->frame(0.05f);
    PD::CompletePoint(Vec3(2, 0, 0), false);
    const auto second = painted();
    EXPECT_GT(second, first);             // owners follow every stamp
    EXPECT_EQ(share(), expected(first));  // the shares wait

    world_->frame(0.06f);
    // The same place again: it paints nothing new, but a stamp is what sets off the recount that
    // was due.
    PD::CompletePoint(Vec3(2, 0, 0), false);
    EXPECT_EQ(share(), expected(second));
  }
}

// ---- Bot queries ----

// Two free points at exactly the same distance from `from`, a before b in grid order.
struct Tie {
  Vec3 from;
  int a, b;
};

// Finds ties by testing the midpoint between two points. Rounding can make one side longer, so a
// pair counts only if both squared distances are exactly equal. An index window of 64 is wider
// than a row of the fields used here, so the neighbour in the next row is found as well.
std::vector<Tie> findTies(const std::vector<Vec2>& pts) {
  std::vector<Tie> ties;
  for (size_t i = 0; i < pts.size(); ++i) {
    for (size_t j = i + 1; j < pts.size() && j < i + 64; ++j) {
      const Vec2 a = pts[i], b = pts[j];
      // Skips diagonal pairs, whose midpoint can be just as near to other points.
      if (a.y != b.y && a.x != b.x) continue;
      const Vec2 mid((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
      const float da = (a.x - mid.x) * (a.x - mid.x) + (a.y - mid.y) * (a.y - mid.y);
      const float db = (b.x - mid.x) * (b.x - mid.x) + (b.y - mid.y) * (b.y - mid.y);
      // Grid neighbours are about 0.66 apart, so half of that squared is about 0.11 and passes the
      // 0.2 limit; points two steps apart give about 0.44 and do not. That leaves no third point
      // nearer to the midpoint.
      if (da == db && da < 0.2f) ties.push_back({Vec3(mid.x, 0, mid.y), static_cast<int>(i), static_cast<int>(j)});
    }
  }
  return ties;
}

// On equal distances the earlier entry of the bots' list wins, and a point won back from a bot
// sits at the end of that list.
TEST_F(ProgressDetectionTest, NearestPointTieGoesToTheEarlierCandidate) {
  init(Shape::Square, 5, 0.2f, true, false);  // a stamp small enough to take one point
  const auto ties = findTies(PD::progressionPoints);
  ASSERT_FALSE(ties.empty());
  const Tie t = ties.front();
  const Vec2 a = PD::progressionPoints[static_cast<size_t>(t.a)], b = PD::progressionPoints[static_cast<size_t>(t.b)];
  bool found = false;
  Vec3 point;
  PD::GetNearestPointForBot(t.from, found, point);
  EXPECT_TRUE(found);
  EXPECT_EQ(point, at(a));

  // The bot takes a off the list and the player's stamp puts it back at the end, now behind b, so
  // the same query gives the other answer.
  PD::CompletePoint(at(a), true);
  ASSERT_EQ(PD::progressionPointsOwner[static_cast<size_t>(t.a)], PD::kOwnerBot);
  PD::CompletePoint(at(a), false);
  PD::GetNearestPointForBot(t.from, found, point);
  EXPECT_EQ(point, at(b));
}

TEST_F(ProgressDetectionTest, BotQueriesWithNothingNearOrNothingFree) {
  init(Shape::Round, 5, 1.4f, true, false);
  bool found = false;
  Vec3 point;
  PD::GetNearestPointForBot(Vec3(0, 0, 150), found, point);  // only points farther than 100
  EXPECT_TRUE(found);
  // With no candidate in range the answer falls back to the first grid point, and found is still
  // true.
  EXPECT_EQ(point, at(PD::progressionPoints[0]));
  PD::GetNearestPointForBot(Vec3(1, 0, 1), found, point);
  const Vec3 last = point;

  // Overwrites the stamp size that init worked out; 10000 is 100 squared, and the next init sets
  // both values anew.
  PD::dirtWidthHalf = 100;  // one bot stamp over the whole field
  PD::squareDirtWidth = 10000;
  PD::CompletePoint(Vec3(0), true);
  ASSERT_EQ(PD::botAreaPercent, 1.0f);
  PD::GetNearestPointForBot(Vec3(1, 0, 1), found, point);
  EXPECT_FALSE(found);
  // With nothing free, found becomes false and point keeps what it held, so a caller must look at
  // found first.
  EXPECT_EQ(point, last);
  PD::GetRandomPointForBot(found, point);
  EXPECT_FALSE(found);
  EXPECT_EQ(point, last);
}

// Long levels keep winning points back: the queue must keep its order through many appends
// (past its first capacity) and answer k-th lookups like a plain list.
TEST(BotPointQueueTest, KeepsListOrderThroughManyRemovalsAndAppends) {
  BotPointQueue queue;
  queue.reset(5);
  std::vector<int32_t> model = {0, 1, 2, 3, 4};
  std::mt19937 rng(3);
  for (int step = 0; step < 200; ++step) {
    // Each step toggles one of five indices. About half of the 200 steps are appends, some 100
    // against a first size of 5. std::mt19937 gives the same numbers on each platform, so a
    // failing step can be repeated.
    const int index = static_cast<int>(rng() % 5);
    if (queue.contains(index)) {
      queue.remove(index);
      model.erase(std::find(model.begin(), model.end(), index));
    } else {
      queue.append(index);
      model.push_back(index);
    }
    ASSERT_EQ(queue.list(), model) << "step " << step;
    for (int k = 0; k < queue.size(); ++k) ASSERT_EQ(queue.at(k), model[static_cast<size_t>(k)]) << "step " << step;
  }
}

// ---- The list walk and both paths agree ----

struct Op {
  enum Kind { Stamp, Random, Nearest } kind;
  Vec3 pos;
  bool bot;
};

// A stamp well off the field on one side, in the row or column band of a grid point (so the
// cell search sees a band it shares with the grid), or off a corner.
Vec3 farOutside(std::mt19937& rng, const std::vector<Vec2>& grid) {
  // The smallest distance has to exceed the largest stamp radius in the test below, 2.3 / 2.2 or
  // about 1.05, or a stamp could reach the edge.
  static const float kFar[] = {2.0f, 9.5f, 1000.0f, 3.0e7f};
  const Vec2 q = grid[rng() % grid.size()];
  const float d = kFar[rng() % std::size(kFar)];
  float minX = q.x, maxX = q.x, minZ = q.y, maxZ = q.y;
  for (Vec2 g : grid) {
    minX = std::min(minX, g.x), maxX = std::max(maxX, g.x);
    minZ = std::min(minZ, g.y), maxZ = std::max(maxZ, g.y);
  }
  switch (rng() % 5) {
    case 0:
      return Vec3(minX - d, 0, q.y);  // left
    case 1:
      return Vec3(maxX + d, 0, q.y);  // right
    case 2:
      return Vec3(q.x, 0, minZ - d);  // below
    case 3:
      return Vec3(q.x, 0, maxZ + d);  // above
    default:
      return Vec3(rng() % 2 ? minX - d : maxX + d, 0, rng() % 2 ? minZ - d : maxZ + d);
  }
}

// Draws 300 operations. By the limits on r about 80% are stamps (15% on a grid point, 53%
// anywhere, 12% far outside), 8% random queries and 12% nearest queries. Argument order and the
// distributions may vary between compilers, which does no harm: both sides play the same list.
std::vector<Op> makeOps(uint32_t seed, float radius, const std::vector<Vec2>& grid, const std::vector<Tie>& ties) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(-radius - 1, radius + 1);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<Op> ops;
  for (int k = 0; k < 300; ++k) {
    const float r = unit(rng);
    Op op{Op::Stamp, Vec3(coord(rng), 0, coord(rng)), unit(rng) < 0.5f};
    if (r < 0.15f) {
      op.pos = at(grid[rng() % grid.size()]);  // right on a grid point
    } else if (r < 0.68f) {
      // a stamp
    } else if (r < 0.8f) {
      op.pos = farOutside(rng, grid);
    } else if (r < 0.88f) {
      op.kind = Op::Random;
    } else {
      op.kind = Op::Nearest;
      // Six in ten of these start from an exact tie, where the order of the bots' list decides.
      // The 150 below is out of the search range and tests the fallback.
      if (!ties.empty() && unit(rng) < 0.6f) op.pos = ties[rng() % ties.size()].from;
      if (unit(rng) < 0.05f) op.pos = Vec3(0, 0, 150);
    }
    ops.push_back(op);
  }
  return ops;
}

struct Answer {
  bool found = false;
  Vec3 point{0};
};

// Returns an empty text when both sides agree, or else names what differs. Floats are compared
// exactly, so ProgressDetection has to arrive at the very same values as the walk, not just close
// ones.
std::string differs(const Walk& w, const Answer& wa, const Answer& pa) {
  std::ostringstream out;
  if (wa.found != pa.found || wa.point != pa.point)
    out << "bot answer (" << wa.point.x << "," << wa.point.z << ") vs (" << pa.point.x << "," << pa.point.z << "); ";
  if (!w.levelHasBots && w.completePercent != PD::completePercent) out << "completePercent; ";
  if (w.levelHasBots && (w.playerAreaPercent != PD::playerAreaPercent || w.botAreaPercent != PD::botAreaPercent))
    out << "shares; ";
  if (!w.parallel && w.levelHasBots) {
    if (w.pointsWithPlayerOwner != PD::pointsWithPlayerOwner || w.pointsWithBotOwner != PD::pointsWithBotOwner)
      out << "counts; ";
    if (w.pointsForBotIndexes != PD::PointsForBotIndexes()) out << "bot list; ";
  }
  // Without bots on the calling thread there are no owners to compare; the walk's
  // progressionPoints then holds the points still left.
  if (w.levelHasBots || w.parallel) {
    if (w.progressionPointsOwner != owners()) out << "owners; ";
  } else if (w.progressionPoints != PD::UnpaintedPoints()) {
    out << "points left; ";
  }
  return out.str();
}

TEST_F(ProgressDetectionTest, MatchesTheListWalkOnRandomRuns) {
  struct Config {
    Shape shape;
    bool bots;
    float dirtWidth;
  };
  const float radius = 6.5f;
  int nearestWithBots = 0;
  for (const Config& c : {Config{Shape::Round, true, 1.4f}, Config{Shape::Square, true, 2.3f},
                          Config{Shape::Round, false, 1.4f}, Config{Shape::Square, false, 0.9f}}) {
    for (bool parallel : {false, true}) {
      SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(c.shape) << (c.bots ? " bots" : " no bots")
                                      << (parallel ? " parallel" : " calling thread"));
      Walk walk, shares;  // shares: the calling-thread walk, for the parallel path's lagging shares
      const auto wshape = c.shape == Shape::Round ? Walk::Shape::Round : Walk::Shape::Square;
      walk.Initialize(wshape, radius, c.dirtWidth, c.bots, parallel);
      shares.Initialize(wshape, radius, c.dirtWidth, c.bots, false);
      world_ = std::make_unique<engine::World>();
      PD::lastTimeCompletePercentCalculation = 0;
      PD::cachedVector3 = walk.cachedVector3;  // the scratch point carries over between levels
      init(c.shape, radius, c.dirtWidth, c.bots, parallel);
      ASSERT_EQ(PD::progressionPoints, walk.progressionPoints);
      const auto ties = findTies(PD::progressionPoints);
      ASSERT_FALSE(ties.empty());
      const auto ops = makeOps(parallel ? 11u : 7u, radius, PD::progressionPoints, ties);

      for (size_t k = 0; k < ops.size(); ++k) {
        const Op& op = ops[k];
        // 0.125 s is more than the tenth of a second between recounts, so each stamp on the
        // parallel path counts anew.
        world_->frame(0.125f);
        Answer wa, pa;
        if (op.kind == Op::Stamp) {
          walk.CompletePoint(op.pos, op.bot, engine::Time::time());
          shares.CompletePoint(op.pos, op.bot);
          PD::CompletePoint(op.pos, op.bot);
        } else {
          // Both sides start from the same seed and so draw the same random number; without the
          // second seeding, the draw of the first side would shift that of the other.
          const uint64_t seed = 1000 + k;
          engine::Random::seed(seed);
          if (op.kind == Op::Random)
            walk.GetRandomPointForBot(wa.found, wa.point);
          else
            walk.GetNearestPointForBot(op.pos, wa.found, wa.point);
          engine::Random::seed(seed);
          if (op.kind == Op::Random)
            PD::GetRandomPointForBot(pa.found, pa.point);
          else
            PD::GetNearestPointForBot(op.pos, pa.found, pa.point);
          if (op.kind == Op::Nearest && c.bots) ++nearestWithBots;
        }
        const std::string diff = differs(walk, wa, pa);
        ASSERT_EQ(diff, "") << "after op " << k;
        // Recounted at every stamp, the parallel shares are the calling thread's.
        if (c.bots) {
          ASSERT_EQ(shares.playerAreaPercent, PD::playerAreaPercent) << "after op " << k;
          ASSERT_EQ(shares.botAreaPercent, PD::botAreaPercent) << "after op " << k;
        } else {
          ASSERT_EQ(shares.completePercent, PD::completePercent) << "after op " << k;
        }
      }
      // The run painted, and with bots won points back so the bots' list left grid order.
      if (c.bots) {
        EXPECT_GT(shares.botAreaPercent, 0.0f);
        EXPECT_GT(shares.playerAreaPercent, 0.0f);
        // A new list is in rising order, and removals keep it so; only a point put back at the end
        // can break the order.
        EXPECT_FALSE(std::is_sorted(shares.pointsForBotIndexes.begin(), shares.pointsForBotIndexes.end()));
      } else {
        EXPECT_LT(shares.completePercent, 1.0f);
      }
    }
  }
  // Guards against seeds that bring no nearest query with bots, in which case the tie rule would
  // go untested here.
  EXPECT_GT(nearestWithBots, 0);
}

}  // namespace
