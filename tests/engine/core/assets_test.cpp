/*
 * Exercises the asset loader against JSON fixtures: files are read into settings structs,
 * component templates and instances placed in a World. The reflected types at the top are the
 * loader's targets; each reflect pairs a JSON key with a member, so the same list drives parsing,
 * defaults and the field paths in fault texts. The fixture points the process-wide asset root at
 * the fixtures folder, while the cache behind Assets is shared state that some tests clear on
 * purpose. Tests then look at the instances, at pointer identity to see what is shared, or at the
 * exact text of a fault.
 */
#include "engine/core/assets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/build_settings.h"
#include "engine/core/json_reader.h"
#include "engine/core/registry.h"
#include "engine/core/tree_check.h"
#include "engine/core/world.h"
#include "tests/support/source_paths.h"

using namespace engine;

namespace {

enum class Mode { Slow, Fast };
// The labels are the spellings a file may use, and their order shows in the fault text "expected
// one of: Slow, Fast" checked below. The Mode argument only selects the overload.
constexpr auto enumNames(Mode) { return std::array{std::pair{"Slow", Mode::Slow}, std::pair{"Fast", Mode::Fast}}; }

struct TestTuning {
  float speed = 0;
  Mode mode = Mode::Slow;
  Color tint;
  std::vector<std::string> names;
  int count = 0;
  template <class V>
  void reflect(V& v) {
    // A field marked kRequired faults when the file leaves it out; the others keep their member
    // initialiser.
    v("speed", speed, kRequired);
    v("mode", mode);
    v("tint", tint);
    v("names", names);
    v("count", count);
  }
};
HW_ASSET(TestTuning);

class TestPart : public Component {
 public:
  float speed = 0;
  std::shared_ptr<TestTuning> tuning;
  Handle<GameObject> head;
  // Left out of reflect on purpose of the count: no file can set it, so it holds just the number
  // of times this component woke.
  int awakeCount = 0;
  template <class V>
  void reflect(V& v) {
    v("speed", speed);
    v("tuning", tuning);
    v("head", head);
  }
  void Awake() override { ++awakeCount; }
};
HW_COMPONENT(TestPart);

class TestLevel : public Component {
 public:
  Handle<GameObject> edge;
  Handle<TestPart> firstPig;
  Template pigTemplate;
  // Also stays false when firstPig did not resolve, so a test must check the handle before it
  // reads meaning into this flag.
  bool sawPigAwake = false;
  template <class V>
  void reflect(V& v) {
    v("edge", edge);
    v("firstPig", firstPig);
    v("pigTemplate", pigTemplate, kRequired);
  }
  // Children wake after their parent: their fields are set, their Awake not run yet.
  void Awake() override { sawPigAwake = firstPig && firstPig->awakeCount > 0; }
};
HW_COMPONENT(TestLevel);

// Plain values only: later instances copy what the first reading gave.
class TestLook : public Component {
 public:
  // The initialisers differ from the values the tests expect from the data, so a field that was
  // not read shows up as a wrong value.
  float size = 1;
  int untouched = 5;  // never named in the data
  Mode mode = Mode::Slow;
  Color tint;
  std::vector<std::string> names;
  std::shared_ptr<TestTuning> tuning;
  template <class V>
  void reflect(V& v) {
    v("size", size);
    v("untouched", untouched);
    v("mode", mode);
    v("tint", tint);
    v("names", names);
    v("tuning", tuning);
  }
};
HW_COMPONENT(TestLook);

// A settings asset that names a template, as the game's settings name its levels.
struct TestCatalogue {
  // A template held inside an asset is a shared pointer. With TestShelf::catalogue pointing back,
  // the two can keep each other alive.
  Template shelf;
  template <class V>
  void reflect(V& v) {
    v("shelf", shelf);
  }
};
HW_ASSET(TestCatalogue);

// Names the catalogue that names its template, and templates (its own among them).
class TestShelf : public Component {
 public:
  std::shared_ptr<TestCatalogue> catalogue;
  std::vector<Template> shelves;
  template <class V>
  void reflect(V& v) {
    v("catalogue", catalogue);
    v("shelves", shelves);
  }
};
HW_COMPONENT(TestShelf);

// Calls a method by name on a target, as an interface control does.
class TestCaller : public Component {
 public:
  Handle<GameObject> target;
  // The component name may be left out of the data, but target and method may not.
  std::string component, method;
  template <class V>
  void reflect(V& v) {
    v("target", target, kRequired);
    v("component", component);
    v("method", method, kRequired);
  }
  // The path is relative to this component; the report puts the component's own place in front, as
  // in /components/0/method.
  void checkCalls(TreeCheck& check) const { check.call(target, component, method, "/method"); }
};
HW_COMPONENT(TestCaller);

class TestReceiver : public Component {
 public:
  int pings = 0;
  void Ping() { ++pings; }
  // Only names entered in this table can be called from data. A misspelling such as "Pnig" is
  // therefore caught when the tree is checked, not when the control is used.
  static void methods(MethodTable<TestReceiver>& m) { m("Ping", &TestReceiver::Ping); }
};
HW_COMPONENT(TestReceiver);

// Templates under rules/ carry a TestLevel on their root.
[[maybe_unused]] const bool kRuleAdded =
    addTemplateRule({"rules/", [](const GameObject& root, TreeCheck& check) {
                       // Added while the globals are initialised, so the rule is in place before
                       // the tests run. It gives the fault expected of rules/bad.json.
                       if (!root.getComponent<TestLevel>())
                         check.error("/components", "a ruled root carries TestLevel");
                     }});

// Googletest builds a new fixture for each test, so each starts with an empty World. The asset
// root outlives the fixture, which is why it is saved and put back.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before setRoot replaces it, or TearDown would restore the fixtures folder.
    previousRoot_ = Assets::root();
    Assets::setRoot(std::string(source_paths::fixtures()) + "/assets");
  }
  void TearDown() override { Assets::setRoot(previousRoot_); }
  std::string previousRoot_;
  World world;
};

