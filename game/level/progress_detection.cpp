/*
 * Measures how much of the field each side has painted and gives bots their next target.
 * Initialize covers the field with grid points, each owned by nobody, the player or the bots;
 * CompletePoint stamps a circle and changes the owners inside it. jobs_ selects one of two paths:
 * one visits nearby cells and keeps counters and a queue of bot targets current, the other tests
 * all points in parallel and recounts at intervals. Each path updates its own owner array, so
 * readers must choose by jobs_ as well.
 */
#include "game/level/progress_detection.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/jobs/jobs.h"
#include "game/flow/gameplay_manager.h"

HW_COMPONENT(ProgressDetection);

// One job for all instances: Initialize resets it and, with jobs on, points its views at the
// arrays of the instance being set up.
ProgressDetection::CalculatePointsJob ProgressDetection::_job;

using engine::Vec2;
using engine::Vec3;

// ---- BotPointQueue ----

void BotPointQueue::reset(int pointCount) {
  // slots_ holds the points in queue order and slotOf_ leads from a point back to its slot. In
  // either, -1 means removed.
  slots_.resize(static_cast<size_t>(pointCount));
  slotOf_.resize(static_cast<size_t>(pointCount));
  for (int i = 0; i < pointCount; ++i) slots_[static_cast<size_t>(i)] = slotOf_[static_cast<size_t>(i)] = i;
  live_ = pointCount;
  // Leaves room for appends: 100 points give 216 slots, so 116 appends fit before the holes must
  // be squeezed out.
  rebuild(2 * pointCount + 16);
}

// Drops removed slots (keeping the order) and sizes the tree for `capacity` slots.
void BotPointQueue::rebuild(int capacity) {
  // Compacts in place: out never runs ahead of the slot being read, so no unread entry is
  // overwritten.
  size_t out = 0;
  for (int32_t index : slots_) {
    if (index < 0) continue;
    slotOf_[static_cast<size_t>(index)] = static_cast<int32_t>(out);
    slots_[out++] = index;
  }
  slots_.resize(out);
  capacity_ = std::max(capacity, static_cast<int>(out) + 1);
  topBit_ = static_cast<int>(std::bit_floor(static_cast<unsigned>(capacity_)));
  tree_.assign(static_cast<size_t>(capacity_) + 1, 0);
  // A Fenwick tree counted from 1: node i sums the i & -i slots ending at i. Passing each finished
  // sum to its parent builds it in a single sweep.
  for (int i = 1; i <= capacity_; ++i) {
    if (i <= static_cast<int>(out)) tree_[static_cast<size_t>(i)] += 1;
    const int up = i + (i & -i);
    if (up <= capacity_) tree_[static_cast<size_t>(up)] += tree_[static_cast<size_t>(i)];
  }
}

// Climbs to each node whose range covers the slot: slot 4 in a tree of 16 touches nodes 5, 6, 8
// and 16.
void BotPointQueue::add(int slot, int delta) {
  for (int i = slot + 1; i <= capacity_; i += i & -i) tree_[static_cast<size_t>(i)] += delta;
}

// Leaves a hole instead of shifting later slots, so the other entries of slotOf_ stay valid. A
// point that is not queued is ignored.
void BotPointQueue::remove(int index) {
  const int32_t slot = slotOf_[static_cast<size_t>(index)];
  if (slot < 0) return;
  slots_[static_cast<size_t>(slot)] = -1;
  slotOf_[static_cast<size_t>(index)] = -1;
  add(slot, -1);
  --live_;
}

// A point already queued keeps its place. The rebuild must come before the new slot number is
// read, because it renumbers the slots.
void BotPointQueue::append(int index) {
  if (contains(index)) return;
  if (static_cast<int>(slots_.size()) >= capacity_) rebuild(2 * live_ + 16);
  const int slot = static_cast<int>(slots_.size());
  slots_.push_back(index);
  slotOf_[static_cast<size_t>(index)] = slot;
  add(slot, +1);
  ++live_;
}

int BotPointQueue::at(int k) const {
  // Smallest slot whose prefix count exceeds k.
  int pos = 0;
  // Skips blocks that lie wholly before the wanted point; k must be from 0 to live_ - 1. With
  // slots 0, 2 and 3 live, capacity 4 and k = 1, step 4 counts 3 and is refused, step 2 counts 1
  // and is taken, leaving k = 0, and step 1 is refused: slot 2.
  for (int step = topBit_; step > 0; step >>= 1) {
    const int next = pos + step;
    if (next <= capacity_ && tree_[static_cast<size_t>(next)] <= k) {
      pos = next;
      k -= tree_[static_cast<size_t>(next)];
    }
  }
  return slots_[static_cast<size_t>(pos)];
}

