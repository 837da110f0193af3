// Baking ahead from templates: the surface that builds the layout later finds the very
// mesh it would bake, and bakes itself when the layout changed on the way.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_bake_ahead.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/navigation.h"
#include "tests/support/source_paths.h"
#include "tests/support/test_dir.h"

using namespace engine;

namespace {

// Builds the surface on its object while the template is being made, as a level does.
class BuildAtAwake : public Component {
 public:
  void Awake() override {
    auto* s = getComponent<NavMeshSurface>();
    s->layerMask = 1 << 9;
    s->build();
  }
};
HW_COMPONENT(BuildAtAwake);

// A script that moves the named child before the surface builds (the worker cannot know).
class ShiftAtAwake : public Component {
 public:
  std::string child;
  Vec3 by{0};
  template <class V>
  void reflect(V& v) {
    v("child", child);
    v("by", by);
  }
  void Awake() override {
    Transform* t = transform().find(child);
    t->setLocalPosition(t->localPosition() + by);
  }
};
HW_COMPONENT(ShiftAtAwake);

const char* const kFiles[][2] = {
    {"templates/pad.json",
     R"({"name": "Pad", "layer": 9, "components": [{"type": "NavGeometry", "shape": "Disc", "radius": 3}]})"},
    {"templates/post.json", R"({
      "name": "Post",
      "components": [{"type": "NavMeshObstacle", "shape": "Cylinder", "radius": 0.4, "height": 2}],
      "children": [{"name": "Rail", "position": [1, 0, 0], "rotation": [0, 30, 0], "scale": [1, 1, 2],
                    "components": [{"type": "NavMeshObstacle", "size": [2, 1, 0.3]}]}]})"},
    // Nested instances with their overrides, left-out parts, a turned and moved root.
    {"levels/field.json", R"({
      "name": "Field", "position": [1, 0, -2], "rotation": [0, 15, 0],
      "components": [{"type": "NavMeshSurface", "agentRadius": 0.35}, {"type": "BuildAtAwake"}],
      "children": [
        {"name": "Ground", "layer": 9, "components": [{"type": "NavGeometry", "size": [20, 0.02, 20]}]},
        {"template": "templates/pad.json", "name": "Pad", "position": [12, 0.3, 0], "scale": 1.5},
        {"template": "templates/post.json", "position": [3, 0, 3], "rotation": [0, 45, 0], "scale": [1.2, 1, 1.2],
         "components": [{"type": "NavMeshObstacle", "radius": 0.6}]},
        {"template": "templates/post.json", "position": [-4, 0, 2], "active": false},
        {"template": "templates/post.json", "position": [-4, 0, -3],
         "components": [{"type": "NavMeshObstacle", "carve": false}]},
        {"name": "Off", "layer": 9, "components": [{"type": "NavGeometry", "enabled": false, "size": [40, 1, 2]}]},
        {"name": "Other Layer", "layer": 3, "components": [{"type": "NavGeometry", "size": [2, 1, 40]}]}
      ]})"},
    // Ground and an obstacle that a scene holds, beside a level that holds only the surface.
    {"scenes/yard.json", R"({"scene": "Yard", "objects": [
        {"name": "Yard Ground", "layer": 9, "position": [0, 0.5, 0],
         "components": [{"type": "NavGeometry", "shape": "Plane", "size": [16, 0, 16]}]},
        {"template": "templates/post.json", "position": [2, 0.5, -2]}]})"},
    {"levels/bare.json", R"({"name": "Bare",
        "components": [{"type": "NavMeshSurface", "cellSize": 0.2}, {"type": "BuildAtAwake"}]})"},
    // A script at Awake moves the ground away from where the template puts it.
    {"levels/shifted.json", R"({
      "name": "Shifted",
      "components": [{"type": "ShiftAtAwake", "child": "Ground", "by": [30, 0, 0]}],
      "children": [{"name": "Ground", "layer": 9,
                    "components": [{"type": "NavGeometry", "size": [10, 0.02, 10]},
                                   {"type": "NavMeshSurface"}, {"type": "BuildAtAwake"}]}]})"},
    // Large enough that its bake runs long: a surface or the program's end meets it running.
    {"levels/wide.json", R"({"name": "Wide", "layer": 9,
        "components": [{"type": "NavGeometry", "size": [60, 0.02, 60]},
                       {"type": "NavMeshSurface", "cellSize": 0.1}, {"type": "BuildAtAwake"}]})"},
};

class BakeAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = freshTestDir("hogwash-bake-ahead");
    for (const auto& [path, text] : kFiles) {
      std::filesystem::create_directories((dir / path).parent_path());
      std::ofstream(dir / path) << text;
    }
    Assets::setRoot(dir.string());
    forgetNavBakes();
  }
  void TearDown() override {
    NavBakeAhead::stop();
    forgetNavBakes();
    Assets::setRoot(source_paths::assets());
  }

  static NavLayout layout(const char* scene, const char* level) {
    NavLayout l;
    if (scene) l.scenes = {Assets::loadTemplate(scene)};
    l.objects = {Assets::loadTemplate(level)};
    l.layerMask = 1 << 9;
    return l;
  }
  // Makes the layout in a fresh world (the surface builds at Awake); the mesh it got.
  static std::vector<unsigned char> make(World& w, const char* scene, const char* level) {
    if (scene) {
      w.setScenes({scene});
      w.loadSceneNow(0);
    }
    w.instantiate(Assets::loadTemplate(level));
    std::vector<NavMeshSurface*> s = w.findObjectsOfType<NavMeshSurface>();
    return s.size() == 1 ? s[0]->meshData() : std::vector<unsigned char>{};
  }
};

TEST_F(BakeAheadTest, TheSurfaceAdoptsTheMeshBakedAheadWhichIsTheOneItWouldBake) {
  const struct {
    const char* scene;
    const char* level;
  } cases[] = {{nullptr, "levels/field.json"}, {"scenes/yard.json", "levels/bare.json"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    std::vector<unsigned char> own;
    {
      World w;
      own = make(w, c.scene, c.level);
    }
    ASSERT_FALSE(own.empty());
    forgetNavBakes();
    NavBakeAhead::bake({layout(c.scene, c.level)});
    NavBakeAhead::wait();
    const NavBakeCounts before = navBakeCounts();
    World w;
    EXPECT_EQ(make(w, c.scene, c.level), own);
    EXPECT_EQ(navBakeCounts().asked, before.asked + 1);
    EXPECT_EQ(navBakeCounts().run, before.run) << "the surface baked instead of adopting the mesh baked ahead";
  }
}

TEST_F(BakeAheadTest, AScriptThatMovesTheGroundAtAwakeMissesAndTheSurfaceBakesTheRightMesh) {
  NavBakeAhead::bake({layout(nullptr, "levels/shifted.json")});
  NavBakeAhead::wait();
  const NavBakeCounts before = navBakeCounts();
  World w;
  const std::vector<unsigned char> got = make(w, nullptr, "levels/shifted.json");
  EXPECT_EQ(navBakeCounts().run, before.run + 1);
  Vec3 on;
  EXPECT_TRUE(Navigation::samplePosition(Vec3(30, 0, 0), 0.5f, on)) << "the mesh is not on the moved ground";
  EXPECT_FALSE(Navigation::samplePosition(Vec3(0, 0, 0), 0.5f, on)) << "the mesh is where the template had it";
  forgetNavBakes();
  w.findObjectsOfType<NavMeshSurface>()[0]->build();
  EXPECT_EQ(w.findObjectsOfType<NavMeshSurface>()[0]->meshData(), got);
}

// Spins until a bake is under way on some thread (the worker's, here).
void untilABakeRuns() {
  while (navBakeCounts().running == 0) std::this_thread::yield();
}

TEST_F(BakeAheadTest, ASurfaceThatMeetsItsBakeRunningWaitsForItInsteadOfBakingAgain) {
  NavBakeAhead::bake({layout(nullptr, "levels/wide.json")});
  untilABakeRuns();
  const NavBakeCounts before = navBakeCounts();
  World w;
  EXPECT_FALSE(make(w, nullptr, "levels/wide.json").empty());
  EXPECT_EQ(navBakeCounts().run, before.run);
}

TEST_F(BakeAheadTest, TheProgramEndsCleanlyWithABakeUnderWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        NavBakeAhead::bake({layout(nullptr, "levels/wide.json"), layout(nullptr, "levels/field.json")});
        untilABakeRuns();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