TEST_F(AssetsTest, SettingsAssetLoadsOnceWithEnumsAndColours) {
  auto t = Assets::load<TestTuning>("settings/tuning.json");
  EXPECT_FLOAT_EQ(t->speed, 2.5f);
  EXPECT_EQ(t->mode, Mode::Fast);
  // A byte channel of 128 scales to 128 / 255, about 0.502, hence a tolerance rather than an exact
  // match.
  EXPECT_NEAR(t->tint.g, 128 / 255.0f, 1e-6);
  EXPECT_EQ(t->names, (std::vector<std::string>{"a", "b"}));
  // Compares addresses: the second load has to hand out the same object, not an equal copy.
  EXPECT_EQ(Assets::load<TestTuning>("settings/tuning.json").get(), t.get());
}

TEST_F(AssetsTest, TemplateWithNestedInstancesOverridesAndReferences) {
  Template level = Assets::loadTemplate("templates/level.json");
  EXPECT_EQ(Assets::loadTemplate("templates/level.json").get(), level.get());  // parsed once
  GameObject* root = world.instantiate(level);
  auto* logic = root->getComponent<TestLevel>();
  ASSERT_TRUE(logic);
  EXPECT_EQ(root->name, "LEVEL 3");
  ASSERT_TRUE(logic->edge);
  EXPECT_EQ(logic->edge->name, "Edge");
  ASSERT_TRUE(logic->firstPig);
  EXPECT_EQ(logic->firstPig->gameObject().name, "Pig 1");
  EXPECT_FLOAT_EQ(logic->firstPig->speed, 4.0f);  // override over the pig's own 1.0
  EXPECT_EQ(logic->firstPig->gameObject().layer, 11);
  // An override has to change the pig's existing TestPart; adding a second component beside it
  // would make this 2.
  EXPECT_EQ(logic->firstPig->gameObject().getComponents<TestPart>().size(), 1u);
  // The level woke while the pig's count was still 0. The count of 1 on the next line shows the
  // pig woke later, within the same instantiate.
  EXPECT_FALSE(logic->sawPigAwake);
  EXPECT_EQ(logic->firstPig->awakeCount, 1);
  // The pig's own reference resolves inside its own instance, turned as the level places it.
  ASSERT_TRUE(logic->firstPig->head);
  const Vec3 head = logic->firstPig->head->transform().position();
  EXPECT_NEAR(head.x, 3.6f, 1e-5);
  EXPECT_NEAR(head.z, 2.f, 1e-5);
  // Forward is (sin yaw, 0, cos yaw), so x = -1 means a yaw of 270 degrees.
  EXPECT_NEAR(logic->edge->transform().forward().x, -1.f, 1e-5);  // a plain object's own turn
  // The inactive pig has not woken.
  GameObject* pig2 = root->transform().find("Pig 2") ? &root->transform().find("Pig 2")->gameObject() : nullptr;
  // The object and its component exist even while inactive; only Awake is held back.
  ASSERT_TRUE(pig2);
  EXPECT_EQ(pig2->getComponent<TestPart>()->awakeCount, 0);
  // Instances are independent.
  GameObject* again = world.instantiate(level);
  // Writes to the second instance and reads the first: a part shared between them would turn the 4
  // into 9.
  again->getComponent<TestLevel>()->firstPig->speed = 9;
  EXPECT_FLOAT_EQ(logic->firstPig->speed, 4.0f);
}

