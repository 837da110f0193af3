#include "game/ui/map_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/player_saves_data.h"
#include "game/flow/scenes_transition.h"
#include "game/ui/animals_on_map.h"

HW_COMPONENT(MapManager);

namespace {

constexpr float kThirdShown = 0.66f;      // the first visit of a building leaves out this share
constexpr float kTwoThirdsShown = 0.33f;  // the second visit
constexpr float kRayBack = 100;           // rays start this far along the marker's forward axis
constexpr float kRayLength = 250;

// The development override of the visit counter applies only inside the
// development editor, which for this game is a run with a debug level.
bool runningInEditor() { return GameplayManager::debugLevelOverride != nullptr; }

}  // namespace

// ---- Visit to picture ----

MapManager::Picture MapManager::PictureFor(int visits) {
  Picture p;
  if (visits <= 0) return p;
  for (int b = 0; b < kBuildings; ++b) {
    const int before = b * kVisitsPerBuilding;  // visits spent on the buildings before this one
    p.scanned[b] = visits > before;
    if (b > 0) p.released[b - 1] = p.scanned[b];
    if (visits == before + 1) p.removedShare[b] = kThirdShown;
    if (visits == before + 2) p.removedShare[b] = kTwoThirdsShown;
  }
  p.released[kBuildings - 1] = visits > kBuildings * kVisitsPerBuilding;
  return p;
}

int MapManager::RemovedCount(int n, float share) {
  return std::clamp(engine::math::roundToInt(static_cast<float>(n) * share), 0, n);
}

void MapManager::Shuffle(std::vector<Points>& points) {
  const int n = static_cast<int>(points.size());
  for (int i = 0; i < n; ++i) std::swap(points[static_cast<size_t>(i)], points[engine::Random::range(0, n)]);
}

// ---- Start-up ----

void MapManager::Start() {
  CountVisit();
  for (int g = 0; g < kBuildings; ++g) {
    animals(g).clear();
    if (engine::GameObject* parent = animalsParent(g).get())
      for (AnimalsOnMap* a : parent->getComponentsInChildren<AnimalsOnMap>()) animals(g).emplace_back(a);
  }
  SetUpPaintPoints();
  startRoutine(_ShowTapToContinue());
  SetBuildingsLayer(kNavigationLayer);
}

// The counter is saved before anything is shown, so leaving during the visit
// still counts it. The load has already reset a negative counter; a full one
// stays full rather than wrapping round.
void MapManager::OnDestroy() { saveWhenAway_.disarm(); }

void MapManager::CountVisit() {
  playerSavesData = GameplayManager::GetPlayersSaves();
  int& visits = playerSavesData->mapSceneWasLoaded;
  visits = engine::math::addSaturated(std::max(visits, 0), 1);
  if (debugSaves && runningInEditor()) visits = std::max(setMapSceneWasLoadedValue, 0);
  SaveSystem::SavePlayer(*playerSavesData);
  saveWhenAway_.arm(playerSavesData);
  mapSceneWasLoadedValue = visits;
  engine::Log::info("farm map: visit " + std::to_string(visits));
}

void MapManager::SetUpPaintPoints() {
  const Picture picture = PictureFor(mapSceneWasLoadedValue);
  for (int b = 0; b < kBuildings; ++b) {
    paintPoints(b).clear();
    paintPoints(b).reserve(kPointsCapacity);
  }
  for (int b = 0; b < kBuildings; ++b) {
    if (picture.scanned[b]) {
      CastRays(b, paintPoints(b));
      Shuffle(paintPoints(b));
    }
    if (b > 0 && picture.released[b - 1]) Release(b - 1);
  }
  if (picture.released[kBuildings - 1]) Release(kBuildings - 1);
  // The building being built shows a random part of its points: the list was shuffled.
  for (int b = 0; b < kBuildings; ++b) {
    std::vector<Points>& points = paintPoints(b);
    const int k = RemovedCount(static_cast<int>(points.size()), picture.removedShare[b]);
    points.erase(points.begin(), points.begin() + k);
  }
  startRoutine(_PaintBuildings());
}

void MapManager::Release(int group) {
  for (auto& a : animals(group))
    if (AnimalsOnMap* animal = a.get()) animal->GoToCenter();
}

void MapManager::SetBuildingsLayer(int layer) {
  for (int b = 0; b < kBuildings; ++b)
    if (engine::GameObject* go = building(b).get()) go->layer = layer;
}

// ---- The scan ----