std::vector<int32_t> BotPointQueue::list() const {
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(live_));
  forEach([&](int32_t i) { out.push_back(i); });
  return out;
}

// ---- ProgressDetection ----

namespace {

// Grid points already made, for the "no equal point twice" rule of the grid builder.
std::unordered_set<uint64_t> g_madePoints;

// Packs the bits of both floats into one key, so only exactly equal coordinates count as the same
// point.
uint64_t pointKey(float x, float z) {
  // Equal floats must give equal keys: fold -0 onto +0.
  x += 0.0f;
  z += 0.0f;
  uint32_t bx, bz;
  std::memcpy(&bx, &x, 4);
  std::memcpy(&bz, &z, 4);
  return (static_cast<uint64_t>(bx) << 32) | bz;
}

// The stamp test shared by both paths: inside the box of half-width `half` around p, then
// strictly within the stamp radius.
inline bool insideStamp(Vec2 q, Vec2 p, float half, float squareRadius) {
  // The radius is dirtWidth / 2.2 and the half-width dirtWidth / 2, so the circle fits inside the
  // box and this test just rejects distant points early.
  if (q.x < p.x - half || q.x > p.x + half || q.y < p.y - half || q.y > p.y + half) return false;
  const float dx = q.x - p.x, dz = q.y - p.y;
  return dx * dx + dz * dz < squareRadius;
}

inline float squaredDistance(Vec2 q, float x, float z) {
  const float dx = q.x - x, dz = q.y - z;
  return dx * dx + dz * dz;
}

}  // namespace

// Each index writes only its own owner entry, so the calls can run in parallel without a lock.
// Without bots each hit goes to the player, whatever botInJob says.
void ProgressDetection::CalculatePointsJob::Execute(int index) const {
  const Vec2 q = progressionPointsInJob[static_cast<size_t>(index)];
  if (!insideStamp(q, pigsPos, dirtWidthHalfInJob, squareDirtWidthInJob)) return;
  progressionPointsOwnerInJob[static_cast<size_t>(index)] =
      levelHasBotsInJob ? (botInJob ? kOwnerBot : kOwnerPlayer) : kOwnerPlayer;
}

void ProgressDetection::Awake() { _instance = this; }

void ProgressDetection::OnDestroy() {
  if (!enableJobSystem || GameplayManager::currentLevelType != GameplayManager::LevelType::Standard) return;
  // The views are dropped before the arrays they look into. Swapping with an empty vector releases
  // the memory, which clear() would not.
  _job.progressionPointsInJob = {};
  _job.progressionPointsOwnerInJob = {};
  std::vector<Vec2>().swap(_pointsDataArray);
  std::vector<int32_t>().swap(_pointsOwnerDataArray);
}

// Gathers the setup from the current level. Without one, shape and dirt width keep LevelSetup's
// defaults.
void ProgressDetection::Initialize() {
  if (!_instance && GameplayManager::Instance) _instance = GameplayManager::Instance->getComponent<ProgressDetection>();
  LevelSetup s;
  if (StandardLevelLogic* level = StandardLevelLogic::_instance.get()) {
    s.shapeType = level->shapeType;
    s.dirtWidth = level->dirtWidth;
  }
  s.levelRadius = StandardLevelLogic::levelRadius;
  s.levelHasBots = StandardLevelLogic::levelHasBots;
  s.enableJobSystem = _instance && _instance->enableJobSystem;
  Initialize(s);
}