// Later instances copy plain values remembered from the first reading, so that memory must not be
// the first instance itself. The test spoils the first instance, then places two more and expects
// the data's values in both.
TEST_F(AssetsTest, LaterInstancesGetTheDataValuesNotTheFirstInstancesChanges) {
  Template looks = Assets::loadTemplate("templates/looks.json");
  Template level = Assets::loadTemplate("templates/level.json");
  GameObject* first = world.instantiate(looks);
  GameObject* firstLevel = world.instantiate(level);
  for (TestLook* l : first->getComponentsInChildren<TestLook>(true)) {
    // Each value differs from what later instances should hold, including untouched, which the
    // file does not name. A leak from the first instance would show as -1, Slow, "changed" or
    // null.
    l->size = -1, l->untouched = -1, l->mode = Mode::Slow, l->names = {"changed"}, l->tuning = nullptr;
    // Enabling is spoiled too: the Overridden object must still come out disabled below.
    l->setEnabled(true);
  }
  firstLevel->getComponent<TestLevel>()->firstPig->speed = -1;
  // Two rounds, so that a copy made from a copy is checked as well as the first one.
  for (int i = 0; i < 2; ++i) {
    GameObject* root = world.instantiate(looks);
    auto* own = root->getComponent<TestLook>();
    EXPECT_FLOAT_EQ(own->size, 2);
    // The 5 is the member's initialiser, kept because the data is silent about it.
    EXPECT_EQ(own->untouched, 5);
    EXPECT_EQ(own->mode, Mode::Fast);
    EXPECT_FLOAT_EQ(own->tint.r, 1);
    EXPECT_EQ(own->names, std::vector<std::string>{"x"});
    // Pointer equality: the copy shares the cached asset, although the first instance's pointer
    // was set to null.
    EXPECT_EQ(own->tuning, Assets::load<TestTuning>("settings/tuning.json"));
    auto* plain = root->transform().find("Plain")->gameObject().getComponent<TestLook>();
    EXPECT_FLOAT_EQ(plain->size, 3);
    EXPECT_EQ(plain->names, (std::vector<std::string>{"p", "q"}));
    EXPECT_TRUE(plain->enabled());
    auto* overridden = root->transform().find("Overridden")->gameObject().getComponent<TestLook>();
    EXPECT_FLOAT_EQ(overridden->size, 7);  // the override over the part's own 3
    // Only size is overridden; the list still comes from the part, so an override must not reset
    // its neighbours.
    EXPECT_EQ(overridden->names, (std::vector<std::string>{"p", "q"}));
    EXPECT_FALSE(overridden->enabled());
    // A component with references reads its data each time: its references reach its own instance.
    GameObject* again = world.instantiate(level);
    TestPart* pig = again->getComponent<TestLevel>()->firstPig.get();
    EXPECT_FLOAT_EQ(pig->speed, 4);
    // If the handle were copied from an earlier instance, it would point at that instance's head
    // instead of this one's.
    EXPECT_EQ(pig->head.get(), &pig->transform().find("Body/Head")->gameObject());
  }
}