void MapManager::CastRays(int b, std::vector<Points>& points) {
  SetBuildingsLayer(0);
  if (engine::GameObject* go = building(b).get()) go->layer = kScanLayer;
  const Markers& m = markers(b);
  engine::GameObject *m0 = m[0].get(), *m1 = m[1].get(), *m2 = m[2].get(), *m3 = m[3].get();
  if (!m0 || !m1 || !m2 || !m3) return;
  engine::Transform* parent = m1->transform().parent();
  const auto local = [parent](const engine::Vec3& world) {
    return parent ? parent->inverseTransformPoint(world) : world;
  };
  const engine::Vec3 p = m1->transform().position();
  const engine::Vec3 right = m1->transform().right(), forward = m1->transform().forward();
  const float startX = m1->transform().localPosition().x, endX = m2->transform().localPosition().x;
  const float endZ = m3->transform().localPosition().z, y = m0->transform().localPosition().y;
  float rowZ = m1->transform().localPosition().z;
  if (rowZ > endZ) return;

  engine::Transform& probe = m0->transform();
  int row = 0, column = 0, rays = 0;
  do {
    float x = local(p - right * (kGridSpacing * static_cast<float>(column))).x;
    if (x < endX) {  // past M2: the next row
      ++row;
      rowZ = local(p + forward * (kGridSpacing * static_cast<float>(row))).z;
      column = 0;
      x = startX;
    }
    probe.setLocalPosition(engine::Vec3(x, y, rowZ));
    const engine::Vec3 origin = probe.position() + probe.forward() * kRayBack;
    const int hits = engine::Physics::raycastAll(origin, -probe.forward(), kRayLength, 1u << kScanLayer,
                                                 m_Results.data(), static_cast<int>(m_Results.size()));
    if (hits > 0) points.push_back({m_Results[0].point, m_Results[0].normal});  // nearest first
    if (++rays >= kMaxRays) {
      engine::Log::warning("Error -> MapManager , CastRays");
      break;
    }
    ++column;
  } while (rowZ <= endZ);
}

// ---- Routines ----

engine::Routine MapManager::_ShowTapToContinue() {
  co_await engine::waitSeconds(kPromptDelay);
  if (engine::GameObject* go = tapToContinue.get()) go->setActive(true);
  if (engine::GameObject* go = tapToContinueButton.get()) go->setActive(true);
}

// Each point gets a random one of the four paint channels.
engine::Routine MapManager::_PaintBuildings() {
  co_await _waitForEndOfFrame;
  for (int b = 0; b < kBuildings; ++b) {
    engine::PaintTarget* target = paintTarget(b).get();
    for (const Points& point : paintPoints(b)) {
      brush.channel = engine::Random::range(0, 4);
      engine::Painter::paint(point.hitPoint, point.hitNormal, brush, target);
    }
  }
}

// ---- Continue ----

void MapManager::TapToContinueButton() {
  if (leaving_) return;  // one way out, however often the prompt is tapped
  leaving_ = true;
  ScenesTransition* transition = ScenesTransition::_instance.get();
  if (transition && transition->animationType == ScenesTransition::AnimationType::FadeInOut) {
    transition->ActivateFadeInAnimation([] { engine::World::current().loadScene(kGameplayScene); });
    return;
  }
  // The strips are cut from this frame once it is drawn, before the scene goes.
  if (transition) startRoutine(ScenesTransition::CaptureScreen());
  startRoutine(_LoadGameplayScene());
}

engine::Routine MapManager::_LoadGameplayScene() {
  co_await _waitForEndOfFrame;
  engine::World::current().loadScene(kGameplayScene);
}

// ---- The four of each ----

MapManager::Object& MapManager::building(int b) {
  Object* all[] = {&building1, &building2, &building3, &building4};
  return *all[b];
}
MapManager::Markers& MapManager::markers(int b) {
  Markers* all[] = {&building1RaycastDirection, &building2RaycastDirection, &building3RaycastDirection,
                    &building4RaycastDirection};
  return *all[b];
}
MapManager::Object& MapManager::animalsParent(int g) {
  Object* all[] = {&animals1Parent, &animals2Parent, &animals3Parent, &animals4Parent};
  return *all[g];
}
MapManager::Target& MapManager::paintTarget(int b) {
  Target* all[] = {&building1PaintTarget, &building2PaintTarget, &building3PaintTarget, &building4PaintTarget};
  return *all[b];
}
std::vector<MapManager::Points>& MapManager::paintPoints(int b) {
  std::vector<Points>* all[] = {&paintPointsBuilding1, &paintPointsBuilding2, &paintPointsBuilding3,
                                &paintPointsBuilding4};
  return *all[b];
}
std::vector<engine::Handle<AnimalsOnMap>>& MapManager::animals(int g) {
  std::vector<engine::Handle<AnimalsOnMap>>* all[] = {&animals1, &animals2, &animals3, &animals4};
  return *all[g];
}
