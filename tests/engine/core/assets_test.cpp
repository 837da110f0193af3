#include "engine/core/assets.h"

#include <gtest/gtest.h>

#include "engine/core/registry.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

enum class Mode { Slow, Fast };
constexpr auto enumNames(Mode) { return std::array{std::pair{"Slow", Mode::Slow}, std::pair{"Fast", Mode::Fast}}; }

struct TestTuning {
  float speed = 0;
  Mode mode = Mode::Slow;
  Color tint;
  std::vector<std::string> names;
  template <class V>
  void reflect(V& v) {
    v("speed", speed, kRequired);
    v("mode", mode);
    v("tint", tint);
    v("names", names);
  }
};
HW_ASSET(TestTuning);

class TestPart : public Component {
 public:
  float speed = 0;
  std::shared_ptr<TestTuning> tuning;
  Handle<GameObject> head;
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

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRoot_ = Assets::root();
    Assets::setRoot(std::string(HOGWASH_FIXTURES_DIR) + "/assets");
  }
  void TearDown() override { Assets::setRoot(previousRoot_); }
  std::string previousRoot_;
  World world;
};

TEST_F(AssetsTest, SettingsAssetLoadsOnceWithEnumsAndColours) {
  auto t = Assets::load<TestTuning>("settings/tuning.json");
  EXPECT_FLOAT_EQ(t->speed, 2.5f);
  EXPECT_EQ(t->mode, Mode::Fast);
  EXPECT_NEAR(t->tint.g, 128 / 255.0f, 1e-6);
  EXPECT_EQ(t->names, (std::vector<std::string>{"a", "b"}));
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
  EXPECT_EQ(logic->firstPig->gameObject().getComponents<TestPart>().size(), 1u);
  EXPECT_FALSE(logic->sawPigAwake);
  EXPECT_EQ(logic->firstPig->awakeCount, 1);
  // The pig's own reference resolves inside its own instance.
  ASSERT_TRUE(logic->firstPig->head);
  EXPECT_NEAR(logic->firstPig->head->transform().position().z, 2.6f, 1e-5);
  // The inactive pig has not woken.
  GameObject* pig2 = root->transform().find("Pig 2") ? &root->transform().find("Pig 2")->gameObject() : nullptr;
  ASSERT_TRUE(pig2);
  EXPECT_EQ(pig2->getComponent<TestPart>()->awakeCount, 0);
  // Instances are independent.
  GameObject* again = world.instantiate(level);
  again->getComponent<TestLevel>()->firstPig->speed = 9;
  EXPECT_FLOAT_EQ(logic->firstPig->speed, 4.0f);
}

TEST_F(AssetsTest, TemplatePrototypeIsInert) {
  Template pig = Assets::loadTemplate("templates/pig.json");
  auto* part = pig->prototypeComponent<TestPart>();
  ASSERT_TRUE(part);
  EXPECT_FLOAT_EQ(part->speed, 1.0f);
  EXPECT_EQ(part->awakeCount, 0);
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(AssetsTest, LoadErrorsNameFilePathAndFault) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"broken/unknown_field.json", "broken/unknown_field.json: .components[0].sped: unknown field"},
      {"broken/wrong_type.json", "broken/wrong_type.json: .components[0].speed: expected a number"},
      {"broken/dangling.json", "broken/dangling.json: .components[0].edge: dangling reference 'Nowhere'"},
      {"broken/missing_required.json", "broken/missing_required.json: .components[0].pigTemplate: missing required"},
      {"broken/unknown_type.json", "unknown component type 'NoSuchComponent'"},
      {"broken/not_json.json", "broken/not_json.json: invalid JSON"},
  };
  for (auto& c : cases) {
    try {
      Template t = Assets::loadTemplate(c.file);
      world.instantiate(t);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(world.roots().empty());
  try {
    Assets::load<TestTuning>("broken/bad_enum.json");
    ADD_FAILURE() << "bad enum loaded";
  } catch (const AssetError& e) {
    EXPECT_NE(std::string(e.what()).find(".mode: expected one of: Slow, Fast"), std::string::npos) << e.what();
  }
}

TEST_F(AssetsTest, PathsCannotLeaveTheAssetsFolder) {
  EXPECT_THROW(Assets::resolve("../secret.json"), AssetError);
  EXPECT_THROW(Assets::resolve("/etc/passwd"), AssetError);
}

TEST_F(AssetsTest, CheckAllReportsEveryBrokenFile) {
  auto problems = Assets::checkAll();
  std::string all = Assets::joinErrors(problems);
  for (const char* f :
       {"unknown_field", "wrong_type", "dangling", "missing_required", "unknown_type", "not_json", "bad_enum"})
    EXPECT_NE(all.find(f), std::string::npos) << f << " not reported in:\n" << all;
  EXPECT_EQ(all.find("templates/level.json"), std::string::npos) << all;
}

}  // namespace