// An asset and a template that name each other, and a template that names itself: the
// instances share them, and clearing the cache frees them all.
TEST_F(AssetsTest, AssetsAndTemplatesThatNameEachOtherGoWithTheCache) {
  // Weak pointers watch the two objects without keeping them alive, so expired() tells whether
  // something else still does.
  std::weak_ptr<const TemplateAsset> shelf;
  std::weak_ptr<TestCatalogue> catalogue;
  {
    Template t = Assets::loadTemplate("templates/shelf.json");
    shelf = t;
    for (int i = 0; i < 2; ++i) {  // the second instance copies what the first read
      // The function returns an object the caller owns. The unique_ptr frees it at the end of each
      // round, before the cache is cleared, so no instance holds the assets any longer.
      std::unique_ptr<GameObject> go(instantiateTemplate(*t, nullptr, nullptr, nullptr, true));
      auto* s = go->getComponent<TestShelf>();
      ASSERT_TRUE(s->catalogue);
      EXPECT_EQ(s->catalogue->shelf, t);
      EXPECT_EQ(s->shelves, std::vector<Template>{t});
      catalogue = s->catalogue;
    }
  }
  // By now the block has ended and its own Template is gone. What is left are the cache and the
  // references the shelf and the catalogue hold to each other, which reference counting alone
  // would not free.
  Assets::clearCache();
  EXPECT_TRUE(shelf.expired());
  EXPECT_TRUE(catalogue.expired());
}

// A template held past a cache clear gives its later instances the assets loaded since.
TEST_F(AssetsTest, ATemplateHeldPastACacheClearNamesTheAssetsLoadedSince) {
  Template looks = Assets::loadTemplate("templates/looks.json");
  // Placing one instance makes the template take its first reading before the clear. Without it
  // the loop below would start fresh and prove nothing about remembered assets.
  delete instantiateTemplate(*looks, nullptr, nullptr, nullptr, true);
  // The local Template keeps the template alive, while the cache forgets the settings asset it
  // names.
  Assets::clearCache();
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<GameObject> go(instantiateTemplate(*looks, nullptr, nullptr, nullptr, true));
    auto* look = go->getComponent<TestLook>();
    EXPECT_FLOAT_EQ(look->size, 2);
    ASSERT_TRUE(look->tuning);
    // The load here returns the asset cached since the clear. A template that still handed out the
    // older object would fail on the address, even with equal contents.
    EXPECT_EQ(look->tuning, Assets::load<TestTuning>("settings/tuning.json"));
  }
}

