// The standard level's mud trails: every dirty moving pig stamps the paint grid
// and extends its own line strip; finished strips stay on the ground.
#include <cmath>

#include "engine/core/world.h"
#include "engine/fx/line_renderer.h"
#include "game/flow/audio_manager.h"
#include "game/flow/gameplay_manager.h"
#include "game/level/progress_detection.h"
#include "game/level/standard_level_logic.h"

using engine::Vec3;

namespace {
constexpr int kPoolStart = 2000;
constexpr int kPoolRoom = 3000;
constexpr int kPoolRefillBelow = 9;  // at or under this many left, top up
constexpr int kPoolRefill = 15;
constexpr float kTrailHeight = 0.05f;
constexpr float kBreakAngle = 25.f;
// Room each pooled strip has from the start: laying a trail allocates nothing until a
// strip grows longer than that.
constexpr int kTrailPointsReserved = 32;
}  // namespace

void StandardLevelLogic::SetUpLineRendererPainting() {
  lineWidth = dirtWidth;
  engine::GameObject* parent = engine::World::current().create("Dirt Line Renderers Parent");
  dirtCirclesParent = &parent->transform();
  dirtLineRendererPool.clear();
  dirtLineRendererPool.reserve(kPoolRoom);
  engine::LineRenderer::reserveActive(kPoolRoom);
  poolFront_ = 0;
  // The pool is made in one pass under a switched-off parent: no strip wakes, enables,
  // joins the frame's lists and leaves them again until it is taken from the pool.
  parent->setActive(false);
  for (int i = 0; i < kPoolStart; ++i) AddNewLineRendererToPool();
  parent->setActive(true);
  dirtLineRendererIDs.clear();
  dirtLineRendererIDs.reserve(static_cast<size_t>(pigsCountOnLevel) + 1);
  for (int i = 0; i <= pigsCountOnLevel; ++i) dirtLineRendererIDs.push_back(takeFromPool());
}

void StandardLevelLogic::AddNewLineRendererToPool() {
  if (!gameplaySettings || !gameplaySettings->dirtLineRenderer) return;
  const auto& t = gameplaySettings->dirtLineRenderer;
  auto* go = engine::World::current().instantiate(t, dirtCirclesParent);
  go->transform().setPosition(Vec3(0));
  auto* lr = go->getComponent<engine::LineRenderer>();
  if (!lr) return;
  lr->widthMultiplier = lineWidth;
  lr->reservePositions(kTrailPointsReserved);
  dirtLineRendererPool.push_back(lr);
  go->setActive(false);
}

engine::LineRenderer* StandardLevelLogic::takeFromPool() {
  if (poolFront_ >= dirtLineRendererPool.size()) return nullptr;
  auto* lr = dirtLineRendererPool[poolFront_++];
  lr->gameObject().setActive(true);
  return lr;
}

void StandardLevelLogic::SpawnDirt(Vec3 pigPosition, bool bot, int pigsID) {
  if (shapeType == ShapeType::Square) {
    pigPosition.x = std::clamp(pigPosition.x, -levelRadius, levelRadius);
    pigPosition.z = std::clamp(pigPosition.z, -levelRadius, levelRadius);
  } else if (engine::math::magnitude(pigPosition) > levelRadius) {
    pigPosition = engine::math::normalized(pigPosition) * levelRadius;
  }
  ProgressDetection::CompletePoint(pigPosition, bot);
  PaintPointWithLineRenderer(pigPosition, pigsID);
  Sounds::Play("trailSquelch", pigPosition);
}

void StandardLevelLogic::PaintPointWithLineRenderer(const Vec3& point, int pigsId) {
  if (pigsId < 0 || pigsId >= static_cast<int>(dirtLineRendererIDs.size())) return;
  engine::LineRenderer* r = dirtLineRendererIDs[pigsId];
  if (!r) return;
  const Vec3 p(point.x, kTrailHeight, point.z);
  const int n = r->positionCount();
  if (n == 0) {
    r->setPositionCount(1);
    r->setPosition(0, p);
    return;
  }
  const Vec3 a = r->getPosition(n - 1);
  const Vec3 b = n >= 2 ? r->getPosition(n - 2) : Vec3(0);
  int candidate = 1;
  if (n >= 2) {
    r->setPosition(n - 1, p);
    if (engine::math::angle(p - a, a - b) > kBreakAngle) {
      ResetLineRenderer(pigsId);
      r = dirtLineRendererIDs[pigsId];
      if (!r) return;
      r->setPositionCount(2);
      r->setPosition(0, a);
      r->setPosition(1, p);
      candidate = 2;
    } else {
      candidate = n;
    }
  }
  if (engine::math::distance(p, b) <= 1.f) return;
  r->setPositionCount(r->positionCount() + 1);
  r->setPosition(candidate - 1, a);
  r->setPosition(candidate, p);
}

void StandardLevelLogic::ResetLineRenderer(int pigsId) {
  if (pigsId < 0 || pigsId >= static_cast<int>(dirtLineRendererIDs.size())) return;
  dirtLineRendererIDs[pigsId] = takeFromPool();
  if (poolSize() <= static_cast<size_t>(kPoolRefillBelow)) {
    for (int i = 0; i < kPoolRefill; ++i) AddNewLineRendererToPool();
  }
}