// The points come first, because the owners, the bots' queue, the lattice and the job's arrays are
// all sized from them.
void ProgressDetection::Initialize(const LevelSetup& s) {
  jobs_ = s.enableJobSystem;
  dirtWidth = s.dirtWidth;
  dirtWidthHalf = dirtWidth * 0.5f;
  const float radius = dirtWidth / 2.2f;
  squareDirtWidth = radius * radius;
  levelHasBots = s.levelHasBots;
  progressionPoints.clear();
  progressionPointsOwner.clear();
  pointsForBot_.clear();
  if (levelHasBots) {
    pointsWithPlayerOwner = pointsWithBotOwner = 0;
    playerAreaPercent = botAreaPercent = 0;
  } else {
    // The share still unpainted, so it falls from 1 toward 0.
    completePercent = 1;
  }

  g_madePoints.clear();
  const float R = s.levelRadius;
  if (s.shapeType == StandardLevelLogic::ShapeType::Round) {
    for (int i = 0; i < 1000; ++i) {
      const float x = static_cast<float>(i) * pointsDist - R;
      if (std::fabs(x) > R) break;
      for (int j = 0; j < 1000; ++j) {
        const float z = R + static_cast<float>(j) * -pointsDist;
        if (std::fabs(z) > R) break;
        if (x * x + z * z < R * R) AddProgressPointToList(x, z);
      }
    }
  } else {
    // Starts one step left of the field so that the first point is the corner. With R = 1 and a
    // spacing of 0.5, x runs -1, -0.5, 0, 0.5, 1; the next step passes R, so z drops to 0.5 and x
    // returns to -1.
    float x = -pointsDist - R, z = R;
    int offered = 0;
    while (true) {
      const float next = x + pointsDist;
      if (next > R) {
        z = z - pointsDist;
        x = -R;
      } else {
        x = next;
      }
      if (z < -R) break;
      AddProgressPointToList(x, z);
      if (++offered == 10002) {
        engine::Log::info("ERROR");
        break;
      }
    }
  }
  g_madePoints.clear();
  maxPointsCount = static_cast<int32_t>(progressionPoints.size());

  // Every path keeps owners here: a walk without bots would drop painted points instead.
  progressionPointsOwner.assign(progressionPoints.size(), kOwnerNone);
  pointsLeft_ = maxPointsCount;
  if (levelHasBots) pointsForBot_.reset(maxPointsCount);
  BuildLattice();

  _job = CalculatePointsJob{};
  if (jobs_) {
    // The job path works on copies; its stamps leave progressionPointsOwner as it is.
    _pointsDataArray = progressionPoints;
    _pointsOwnerDataArray = progressionPointsOwner;
    _job.progressionPointsInJob = _pointsDataArray;
    _job.progressionPointsOwnerInJob = _pointsOwnerDataArray;
  }
}

void ProgressDetection::AddProgressPointToList(float x, float z) {
  if (!g_madePoints.insert(pointKey(x, z)).second) return;
  progressionPoints.emplace_back(x, z);
}

void ProgressDetection::BuildLattice() {
  cellsX_ = cellsZ_ = 0;
  cellStart_.assign(1, 0);
  cellPoints_.clear();
  if (progressionPoints.empty()) return;
  float minX = progressionPoints[0].x, maxX = minX, minZ = progressionPoints[0].y, maxZ = minZ;
  for (const Vec2& q : progressionPoints) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minZ = std::min(minZ, q.y);
    maxZ = std::max(maxZ, q.y);
  }
  // Cells centred on the lattice, so float drift of the points never reaches a cell's edge.
  cellMinX_ = static_cast<double>(minX) - 0.5 * pointsDist;
  // With a spacing of 0.5 and a lowest z of -1, cell 0 spans -1.25 to -0.75, with its points in
  // the middle.
  cellMinZ_ = static_cast<double>(minZ) - 0.5 * pointsDist;
  cellsX_ = static_cast<int>((maxX - cellMinX_) / pointsDist) + 1;
  cellsZ_ = static_cast<int>((maxZ - cellMinZ_) / pointsDist) + 1;
  const size_t cellCount = static_cast<size_t>(cellsX_) * static_cast<size_t>(cellsZ_);
  std::vector<int32_t> cellOf(progressionPoints.size());
  // Counting sort by cell: counts go one place further on, so the running sum turns them into
  // start positions. Points in cells 0, 2 and 2 of three give 0, 1, 1, 3.
  cellStart_.assign(cellCount + 1, 0);
  for (size_t i = 0; i < progressionPoints.size(); ++i) {
    const Vec2 q = progressionPoints[i];
    const int cx = std::clamp(static_cast<int>((q.x - cellMinX_) / pointsDist), 0, cellsX_ - 1);
    const int cz = std::clamp(static_cast<int>((q.y - cellMinZ_) / pointsDist), 0, cellsZ_ - 1);
    cellOf[i] = cz * cellsX_ + cx;
    ++cellStart_[static_cast<size_t>(cellOf[i]) + 1];
  }
  for (size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
  cellPoints_.resize(progressionPoints.size());
  // A moving copy of the starts, since cellStart_ must stay intact for lookups.
  std::vector<int32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t i = 0; i < progressionPoints.size(); ++i)
    cellPoints_[static_cast<size_t>(fill[static_cast<size_t>(cellOf[i])]++)] = static_cast<int32_t>(i);
}