// The files a scene names, read ahead on a worker, are there when the main thread loads
// them, even once the files are gone; a broken one still reports its fault when loaded.
TEST_F(AssetsTest, ReadAheadLoadsWhatTheFilesNameAndLeavesFaultsToTheirLoad) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run side by side out of each other's folder. A copy
  // is needed because files are deleted further down.
  const fs::path dir = fs::temp_directory_path() / ("hogwash-read-ahead-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::copy(std::string(source_paths::fixtures()) + "/assets", dir, fs::copy_options::recursive);
  {
    // The scene names one good template and one broken one. The inner block closes the stream, so
    // the text is on disk before anything reads it.
    std::ofstream scene(dir / "scenes" / "ahead.json");
    scene << R"({ "objects": [ { "name": "Level", "components": [ { "type": "TestLevel",
                 "pigTemplate": "templates/level.json" } ] },
               { "name": "Broken", "components": [ { "type": "TestLevel",
                 "pigTemplate": "broken/duplicate_key.json" } ] } ] })";
  }
  Assets::setRoot(dir.string());
  // Records the fault of a plain load as the reference for the read-ahead case. Should the file
  // load after all, "loaded" is kept and the later comparison fails.
  const std::string brokenFault = [&] {
    try {
      Assets::loadTemplate("broken/duplicate_key.json");
    } catch (const AssetError& e) {
      return std::string(e.what());
    }
    return std::string("loaded");
  }();
  // The main thread loads beside the worker.
  Assets::clearCache();
  Assets::readAhead({"scenes/ahead.json"});
  // No wait comes before this, so the load may meet the worker at any point of its work. The
  // level, its pig and the pig's tuning must come out right either way.
  EXPECT_FLOAT_EQ(world.instantiate(Assets::loadTemplate("templates/level.json"))
                      ->getComponent<TestLevel>()
                      ->firstPig->tuning->speed,
                  2.5f);
  Assets::waitForReadAhead();
  // Drops what the main thread loaded itself, so that the next part can draw only on the second
  // read-ahead.
  Assets::clearCache();
  Assets::readAhead({"scenes/ahead.json"});
  Assets::waitForReadAhead();
  // With these files gone, the loads below can succeed only from what the worker kept. Only the
  // scene was passed to readAhead; the level, the pig and the settings were reached through the
  // names inside the files.
  for (const char* f : {"scenes/ahead.json", "templates/level.json", "templates/pig.json", "settings/tuning.json"})
    fs::remove(dir / f);
  EXPECT_NO_THROW(world.instantiate(Assets::loadTemplate("templates/level.json")));
  EXPECT_FLOAT_EQ(Assets::load<TestTuning>("settings/tuning.json")->speed, 2.5f);
  EXPECT_NO_THROW(Assets::loadTemplate("scenes/ahead.json"));
  try {
    Assets::loadTemplate("broken/duplicate_key.json");
    ADD_FAILURE() << "a broken file loaded";
  } catch (const AssetError& e) {
    // The broken file stays on disk, and its fault must read the same as without read-ahead, word
    // for word.
    EXPECT_EQ(e.what(), brokenFault);
  }
  // Clearing the cache stops a read-ahead under way; nothing it parsed stays.
  Assets::readAhead({"scenes/ahead.json"});
  Assets::clearCache();
  // The level's file was deleted above, so a load could succeed only from something still cached.
  // The throw shows that nothing was.
  EXPECT_THROW(Assets::loadTemplate("templates/level.json"), AssetError);
  fs::remove_all(dir);
}

TEST_F(AssetsTest, TemplatePrototypeIsInert) {
  Template pig = Assets::loadTemplate("templates/pig.json");
  // Reads a component straight from the template, without placing it: the speed is the pig's own
  // 1.0, not the 4.0 that the level sets on its instance.
  auto* part = pig->prototypeComponent<TestPart>();
  ASSERT_TRUE(part);
  EXPECT_FLOAT_EQ(part->speed, 1.0f);
  EXPECT_EQ(part->awakeCount, 0);
  EXPECT_TRUE(world.roots().empty());
}

// Loads a template and places it, or a settings asset: the first fault's text, or "" when it loads.
std::string loadFault(World& world, const std::string& file) {
  try {
    // Inside the try because malformed JSON already throws here, before a loader is chosen.
    const Json& j = Assets::readJson(file);
    // The top-level "type" picks the loader. A file without one, or with another type, is treated
    // as a template and placed in the world.
    if (j.is_object() && j.contains("type") && j["type"] == "TestTuning")
      Assets::load<TestTuning>(file);
    else if (j.is_object() && j.contains("type") && j["type"] == "BuildSettings")
      Assets::load<BuildSettings>(file);
    else
      world.instantiate(Assets::loadTemplate(file));
  } catch (const AssetError& e) {
    // Only AssetError becomes text. Another exception would escape and fail the calling test,
    // which keeps unplanned errors visible.
    return e.what();
  }
  return "";
}

