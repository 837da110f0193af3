#pragma once
// The farm map: a short interlude that shows the player's farm growing. Four
// buildings are painted over three visits each, one after the other, and each
// building's group of animals starts to roam once the building has been shown
// complete. Nothing of the picture is stored: every visit rebuilds it from the
// visit counter of the save record, which is counted and saved at once. After
// 1 s a prompt appears; tapping it leaves for the gameplay scene.
//
// A building is painted where a grid of rays hits it. Its four scan markers
// share one parent T: M1 is the first grid point (columns run from it against
// its right axis until they pass M2, rows along its forward axis until they pass
// M3, 1.5 units apart), M0 gives the height and the direction the rays come from
// (along its forward axis, towards it).
#include <array>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/fx/texture_paint.h"
#include "engine/physics/physics.h"
#include "game/flow/save_when_away.h"

struct PlayerSavesData;
class AnimalsOnMap;

class MapManager : public engine::Component {
 public:
  struct Points {
    engine::Vec3 hitPoint{0};
    engine::Vec3 hitNormal{0};
  };
  using Object = engine::Handle<engine::GameObject>;
  using Markers = std::array<Object, 4>;
  using Target = engine::Handle<engine::PaintTarget>;

  static constexpr int kBuildings = 4;
  static constexpr int kVisitsPerBuilding = 3;
  static constexpr int kGameplayScene = 1;
  static constexpr int kNavigationLayer = 9;  // buildings at rest
  static constexpr int kScanLayer = 12;       // the building being scanned, alone
  static constexpr float kGridSpacing = 1.5f;
  static constexpr int kMaxRays = 10000;
  static constexpr float kPromptDelay = 1;
  static constexpr int kPointsCapacity = 100;

  // Designer data
  Object tapToContinue, tapToContinueButton;
  Object building1, building2, building3, building4;
  Markers building1RaycastDirection, building2RaycastDirection, building3RaycastDirection, building4RaycastDirection;
  Object animals1Parent, animals2Parent, animals3Parent, animals4Parent;
  engine::PaintBrush brush;
  Target building1PaintTarget, building2PaintTarget, building3PaintTarget, building4PaintTarget;
  bool debugSaves = false;
  int setMapSceneWasLoadedValue = 0;

  template <class V>
  void reflect(V& v) {
    v("tapToContinue", tapToContinue);
    v("tapToContinueButton", tapToContinueButton);
    v("building1", building1);
    v("building2", building2);
    v("building3", building3);
    v("building4", building4);
    v("building1RaycastDirection", building1RaycastDirection);
    v("building2RaycastDirection", building2RaycastDirection);
    v("building3RaycastDirection", building3RaycastDirection);
    v("building4RaycastDirection", building4RaycastDirection);
    v("animals1Parent", animals1Parent);
    v("animals2Parent", animals2Parent);
    v("animals3Parent", animals3Parent);
    v("animals4Parent", animals4Parent);
    v("brush", brush);
    v("building1PaintTarget", building1PaintTarget);
    v("building2PaintTarget", building2PaintTarget);
    v("building3PaintTarget", building3PaintTarget);
    v("building4PaintTarget", building4PaintTarget);
    v("debugSaves", debugSaves);
    v("setMapSceneWasLoadedValue", setMapSceneWasLoadedValue);
  }
  static void methods(engine::MethodTable<MapManager>& m) {
    m("TapToContinueButton", &MapManager::TapToContinueButton);
  }

  // Run time
  int mapSceneWasLoadedValue = 0;  // the visit counter after this visit, for display
  std::vector<engine::Handle<AnimalsOnMap>> animals1, animals2, animals3, animals4;
  std::vector<Points> paintPointsBuilding1, paintPointsBuilding2, paintPointsBuilding3, paintPointsBuilding4;
  std::array<engine::RaycastHit, 10> m_Results;
  std::shared_ptr<PlayerSavesData> playerSavesData;
  SaveWhenAway saveWhenAway_;
  decltype(engine::endOfFrame()) _waitForEndOfFrame = engine::endOfFrame();

  // What visit V shows: which buildings are scanned, the share of each one's
  // points left out, and which animal groups roam. A counter of 0 or less shows
  // the bare farm; from 13 on everything is done.
  struct Picture {
    std::array<bool, kBuildings> scanned{};
    std::array<float, kBuildings> removedShare{};
    std::array<bool, kBuildings> released{};
  };
  static Picture PictureFor(int visits);
  // How many of n points a share removes: n x share, rounded half to even.
  static int RemovedCount(int n, float share);
  // Swaps each entry with one at a random index of the whole list.
  static void Shuffle(std::vector<Points>& points);

  // The set-up runs when the scene's objects have all been made, so the
  // buildings' colliders and the animals are there to scan and release.
  void Start() override;
  void OnDestroy() override;
  void TapToContinueButton();

  // Casts the grid of rays of one building (0 to 3) and appends its hits.
  void CastRays(int building, std::vector<Points>& points);
  std::vector<Points>& paintPoints(int building);
  std::vector<engine::Handle<AnimalsOnMap>>& animals(int group);

 private:
  void CountVisit();
  void SetUpPaintPoints();
  void Release(int group);
  void SetBuildingsLayer(int layer);
  Object& building(int b);
  Markers& markers(int b);
  Object& animalsParent(int group);
  Target& paintTarget(int b);
  engine::Routine _ShowTapToContinue();
  engine::Routine _PaintBuildings();
  engine::Routine _LoadGameplayScene();

  bool leaving_ = false;
};
