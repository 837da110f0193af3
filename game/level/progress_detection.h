#pragma once
// How much of the field is painted, and by whom. The field is sampled by a fixed grid of points
// 0.65 units apart; every trail point stamps a small disc onto it. The grid gives the shares the
// level logic turns into progress bars, and tells the rival bots where unclaimed ground is.
//
// The calling-thread path gives the answers of a plain walk over the point list, but looks only
// at the lattice cells under the stamp. The order the bots' candidates would have in that walk
// (points once taken by a bot and won back go to the end) is kept in a BotPointQueue.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/level/standard_level_logic.h"

// Grid point indices in the order they were added, with removal of any index, appending at the
// end and the k-th entry all in logarithmic time (a Fenwick tree over insertion slots).
class BotPointQueue {
 public:
  // Holds 0, 1, ..., pointCount - 1 in that order.
  void reset(int pointCount);
  void clear() { reset(0); }
  bool contains(int index) const { return slotOf_[static_cast<size_t>(index)] >= 0; }
  void remove(int index);
  void append(int index);  // at the end; an index already held stays where it is
  int size() const { return live_; }
  bool empty() const { return live_ == 0; }
  int at(int k) const;  // k-th held index, 0 <= k < size()
  template <class F>
  void forEach(F&& f) const {
    for (int32_t index : slots_)
      if (index >= 0) f(index);
  }
  std::vector<int32_t> list() const;

 private:
  void rebuild(int capacity);
  void add(int slot, int delta);
  std::vector<int32_t> slots_;   // point index per slot, -1 once removed
  std::vector<int32_t> slotOf_;  // slot per point index, -1 when not held
  std::vector<int32_t> tree_;    // Fenwick sums of held slots, 1-based
  int capacity_ = 0;
  int topBit_ = 0;
  int live_ = 0;
};

class ProgressDetection : public engine::Component {
 public:
  // Designer data
  bool enableJobSystem = false;

  template <class V>
  void reflect(V& v) {
    v("enableJobSystem", enableJobSystem);
  }

  // The data of the parallel per-point test, one call of Execute per grid index.
  struct CalculatePointsJob {
    std::span<const engine::Vec2> progressionPointsInJob;
    std::span<int32_t> progressionPointsOwnerInJob;
    engine::Vec2 pigsPos{0};
    float dirtWidthHalfInJob = 0;
    float squareDirtWidthInJob = 0;
    bool levelHasBotsInJob = false;
    bool botInJob = false;

    void Execute(int index) const;
  };

  // What Initialize() reads from the level; tests and benchmarks build grids from it directly.
  struct LevelSetup {
    StandardLevelLogic::ShapeType shapeType = StandardLevelLogic::ShapeType::Round;
    float levelRadius = 0;
    float dirtWidth = 0;
    bool levelHasBots = false;
    bool enableJobSystem = false;
  };

  static constexpr float pointsDist = 0.65f;
  static constexpr int kOwnerNone = 0, kOwnerPlayer = 1, kOwnerBot = 2;

  static inline engine::Handle<ProgressDetection> _instance;
  // The grid points (x, z). They stay whole on every path: where the plain walk would drop a
  // painted point (calling thread, no bots), its owner turns 1 instead; UnpaintedPoints() gives
  // the list that walk would have left.
  static inline std::vector<engine::Vec2> progressionPoints;
  // Per point: 0 unpainted, 1 the player's, 2 a bot's. On the parallel path the job's copy in
  // _pointsOwnerDataArray is the one that changes.
  static inline std::vector<int32_t> progressionPointsOwner;
  static inline int32_t maxPointsCount = 0;
  static inline float dirtWidth = 0, dirtWidthHalf = 0, squareDirtWidth = 0;
  static inline int32_t pointsWithPlayerOwner = 0, pointsWithBotOwner = 0;
  static inline float completePercent = 1;
  static inline float playerAreaPercent = 0, botAreaPercent = 0;
  static inline float lastTimeCompletePercentCalculation = 0;  // kept between levels
  static inline bool levelHasBots = false;
  static inline engine::Vec3 cachedVector3{0};
  static inline engine::Vec2 cachedVector2{0};
  static CalculatePointsJob _job;
  static inline std::vector<engine::Vec2> _pointsDataArray;
  static inline std::vector<int32_t> _pointsOwnerDataArray;

  void Awake() override;
  void OnDestroy() override;

  // Builds the grid for the current standard level (StandardLevelLogic::_instance and statics).
  static void Initialize();
  static void Initialize(const LevelSetup& setup);
  // Stamps the trail point pos (its y ignored); bot is true for a bot's pig.
  static void CompletePoint(const engine::Vec3& pos, bool bot);
  // A point no bot owns yet, at height 0; foundedPoint tells whether there was one.
  static void GetRandomPointForBot(bool& foundedPoint, engine::Vec3& point);
  static void GetNearestPointForBot(const engine::Vec3& botPosition, bool& foundedPoint, engine::Vec3& point);

  // The indices of the points no bot owns, in the bots' candidate order (calling-thread path).
  static std::vector<int32_t> PointsForBotIndexes() { return pointsForBot_.list(); }
  // The points still unpainted, in grid order.
  static std::vector<engine::Vec2> UnpaintedPoints();
  // True while the current grid runs the parallel path.
  static bool JobSystemOn() { return jobs_; }

 private:
  static void AddProgressPointToList(float x, float z);
  static void BuildLattice();
  static void CollectHits(engine::Vec2 p);  // into hits_, ascending indices
  static void CompletePointOnCallingThread(engine::Vec2 p, bool bot);
  static void CompletePointWithJobs(engine::Vec2 p, bool bot);
  static void HandOut(int index, engine::Vec3& point);
  static void HandOutOrFirst(int found, bool& foundedPoint, engine::Vec3& point);

  static inline bool jobs_ = false;
  static inline int32_t pointsLeft_ = 0;  // unpainted points (calling thread, no bots)
  static inline BotPointQueue pointsForBot_;
  // The lattice: points bucketed by cell, cell (cx, cz) covering
  // [minX + cx * pointsDist, +pointsDist) x [minZ + cz * pointsDist, +pointsDist).
  static inline double cellMinX_ = 0, cellMinZ_ = 0;
  static inline int cellsX_ = 0, cellsZ_ = 0;
  static inline std::vector<int32_t> cellStart_;   // cellsX_ * cellsZ_ + 1 offsets into cellPoints_
  static inline std::vector<int32_t> cellPoints_;  // point indices, ascending within a cell
  static inline std::vector<int32_t> hits_;
};