TEST_F(AssetsTest, LoadErrorsNameFilePathAndFault) {
  // The expected text is searched for within the fault, so it may leave out the start, as the
  // unknown component type does. Its form is file, then the path to the field, then the reason:
  // /components/0/sped is the key "sped" in the first component.
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"broken/unknown_field.json", "broken/unknown_field.json: /components/0/sped: unknown field"},
      {"broken/wrong_type.json", "broken/wrong_type.json: /components/0/speed: expected a number"},
      {"broken/dangling.json", "broken/dangling.json: /components/0/edge: dangling reference 'Nowhere'"},
      {"broken/missing_required.json", "broken/missing_required.json: /components/0/pigTemplate: missing required"},
      {"broken/unknown_type.json", "/components/0/type: unknown component type 'NoSuchComponent'"},
      {"broken/not_json.json", "broken/not_json.json: invalid JSON"},
      {"broken/bad_enum.json", "broken/bad_enum.json: /mode: expected one of: Slow, Fast"},
      // Inputs that once ended the program or overflowed: each is one line now.
      {"broken/number_beyond_double.json", "broken/number_beyond_double.json: /speed: number out of range"},
      {"broken/tiny_overflow.json", "broken/tiny_overflow.json: number out of range"},
      {"broken/int_beyond_32_bits.json", "broken/int_beyond_32_bits.json: /count: expected a whole number that fits"},
      {"broken/enum_number_unknown.json", "broken/enum_number_unknown.json: /mode: expected one of: Slow, Fast"},
      {"broken/duplicate_key.json", "broken/duplicate_key.json: /speed: duplicate key"},
      {"broken/deep_children.json",
       "broken/deep_children.json: /children/0/children/0/children/0/children/0/"
       "children/0/children/0/...: nested deeper than 128 levels"},
      {"broken/position_huge.json", "broken/position_huge.json: /children/0/position: expected [x, y, z]"},
      {"broken/scale_huge.json", "broken/scale_huge.json: /children/0/scale: expected [x, y, z]"},
      {"broken/start_scene_99.json", "broken/start_scene_99.json: /startScene: no scene with build index 99"},
      {"broken/scene_missing.json", "broken/scene_missing.json: /scenes/1: scenes/none.json: file not found"},
  };
  for (auto& c : cases) {
    std::string fault = loadFault(world, c.file);
    EXPECT_NE(fault.find(c.expected), std::string::npos) << c.file << ": " << fault;
    EXPECT_EQ(fault.find('\n'), std::string::npos) << c.file << " gave more than one line: " << fault;
  }
  // The cases share one world, so this also shows that no failed load left part of its tree
  // behind.
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(AssetsTest, NestingOfAnyDepthNeitherCrashesNorPasses) {
  // Each step opens an object and an array, so 129 gives 258 open brackets and 30000 gives 60000.
  // The second is meant for a reader that recurses per level and could run out of stack.
  for (int depth : {129, 30000}) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"children\": [";
    // Closes what was opened, so the text is well formed and depth is its only fault. Two steps
    // would give {"children": [{"children": []}]}.
    for (int i = 0; i < depth; ++i) text += "]}";
    std::string error;
    EXPECT_FALSE(readDesignJson(text, "deep.json", error));
    EXPECT_NE(error.find("nested deeper than 128 levels"), std::string::npos) << error;
  }
  std::string error;
  // The counterpart: four levels pass, and a trailing comment is accepted although strict JSON has
  // none.
  EXPECT_TRUE(readDesignJson("{\"a\": [[[1]]]} // a comment", "ok.json", error)) << error;
}

