/*
 * Lays a field out as grid points 0.65 apart and tracks who has painted each, scanning the point
 * list for every stamp. Initialize builds the grid and fixes the mode that the other methods
 * branch on, so it has to run first. The serial mode without bots erases painted points; the other
 * modes keep the points and write an owner beside each: 0 for nobody, 1 for the player, 2 for a
 * bot. The bot queries read those results to choose a point that bots don't own yet.
 */
#include "bench/reference/progress_list_walk.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"

namespace reference {

using engine::Vec2;
using engine::Vec3;

void ProgressListWalk::Initialize(Shape shape, float R, float dirtWidth, bool bots, bool par) {
  parallel = par;
  dirtWidthHalf = dirtWidth * 0.5f;
  // Squared radius of a stamp, compared with squared distances to avoid a root. A width of 1.4
  // gives a radius of about 0.636, inside the half width of 0.7, so the box test in CompletePoint
  // only rejects early and the circle decides.
  squareDirtWidth = (dirtWidth / 2.2f) * (dirtWidth / 2.2f);
  levelHasBots = bots;
  squareGridOverflowed = false;
  progressionPoints.clear();
  if (levelHasBots) {
    progressionPointsOwner.clear();
    pointsForBotIndexes.clear();
    pointsWithPlayerOwner = pointsWithBotOwner = 0;
    playerAreaPercent = botAreaPercent = 0;
  } else {
    // This is the share still unpainted, so it starts at 1 and falls towards 0.
    completePercent = 1;
  }
  // Parallel mode fills the owners even without bots, a case the branch above leaves uncleared;
  // leftovers would put owners out of step with the points.
  if (parallel) progressionPointsOwner.clear();

  if (shape == Shape::Round) {
    for (int i = 0; i < 1000; ++i) {
      float x = static_cast<float>(i) * 0.65f - R;
      if (std::fabs(x) > R) break;
      for (int j = 0; j < 1000; ++j) {
        float z = R + static_cast<float>(j) * -0.65f;
        if (std::fabs(z) > R) break;
        if (x * x + z * z < R * R) AddProgressPointToList(x, z);
      }
    }
  } else {
    // Starts one step left of the field because the loop advances before it adds, which puts the
    // first point at about -R.
    float x = -0.65f - R;
    float z = R;
    int offered = 0;
    while (true) {
      float next = x + 0.65f;
      if (next > R) {
        z = z - 0.65f;
        x = -R;
      } else {
        x = next;
      }
      if (z < -R) break;
      AddProgressPointToList(x, z);
      offered++;
      // Bounds the square grid: the 10002nd point is still added, then building stops. A half side
      // of 32.3 gives 100 rows of 100 and ends by itself at 10000.
      if (offered == 10002) {
        squareGridOverflowed = true;
        break;
      }
    }
  }
  maxPointsCount = static_cast<int32_t>(progressionPoints.size());
}

void ProgressListWalk::AddProgressPointToList(float x, float z) {
  Vec2 point(x, z);
  for (const Vec2& q : progressionPoints)
    if (q.x == point.x && q.y == point.y) return;
  progressionPoints.push_back(point);
  // Owners share the index of their point, so both lists must grow together.
  if (levelHasBots || parallel) progressionPointsOwner.push_back(0);
  if (levelHasBots) pointsForBotIndexes.push_back(static_cast<int32_t>(progressionPoints.size()) - 1);
}

// Paints the points within the stamp's circle around pos, ignoring height. Serial mode refreshes
// the shares on every call and doesn't use now; parallel mode recounts them at intervals.
void ProgressListWalk::CompletePoint(const Vec3& pos, bool bot, float now) {
  Vec2 p(pos.x, pos.z);
  if (!parallel) {
    for (size_t i = 0; i < progressionPoints.size(); i++) {
      Vec2 q = progressionPoints[i];
      if (q.x < p.x - dirtWidthHalf || q.x > p.x + dirtWidthHalf || q.y < p.y - dirtWidthHalf ||
          q.y > p.y + dirtWidthHalf)
        continue;
      float dx = q.x - p.x;
      float dz = q.y - p.y;
      if (!(dx * dx + dz * dz < squareDirtWidth)) continue;
      if (!levelHasBots) {
        progressionPoints.erase(progressionPoints.begin() + static_cast<std::ptrdiff_t>(i));
        // At i = 0 the unsigned index wraps round, and the loop's increment brings it back to 0.
        i--;  // the point that moved into this place comes next
      } else if (bot) {
        if (progressionPointsOwner[i] != 2) {
          if (progressionPointsOwner[i] == 1) pointsWithPlayerOwner--;
          progressionPointsOwner[i] = 2;
          pointsWithBotOwner++;
          // Keeps pointsForBotIndexes equal to the set of points whose owner isn't 2. The values
          // are point indexes, not places in this list, hence the search.
          auto it = std::find(pointsForBotIndexes.begin(), pointsForBotIndexes.end(), static_cast<int32_t>(i));
          if (it != pointsForBotIndexes.end()) pointsForBotIndexes.erase(it);
        }
      } else {
        if (progressionPointsOwner[i] != 1) {
          if (progressionPointsOwner[i] == 2) {
            pointsWithBotOwner--;
            // Only a point taken back from a bot is added; an unowned one is still listed, and
            // pushing it would make a duplicate.
            pointsForBotIndexes.push_back(static_cast<int32_t>(i));
          }
          progressionPointsOwner[i] = 1;
          pointsWithPlayerOwner++;
        }
      }
    }
    if (!levelHasBots) {
      // maxPointsCount keeps the size from set-up while the list shrinks: 9750 points left of
      // 10000 gives 0.975.
      completePercent = static_cast<float>(progressionPoints.size()) / static_cast<float>(maxPointsCount);
    } else {
      playerAreaPercent = static_cast<float>(pointsWithPlayerOwner) / static_cast<float>(maxPointsCount);
      botAreaPercent = static_cast<float>(pointsWithBotOwner) / static_cast<float>(maxPointsCount);
    }
    return;
  }

  for (int32_t i = 0; i < maxPointsCount; i++) {
    Vec2 q = progressionPoints[static_cast<size_t>(i)];
    if (q.x < p.x - dirtWidthHalf || q.x > p.x + dirtWidthHalf || q.y < p.y - dirtWidthHalf ||
        q.y > p.y + dirtWidthHalf)
      continue;
    float dx = p.x - q.x;
    float dz = p.y - q.y;
    if (!(dx * dx + dz * dz < squareDirtWidth)) continue;
    progressionPointsOwner[static_cast<size_t>(i)] = levelHasBots ? (bot ? 2 : 1) : 1;
  }
  // Counting owners takes a full pass, so it runs at most once per 0.1 of now; between passes the
  // shares lag behind the paint.
  if (now - lastTimeCompletePercentCalculation >= 0.1f) {
    lastTimeCompletePercentCalculation = now;
    int32_t none = 0, player = 0, bots = 0;
    for (int32_t owner : progressionPointsOwner) {
      if (owner == 0) none++;
      if (owner == 1) player++;
      if (owner == 2) bots++;
    }
    if (levelHasBots) {
      playerAreaPercent = static_cast<float>(player) / static_cast<float>(maxPointsCount);
      botAreaPercent = static_cast<float>(bots) / static_cast<float>(maxPointsCount);
    } else {
      completePercent = static_cast<float>(none) / static_cast<float>(maxPointsCount);
    }
  }
}

void ProgressListWalk::GetRandomPointForBot(bool& foundedPoint, Vec3& point) {
  if (parallel) {
    foundedPoint = false;
    int found = -1;
    // An even draw picks the end to search from, so the result is the first or last point not
    // owned by a bot, not a uniform choice.
    if (engine::Random::value() > 0.5f) {
      for (int i = 0; i < maxPointsCount; i++) {
        if (progressionPointsOwner[static_cast<size_t>(i)] != 2) {
          found = i;
          break;
        }
      }
    } else {
      for (int i = maxPointsCount - 1; i >= 0; i--) {
        if (progressionPointsOwner[static_cast<size_t>(i)] != 2) {
          found = i;
          break;
        }
      }
    }
    if (found >= 0) foundedPoint = true;
    if (maxPointsCount > 0) {
      // With every point bot-owned, the output falls back to point 0 while foundedPoint stays
      // false, so callers must check the flag.
      Vec2 q = progressionPoints[static_cast<size_t>(found >= 0 ? found : 0)];
      cachedVector3 = Vec3(q.x, 0, q.y);
    }
    point = cachedVector3;
    return;
  }
  foundedPoint = !pointsForBotIndexes.empty();
  if (foundedPoint) {
    int entry = engine::Random::range(0, static_cast<int>(pointsForBotIndexes.size()));
    Vec2 q = progressionPoints[static_cast<size_t>(pointsForBotIndexes[static_cast<size_t>(entry)])];
    cachedVector3 = Vec3(q.x, 0, q.y);
  }
  point = cachedVector3;
}

void ProgressListWalk::GetNearestPointForBot(const Vec3& botPosition, bool& foundedPoint, Vec3& point) {
  // Compared with squared distances, so only points less than 100 units away can win; on a tie the
  // one met first stays.
  float minDistance = 10000;
  int nearest = -1;
  if (parallel) {
    for (int i = 0; i < maxPointsCount; i++) {
      if (progressionPointsOwner[static_cast<size_t>(i)] == 2) continue;
      Vec2 q = progressionPoints[static_cast<size_t>(i)];
      float dx = q.x - botPosition.x;
      float dz = q.y - botPosition.z;
      float d = dx * dx + dz * dz;
      if (d < minDistance) {
        minDistance = d;
        nearest = i;
      }
    }
    foundedPoint = nearest >= 0;
    if (maxPointsCount > 0) {
      Vec2 q = progressionPoints[static_cast<size_t>(nearest >= 0 ? nearest : 0)];
      cachedVector3 = Vec3(q.x, 0, q.y);
    }
    point = cachedVector3;
    return;
  }
  foundedPoint = !pointsForBotIndexes.empty();
  if (foundedPoint) {
    for (int32_t index : pointsForBotIndexes) {
      Vec2 q = progressionPoints[static_cast<size_t>(index)];
      float dx = q.x - botPosition.x;
      float dz = q.y - botPosition.z;
      float d = dx * dx + dz * dz;
      if (d < minDistance) {
        minDistance = d;
        nearest = index;
      }
    }
    Vec2 q = progressionPoints[static_cast<size_t>(nearest >= 0 ? nearest : 0)];
    cachedVector3 = Vec3(q.x, 0, q.y);
  }
  point = cachedVector3;
}

}  // namespace reference
