#pragma once
// The paint grid written as the plain walk over the point list: every stamp visits every point,
// painted points leave the list when the level has no bots, and the bots' candidates are a list
// of indices edited in place. Benchmarks race ProgressDetection against it and the tests check
// that both give the same answers. The parallel mode writes owners the way the parallel job does,
// on one thread, and recounts the shares at most every 0.1 s of the time it is given.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace reference {

class ProgressListWalk {
 public:
  enum class Shape { Round, Square };

  void Initialize(Shape shape, float levelRadius, float dirtWidth, bool levelHasBots, bool parallel);
  void CompletePoint(const engine::Vec3& pos, bool bot, float now = 0);
  void GetRandomPointForBot(bool& foundedPoint, engine::Vec3& point);
  void GetNearestPointForBot(const engine::Vec3& botPosition, bool& foundedPoint, engine::Vec3& point);

  std::vector<engine::Vec2> progressionPoints;
  std::vector<int32_t> progressionPointsOwner;
  std::vector<int32_t> pointsForBotIndexes;
  int32_t maxPointsCount = 0;
  float dirtWidthHalf = 0, squareDirtWidth = 0;
  int32_t pointsWithPlayerOwner = 0, pointsWithBotOwner = 0;
  float completePercent = 1, playerAreaPercent = 0, botAreaPercent = 0;
  float lastTimeCompletePercentCalculation = 0;
  bool levelHasBots = false, parallel = false;
  bool squareGridOverflowed = false;  // the grid stopped at 10002 offered points
  engine::Vec3 cachedVector3{0};

 private:
  void AddProgressPointToList(float x, float z);
};

}  // namespace reference