// A nested template names the object that places it with "^", and "^/Child" below it.
TEST_F(AssetsTest, OwnerReferenceReachesTheObjectThatPlacesTheTemplate) {
  GameObject* screen = world.instantiate(Assets::loadTemplate("calls/screen.json"));
  GameObject& panel = screen->transform().find("Panel")->gameObject();
  EXPECT_EQ(panel.getComponent<TestCaller>()->target.get(), screen);
  // Knob lies below Panel, yet its "^" still means the object that placed the whole template. The
  // target is the Lamp under the screen, not something under Panel.
  EXPECT_EQ(panel.transform().find("Knob")->gameObject().getComponent<TestCaller>()->target.get(),
            &screen->transform().find("Lamp")->gameObject());
  // Placed alone, nothing owns it.
  EXPECT_NE(loadFault(world, "calls/panel.json").find("calls/panel.json: /components/0/target: dangling reference '^'"),
            std::string::npos);
}

TEST_F(AssetsTest, CallsByNameMustReachAMethod) {
  struct Case {
    const char* file;
    // A list, because one load can report several faults: the screen without a receiver must name
    // both the panel's call and the knob's.
    std::vector<std::string> expected;
  } cases[] = {
      {"calls/screen_misspelt.json",
       {"calls/panel_misspelt.json: /components/0/method: no method \"Pnig\" on TestReceiver"}},
      {"calls/screen_without_receiver.json",
       {"calls/panel.json: /components/0/method: 'Screen' has no TestReceiver",
        "calls/panel.json: /children/0/components/0/method: no component of 'Lamp' has a method \"Ping\""}},
      {"rules/bad.json", {"rules/bad.json: /components: a ruled root carries TestLevel"}},
  };
  for (auto& c : cases) {
    std::string fault = loadFault(world, c.file);
    for (auto& e : c.expected) EXPECT_NE(fault.find(e), std::string::npos) << c.file << ": " << fault;
  }
  // Checked before rules/ok.json is loaded, since that one succeeds and adds a root to the world.
  EXPECT_TRUE(world.roots().empty());
  EXPECT_EQ(loadFault(world, "rules/ok.json"), "");
}

TEST_F(AssetsTest, PathsCannotLeaveTheAssetsFolder) {
  // Both ways out are refused with an error: climbing with ".." and naming an absolute path.
  EXPECT_THROW(Assets::resolve("../secret.json"), AssetError);
  EXPECT_THROW(Assets::resolve("/etc/passwd"), AssetError);
}

TEST_F(AssetsTest, CheckAllReportsEveryBrokenFileOnce) {
  // Faults come back as a list instead of an exception, so one broken file does not hide the next.
  auto problems = Assets::checkAll();
  std::string all = Assets::joinErrors(problems);
  // Walks the folder rather than a fixed list, so a fixture added to broken/ must be reported too
  // or this test fails.
  for (const auto& e : std::filesystem::directory_iterator(std::string(source_paths::fixtures()) + "/assets/broken"))
    EXPECT_NE(all.find("broken/" + e.path().filename().string()), std::string::npos)
        << e.path() << " not reported in:\n"
        << all;
  EXPECT_NE(all.find("calls/panel_misspelt.json: /components/0/method: no method \"Pnig\""), std::string::npos) << all;
  EXPECT_NE(all.find("rules/bad.json: /components"), std::string::npos) << all;
  // Good files pass, and a template checked alone leaves its owner references to its placers.
  for (const char* good : {"templates/level.json", "calls/screen.json", "dangling reference '^'", "rules/ok.json"})
    EXPECT_EQ(all.find(good), std::string::npos) << good << " in:\n" << all;
  // A set drops repeats, so equal sizes mean that no problem was listed twice, for instance once
  // for a template and again for a file that names it.
  std::set<std::string> unique(problems.begin(), problems.end());
  EXPECT_EQ(unique.size(), problems.size()) << all;
}

}  // namespace
