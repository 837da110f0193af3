// The farm map: the picture each visit shows, the scan and its limits, the
// animals' release and roaming, the prompt and the way back, over the shipped
// scene (build index 3) and small worlds of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/core/camera.h"
#include "engine/core/files.h"
#include "engine/core/input.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "game/flow/gameplay_manager.h"
#include "game/flow/player_saves_data.h"
#include "game/flow/scenes_transition.h"
#include "game/ui/animals_on_map.h"
#include "game/ui/map_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_program.h"
#include "tests/support/source_paths.h"

namespace {

constexpr int kGameplay = 1, kFarmMap = 3;
using Picture = MapManager::Picture;

// ---- The visit-to-picture table ----

TEST(FarmMapPicture, EachVisitPaintsTheBuildingBeingBuiltAndReleasesTheFinishedOnesAnimals) {
  constexpr float T = 0.66f, TT = 0.33f;  // a third shown, two thirds shown
  struct Case {
    int visits;
    int scanned;  // buildings 1..scanned are scanned
    float removed[4];
    int released;  // groups 1..released roam
  } cases[] = {
      {INT_MIN, 0, {0, 0, 0, 0}, 0}, {-3, 0, {0, 0, 0, 0}, 0},  {0, 0, {0, 0, 0, 0}, 0},
      {1, 1, {T, 0, 0, 0}, 0},       {2, 1, {TT, 0, 0, 0}, 0},  {3, 1, {0, 0, 0, 0}, 0},
      {4, 2, {0, T, 0, 0}, 1},       {5, 2, {0, TT, 0, 0}, 1},  {6, 2, {0, 0, 0, 0}, 1},
      {7, 3, {0, 0, T, 0}, 2},       {8, 3, {0, 0, TT, 0}, 2},  {9, 3, {0, 0, 0, 0}, 2},
      {10, 4, {0, 0, 0, T}, 3},      {11, 4, {0, 0, 0, TT}, 3}, {12, 4, {0, 0, 0, 0}, 3},
      {13, 4, {0, 0, 0, 0}, 4},      {14, 4, {0, 0, 0, 0}, 4},  {1000, 4, {0, 0, 0, 0}, 4},
      {INT_MAX, 4, {0, 0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visits);
    const Picture p = MapManager::PictureFor(c.visits);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(p.scanned[b], b < c.scanned) << "building " << b + 1;
      EXPECT_FLOAT_EQ(p.removedShare[b], c.removed[b]) << "building " << b + 1;
      EXPECT_EQ(p.released[b], b < c.released) << "group " << b + 1;
    }
  }
}

TEST(FarmMapPicture, ThinningRoundsToTheNearestWholePoint) {
  struct Case {
    int n;
    float share;
    int removed;
  } cases[] = {{3, 0.33f, 1},  {1, 0.33f, 0},  {1, 0.66f, 1},    {0, 0.66f, 0}, {10, 0.66f, 7},
               {10, 0.33f, 3}, {12, 0.66f, 8}, {100, 0.33f, 33}, {7, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(MapManager::RemovedCount(c.n, c.share), c.removed) << c.n << " x " << c.share;
}

TEST(FarmMapPicture, ShuffleKeepsEveryPointAndMixesThem) {
  std::vector<MapManager::Points> points(40);
  for (int i = 0; i < 40; ++i) points[static_cast<size_t>(i)].hitPoint.x = static_cast<float>(i);
  engine::Random::seed(7);
  MapManager::Shuffle(points);
  std::vector<float> xs;
  for (auto& p : points) xs.push_back(p.hitPoint.x);
  int inPlace = 0;
  for (int i = 0; i < 40; ++i) inPlace += xs[static_cast<size_t>(i)] == static_cast<float>(i);
  std::sort(xs.begin(), xs.end());
  for (int i = 0; i < 40; ++i) EXPECT_EQ(xs[static_cast<size_t>(i)], static_cast<float>(i));
  EXPECT_LT(inPlace, 10);
  std::vector<MapManager::Points> none;
  MapManager::Shuffle(none);  // an empty list draws nothing and stays empty
  EXPECT_TRUE(none.empty());
}

// ---- The scan, in a small world ----

class FarmMapScan : public ::testing::Test {
 protected:
  // A wall of the given size facing -z with its grid markers over the front, as the
  // shipped buildings have them: T turned so local z runs up the wall.
  MapManager* build(engine::Vec3 wall, engine::Vec2 gridSize, bool collider = true) {
    engine::GameObject* b = world_.create("Building");
    b->layer = 9;
    if (collider) {
      auto* box = b->addComponent<engine::BoxCollider>();
      box->size = wall;
      box->center = {0, wall.y / 2, 0};
    }
    engine::GameObject* t = world_.create("Scan", &b->transform());
    t->transform().setLocalPosition({0, 0, -wall.z / 2});
    t->transform().setLocalEulerAngles({-90, 0, 0});
    engine::GameObject* m[4];
    for (int i = 0; i < 4; ++i) {
      std::string name = "M";
      name += std::to_string(i);
      m[i] = world_.create(name, &t->transform());
    }
    m[0]->transform().setLocalPosition({0, 1, 0});
    m[0]->transform().setLocalEulerAngles({-90, 0, 0});
    m[1]->transform().setLocalPosition({gridSize.x / 2, 0, 0.25f});
    m[2]->transform().setLocalPosition({-gridSize.x / 2, 0, 0.25f});
    m[3]->transform().setLocalPosition({0, 0, gridSize.y});
    engine::GameObject* go = world_.create("Map");
    go->setActive(false);  // no frame runs: the set-up stays off
    auto* mm = go->addComponent<MapManager>();
    mm->building1 = b;
    for (int i = 0; i < 4; ++i) mm->building1RaycastDirection[static_cast<size_t>(i)] = m[i];
    building_ = b;
    return mm;
  }
  engine::World world_;
  engine::GameObject* building_ = nullptr;
};

TEST_F(FarmMapScan, RaysOnAGridOneAndAHalfApartHitTheFrontOfTheWall) {
  // Columns at x = 2.5, 1, -0.5, -2 (then -3.5 is past M2), rows at z = 0.25, 1.75, 3.25,
  // and the first ray of the row beyond M3 (z 4.75, still on the 6-high wall).
  MapManager* mm = build({8, 6, 4}, {5, 4});
  std::vector<MapManager::Points> points;
  mm->CastRays(0, points);
  ASSERT_EQ(points.size(), 13u);
  for (const auto& p : points) {
    EXPECT_NEAR(p.hitPoint.z, -2, 1e-3f);
    EXPECT_NEAR(p.hitNormal.z, -1, 1e-3f);
  }
  EXPECT_NEAR(points[0].hitPoint.x, 2.5f, 1e-3f);
  EXPECT_NEAR(points[0].hitPoint.y, 0.25f, 1e-3f);
  EXPECT_NEAR(points[1].hitPoint.x, 1.0f, 1e-3f);
  EXPECT_NEAR(points[4].hitPoint.y, 1.75f, 1e-3f);
  EXPECT_NEAR(points[12].hitPoint.x, 2.5f, 1e-3f);
  EXPECT_NEAR(points[12].hitPoint.y, 4.75f, 1e-3f);
  EXPECT_EQ(building_->layer, MapManager::kScanLayer) << "the scanned building waits on layer 12";
}

TEST_F(FarmMapScan, AHugeGridStopsAfterTenThousandRaysWithTheWarning) {
  MapManager* mm = build({400, 400, 4}, {300, 300});  // 201 x 201 grid points
  LogCapture log;
  std::vector<MapManager::Points> points;
  mm->CastRays(0, points);
  EXPECT_EQ(points.size(), 10000u);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "warning: Error -> MapManager , CastRays"), 1);
}

TEST_F(FarmMapScan, ABuildingNoRayHitsGetsNoPointsAndNoMessage) {
  MapManager* mm = build({8, 6, 4}, {5, 4}, /*collider=*/false);
  LogCapture log;
  std::vector<MapManager::Points> points;
  mm->CastRays(0, points);
  EXPECT_TRUE(points.empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(FarmMapScan, MarkersPastEachOtherGiveNoRays) {
  MapManager* mm = build({8, 6, 4}, {5, -1});  // M3 below M1
  std::vector<MapManager::Points> points;
  mm->CastRays(0, points);
  EXPECT_TRUE(points.empty());
}

// ---- The shipped scene ----

class FarmMapScene : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("hogwash-map-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    engine::DataFolder::set(dir_.string());
    SaveSystem::ResetPath();
    engine::Assets::setRoot(source_paths::assets());
    engine::Log::setQuiet(true);
    engine::Random::seed(99);
    engine::Screen::setSize(540, 960);
    engine::Input::reset();
    ScenesTransition::capturedScreenshot.reset();
    ScenesTransition::fadeOutAnimation = false;
    GameplayManager::debugLevelOverride = nullptr;
    world_ = std::make_unique<engine::World>();
    world_->setScenes(engine::Assets::load<engine::BuildSettings>("settings/build.json")->scenes);
  }
  void TearDown() override {
    world_.reset();
    GameplayManager::debugLevelOverride = nullptr;
    engine::Log::setQuiet(false);
    SaveSystem::Flush();  // saves still being written go first
    std::filesystem::remove_all(dir_);
  }

  // Opens the map with this counter in the save file and runs its first frame.
  MapManager& open(int savedVisits) {
    auto save = PlayerSavesData::CreateNewSavesData();
    save->mapSceneWasLoaded = savedVisits;
    SaveSystem::SavePlayer(*save);
    SaveSystem::ResetPath();
    world_->loadSceneNow(kFarmMap);
    world_->frame(1.0f / 60);
    auto* mm = world_->findObjectOfType<MapManager>();
    EXPECT_NE(mm, nullptr);
    return *mm;
  }
  void advance(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) world_->frame(1.0f / 60);
  }
  // Share of the target's pixels with any paint on them.
  static float painted(const MapManager::Target& t) {
    const engine::Image* img = t ? t->image() : nullptr;
    if (!img) return -1;
    size_t n = 0;
    for (size_t i = 0; i < img->rgba.size(); i += 4)
      n += std::max({img->rgba[i], img->rgba[i + 1], img->rgba[i + 2], img->rgba[i + 3]}) > 64;
    return static_cast<float>(n) / static_cast<float>(img->rgba.size() / 4);
  }
  static std::array<MapManager::Target, 4> targets(MapManager& mm) {
    return {mm.building1PaintTarget, mm.building2PaintTarget, mm.building3PaintTarget, mm.building4PaintTarget};
  }

  std::filesystem::path dir_;
  std::unique_ptr<engine::World> world_;
};

// Visits 0 to 13 and beyond: the points left on each building, the paint they leave,
// and the counter saved at once.
TEST_F(FarmMapScene, EachVisitPaintsWhatItsCounterSays) {
  // The full scan of each building, from a visit that scans all and thins none.
  size_t full[4];
  MapManager& all = open(12);
  for (int b = 0; b < 4; ++b) {
    full[b] = all.paintPoints(b).size();
    EXPECT_GE(full[b], 6u) << "building " << b + 1 << " is hit by its grid";
    EXPECT_GT(painted(targets(all)[static_cast<size_t>(b)]), 0.85f) << "building " << b + 1 << " fully painted";
  }
  float shareOf[4][14];  // painted share by building and visit
  for (int saved = 0; saved <= 13; ++saved) {
    const int visit = saved + 1;
    SCOPED_TRACE(visit);
    MapManager& mm = open(saved);
    EXPECT_EQ(mm.mapSceneWasLoadedValue, visit);
    EXPECT_EQ(SaveSystem::LoadPlayer()->mapSceneWasLoaded, visit) << "saved at once";
    const Picture p = MapManager::PictureFor(visit);
    for (int b = 0; b < 4; ++b) {
      const size_t n = full[b];
      const size_t left =
          p.scanned[b] ? n - static_cast<size_t>(MapManager::RemovedCount(static_cast<int>(n), p.removedShare[b])) : 0;
      EXPECT_EQ(mm.paintPoints(b).size(), left) << "building " << b + 1;
      const float share = painted(targets(mm)[static_cast<size_t>(b)]);
      if (visit <= 13) shareOf[b][visit] = share;
      EXPECT_EQ(share > 0, left > 0) << "building " << b + 1;
    }
  }
  // A third, then two thirds, then all of each building, in turn.
  for (int b = 0; b < 4; ++b) {
    const int first = 3 * b + 1;
    EXPECT_LT(shareOf[b][first], shareOf[b][first + 1]) << "building " << b + 1;
    EXPECT_LT(shareOf[b][first + 1], shareOf[b][first + 2]) << "building " << b + 1;
  }
}

TEST_F(FarmMapScene, ACounterOutOfRangeShowsASoundFarmAndIsRepairedAtOnce) {
  struct Case {
    int saved, shown;
  } cases[] = {{-5, 1}, {INT_MIN, 1}, {INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    MapManager& mm = open(c.saved);
    EXPECT_EQ(mm.mapSceneWasLoadedValue, c.shown);
    EXPECT_EQ(SaveSystem::LoadPlayer()->mapSceneWasLoaded, c.shown);
    EXPECT_EQ(mm.paintPoints(0).empty(), false);
    EXPECT_EQ(mm.paintPoints(3).empty(), c.shown < 10);
  }
}

TEST_F(FarmMapScene, TheDevelopmentOverrideAppliesOnlyInsideTheEditor) {
  for (bool editor : {false, true}) {
    SCOPED_TRACE(editor);
    auto save = PlayerSavesData::CreateNewSavesData();
    save->mapSceneWasLoaded = 2;
    SaveSystem::SavePlayer(*save);
    GameplayManager::debugLevelOverride =
        editor ? engine::Assets::loadTemplate("templates/map/pig.json") : engine::Template{};
    world_->loadSceneNow(kFarmMap);
    auto* mm = world_->findObjectOfType<MapManager>();
    ASSERT_NE(mm, nullptr);
    mm->debugSaves = true;
    mm->setMapSceneWasLoadedValue = 9;
    world_->frame(1.0f / 60);
    EXPECT_EQ(mm->mapSceneWasLoadedValue, editor ? 9 : 3);
  }
}

TEST_F(FarmMapScene, TwoVisitsWithTheSameCounterPaintDifferentPoints) {
  MapManager& first = open(0);
  const std::vector<MapManager::Points> a = first.paintPointsBuilding1;
  MapManager& second = open(0);
  const std::vector<MapManager::Points> b = second.paintPointsBuilding1;
  ASSERT_EQ(a.size(), b.size());
  bool same = true;
  for (size_t i = 0; i < a.size(); ++i) same = same && a[i].hitPoint == b[i].hitPoint;
  EXPECT_FALSE(same);
}

// Groups stand still until their building has been shown complete; then they walk to
// the middle 0.5 s after the visit opens and roam about 8 s after that.
TEST_F(FarmMapScene, AnimalsOfFinishedBuildingsWalkToTheMiddleThenRoam) {
  struct Case {
    int visit;
    int released;
  } cases[] = {{1, 0}, {3, 0}, {4, 1}, {9, 2}, {12, 3}, {13, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.visit);
    MapManager& mm = open(c.visit - 1);
    std::vector<engine::Vec3> start[4];
    for (int g = 0; g < 4; ++g) {
      ASSERT_FALSE(mm.animals(g).empty()) << "group " << g + 1;
      for (auto& a : mm.animals(g)) start[g].push_back(a->transform().position());
    }
    advance(0.45f);
    for (int g = 0; g < 4; ++g)
      for (auto& a : mm.animals(g)) EXPECT_FALSE(a->agent->hasPath() || a->agent->pathPending()) << "group " << g + 1;
    advance(0.1f);
    for (int g = 0; g < 4; ++g)
      for (auto& a : mm.animals(g)) {
        const bool walking = a->agent->hasPath() || a->agent->pathPending();
        EXPECT_EQ(walking, g < c.released) << "group " << g + 1;
        if (walking) {
          EXPECT_NEAR(glm::length(a->agent->destination()), 0, 0.8f) << "to the middle";
        }
        EXPECT_FLOAT_EQ(a->changePointAfter, g < c.released ? 8.f : AnimalsOnMap::kStandStill);
      }
    advance(3);
    for (int g = 0; g < 4; ++g)
      for (size_t i = 0; i < mm.animals(g).size(); ++i) {
        const engine::Vec3 now = mm.animals(g)[i]->transform().position();
        const float moved = glm::length(now - start[g][i]);
        const float toMiddle = glm::length(start[g][i]) - glm::length(now);
        if (g < c.released) {
          EXPECT_GT(toMiddle, 1.0f) << "group " << g + 1 << " heads for the middle";
        } else {
          EXPECT_LT(moved, 1e-3f) << "group " << g + 1 << " stands still";
        }
      }
  }
  // The last case released everything: about 8 s after setting off each picks a roaming target.
  MapManager& mm = *world_->findObjectOfType<MapManager>();
  advance(5.2f);  // 8.6 s since the release
  for (int g = 0; g < 4; ++g)
    for (auto& a : mm.animals(g)) {
      EXPECT_GE(a->changePointAfter, AnimalsOnMap::kRoamMin);
      EXPECT_LE(a->changePointAfter, AnimalsOnMap::kRoamMax);
      EXPECT_GT(glm::length(a->agent->destination()), 0.8f) << "a roaming target, not the middle";
    }
}

TEST(FarmMapAnimal, ReleasedBeforeItsOwnCreationItStillWalksThenRoams) {
  engine::World world;
  engine::GameObject* go = world.create("Sheep");
  go->setActive(false);
  auto* animal = go->addComponent<AnimalsOnMap>();
  animal->GoToCenter();  // before its Awake: the routine's restart of the clock counts
  go->setActive(true);   // Awake: stand still, clock reset
  EXPECT_FLOAT_EQ(animal->changePointAfter, AnimalsOnMap::kStandStill);
  for (int i = 0; i < 33; ++i) world.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(animal->changePointAfter, 8.f);
  const float setOff = animal->lastPointChangeTime;
  EXPECT_NEAR(setOff, 0.5f, 0.03f);
  for (int i = 0; i < 8 * 60 + 6; ++i) world.frame(1.0f / 60);
  EXPECT_GT(animal->lastPointChangeTime, setOff) << "it picked a roaming target about 8 s later";
  EXPECT_GE(animal->changePointAfter, AnimalsOnMap::kRoamMin);
}

TEST_F(FarmMapScene, ThePromptShowsAfterOneSecondAndItsTapLeadsToTheGameplayScene) {
  using AT = ScenesTransition::AnimationType;
  for (AT kind : {AT::SwipeLeft, AT::FadeInOut}) {
    SCOPED_TRACE(static_cast<int>(kind));
    MapManager& mm = open(5);
    ASSERT_TRUE(ScenesTransition::_instance);
    ScenesTransition::_instance->animationType = kind;
    advance(0.9f);
    EXPECT_FALSE(mm.tapToContinue->activeInHierarchy());
    EXPECT_FALSE(mm.tapToContinueButton->activeInHierarchy());
    advance(0.15f);
    EXPECT_TRUE(mm.tapToContinue->activeInHierarchy());
    EXPECT_TRUE(mm.tapToContinueButton->activeInHierarchy());
    mm.TapToContinueButton();
    mm.TapToContinueButton();  // a second tap changes nothing
    // The fade hands over 0.31 s after it starts; the strips are cut from the frame of the tap.
    const int loaded = world_->scenesLoaded();
    int frames = 0;
    for (; frames < 60 && world_->scenesLoaded() == loaded; ++frames) world_->frame(1.0f / 60);
    EXPECT_EQ(world_->scenesLoaded(), loaded + 1);
    EXPECT_EQ(world_->activeScene(), kGameplay);
    if (kind == AT::FadeInOut) {
      EXPECT_GE(frames, 18);
      EXPECT_LE(frames, 21);
    } else {
      EXPECT_EQ(frames, 1);
    }
    world_ = std::make_unique<engine::World>();
    world_->setScenes(engine::Assets::load<engine::BuildSettings>("settings/build.json")->scenes);
    ScenesTransition::capturedScreenshot.reset();
  }
}

// The real program from a fresh data folder: the test player plays three levels, sees
// the farm map once, taps through it and plays on.
TEST(FarmMapProgram, TheTestPlayerReachesTheMapAfterTheThirdWinAndTapsThrough) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hogwash-map-program-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const auto r =
      runProgram("--headless --autoplay --ads consent=1 --seed 1 --levels 4 --seconds 400 --data-dir " + dir.string());
  ASSERT_EQ(r.status, 0) << r.out;
  const size_t third = r.out.find("level name=standard_3 result=win");
  const size_t map = r.out.find("farm map: visit 1");
  const size_t fourth = r.out.find("level name=standard_4 result=");
  ASSERT_NE(third, std::string::npos) << r.out;
  ASSERT_NE(map, std::string::npos) << r.out;
  ASSERT_NE(fourth, std::string::npos) << r.out;
  EXPECT_LT(third, map);
  EXPECT_LT(map, fourth);
  EXPECT_EQ(r.out.find("farm map: visit 2"), std::string::npos) << "one visit in four levels";
  std::ifstream in(dir / "savesData.json");
  EXPECT_EQ(nlohmann::json::parse(in).at("mapSceneWasLoaded").get<int>(), 1);
  fs::remove_all(dir);
}

}  // namespace