void ProgressDetection::CollectHits(Vec2 p) {
  hits_.clear();
  // NaN would slip through the clamp below, and converting it to int is undefined.
  if (cellsX_ == 0 || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
  // Cells that can hold a point of the stamp's box, one cell of margin against rounding. Cell
  // indices are signed: a stamp off the field gives a range that ends before 0 or starts past
  // the last cell, and that range is empty.
  const double h = std::fabs(static_cast<double>(dirtWidthHalf));
  struct Range {
    int first, last;
  };
  // Clamping happens in double, before the cast, because a huge value does not fit an int. With 10
  // cells, a stamp far to the right gives first 10 and last 9, one far to the left 0 and -1, so
  // neither loop runs.
  auto cellRange = [](double lo, double hi, double origin, int cells) {
    const auto cell = [&](double v) {
      return static_cast<int>(std::clamp(std::floor((v - origin) / pointsDist), -2.0, static_cast<double>(cells) + 1));
    };
    return Range{std::max(cell(lo) - 1, 0), std::min(cell(hi) + 1, cells - 1)};
  };
  const Range xs = cellRange(p.x - h, p.x + h, cellMinX_, cellsX_);
  const Range zs = cellRange(p.y - h, p.y + h, cellMinZ_, cellsZ_);
  for (int cz = zs.first; cz <= zs.last; ++cz) {
    for (int cx = xs.first; cx <= xs.last; ++cx) {
      const size_t c = static_cast<size_t>(cz) * static_cast<size_t>(cellsX_) + static_cast<size_t>(cx);
      for (int32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
        const int32_t i = cellPoints_[static_cast<size_t>(k)];
        if (insideStamp(progressionPoints[static_cast<size_t>(i)], p, dirtWidthHalf, squareDirtWidth))
          hits_.push_back(i);
      }
    }
  }
  // The walk meets points in list order; returned points join the bots' queue in that order.
  std::sort(hits_.begin(), hits_.end());
}

// Painting ignores height: the world's z becomes the y of the flat point.
void ProgressDetection::CompletePoint(const Vec3& pos, bool bot) {
  cachedVector2 = Vec2(pos.x, pos.z);
  if (jobs_)
    CompletePointWithJobs(cachedVector2, bot);
  else
    CompletePointOnCallingThread(cachedVector2, bot);
}

// Adjusts the counters only when an owner changes, so stamping the same spot again alters nothing.
void ProgressDetection::CompletePointOnCallingThread(Vec2 p, bool bot) {
  CollectHits(p);
  for (int32_t i : hits_) {
    int32_t& owner = progressionPointsOwner[static_cast<size_t>(i)];
    if (!levelHasBots) {
      if (owner == kOwnerNone) {
        owner = kOwnerPlayer;
        --pointsLeft_;
      }
    } else if (bot) {
      if (owner == kOwnerBot) continue;
      if (owner == kOwnerPlayer) --pointsWithPlayerOwner;
      owner = kOwnerBot;
      ++pointsWithBotOwner;
      // The queue holds the points bots do not own. A player's repaint of a bot point puts it back
      // at the end; a point taken from nobody is still queued and needs no append.
      pointsForBot_.remove(i);
    } else {
      if (owner == kOwnerPlayer) continue;
      if (owner == kOwnerBot) {
        --pointsWithBotOwner;
        pointsForBot_.append(i);
      }
      owner = kOwnerPlayer;
      ++pointsWithPlayerOwner;
    }
  }
  if (!levelHasBots) {
    completePercent = static_cast<float>(pointsLeft_) / static_cast<float>(maxPointsCount);
  } else {
    // With 200 points, 30 the player's and 10 the bots', a bot stamp over 4 player points and 2
    // free ones leaves 26 and 16: 0.13 and 0.08.
    playerAreaPercent = static_cast<float>(pointsWithPlayerOwner) / static_cast<float>(maxPointsCount);
    botAreaPercent = static_cast<float>(pointsWithBotOwner) / static_cast<float>(maxPointsCount);
  }
}

void ProgressDetection::CompletePointWithJobs(Vec2 p, bool bot) {
  _job.pigsPos = p;
  _job.dirtWidthHalfInJob = dirtWidthHalf;
  _job.squareDirtWidthInJob = squareDirtWidth;
  _job.levelHasBotsInJob = levelHasBots;
  _job.botInJob = bot;
  // Capped by the view's size, so once OnDestroy has emptied the views no index runs.
  const size_t count = std::min(static_cast<size_t>(std::max(maxPointsCount, 0)), _job.progressionPointsInJob.size());
  const CalculatePointsJob& job = _job;
  engine::Jobs::parallelFor(count, 4, [&job](size_t i) { job.Execute(static_cast<int>(i)); });

  const float now = engine::Time::time();
  // Owners are painted on each call, but the shares are recounted at most every 0.1 s. Stamps in
  // between are not lost, as the next recount reads the whole array.
  if (now - lastTimeCompletePercentCalculation < 0.1f) return;
  lastTimeCompletePercentCalculation = now;
  int32_t counts[3] = {0, 0, 0};
  for (int32_t owner : _pointsOwnerDataArray)
    if (owner >= 0 && owner <= 2) ++counts[owner];
  const float total = static_cast<float>(maxPointsCount);
  if (levelHasBots) {
    playerAreaPercent = static_cast<float>(counts[kOwnerPlayer]) / total;
    botAreaPercent = static_cast<float>(counts[kOwnerBot]) / total;
  } else {
    completePercent = static_cast<float>(counts[kOwnerNone]) / total;
  }
}

// cachedVector3 keeps the last point handed out, which is the answer when nothing is left to
// offer.
void ProgressDetection::HandOut(int index, Vec3& point) {
  const Vec2 q = progressionPoints[static_cast<size_t>(index)];
  cachedVector3.x = q.x;
  cachedVector3.y = 0;
  cachedVector3.z = q.y;
  point = cachedVector3;
}

// The parallel path's answer: the point found, else the first point of the grid.
void ProgressDetection::HandOutOrFirst(int found, bool& foundedPoint, Vec3& point) {
  foundedPoint = found >= 0;
  if (foundedPoint)
    HandOut(found, point);
  else if (!progressionPoints.empty())
    HandOut(0, point);
  else
    point = cachedVector3;
}

// With jobs on, the grid is scanned from its start or its end, chosen at random, for the first
// point bots do not own. Otherwise at() turns a random position in the queue into a point without
// walking it.
void ProgressDetection::GetRandomPointForBot(bool& foundedPoint, Vec3& point) {
  if (jobs_) {
    foundedPoint = false;
    const int n = static_cast<int>(_pointsOwnerDataArray.size());
    int found = -1;
    if (engine::Random::value() > 0.5f) {
      for (int i = 0; i < n && found < 0; ++i)
        if (_pointsOwnerDataArray[static_cast<size_t>(i)] != kOwnerBot) found = i;
    } else {
      for (int i = n - 1; i >= 0 && found < 0; --i)
        if (_pointsOwnerDataArray[static_cast<size_t>(i)] != kOwnerBot) found = i;
    }
    HandOutOrFirst(found, foundedPoint, point);
    return;
  }
  foundedPoint = !pointsForBot_.empty();
  if (foundedPoint)
    HandOut(pointsForBot_.at(engine::Random::range(0, pointsForBot_.size())), point);
  else
    point = cachedVector3;
}

void ProgressDetection::GetNearestPointForBot(const Vec3& botPosition, bool& foundedPoint, Vec3& point) {
  // A squared distance, so only points nearer than 100 units are considered.
  float best = 10000.0f;
  int bestIndex = -1;
  // Strictly nearer only: on equal distances the earlier candidate keeps its place.
  auto consider = [&](int32_t i) {
    const float d = squaredDistance(progressionPoints[static_cast<size_t>(i)], botPosition.x, botPosition.z);
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  };
  if (jobs_) {
    for (size_t i = 0; i < _pointsOwnerDataArray.size(); ++i)
      if (_pointsOwnerDataArray[i] != kOwnerBot) consider(static_cast<int32_t>(i));
    HandOutOrFirst(bestIndex, foundedPoint, point);
    return;
  }
  foundedPoint = !pointsForBot_.empty();
  if (!foundedPoint) {
    point = cachedVector3;
    return;
  }
  pointsForBot_.forEach(consider);
  // If no queued point lies within that limit, the first grid point is given.
  HandOut(bestIndex >= 0 ? bestIndex : 0, point);
}

// Paint of either side counts. The owners come from the array that the active path updates.
std::vector<Vec2> ProgressDetection::UnpaintedPoints() {
  const std::vector<int32_t>& owners = jobs_ ? _pointsOwnerDataArray : progressionPointsOwner;
  std::vector<Vec2> out;
  for (size_t i = 0; i < progressionPoints.size() && i < owners.size(); ++i)
    if (owners[i] == kOwnerNone) out.push_back(progressionPoints[i]);
  return out;
}
