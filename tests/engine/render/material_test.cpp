// Shared materials from assets against per-renderer copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/image.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

using namespace engine;

namespace {

// Gives each test freshly written asset files and an empty cache. Tests here change a loaded
// material in place, so the cache is cleared on both sides to keep such a change out of the next
// test.
class MaterialAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    // Tests within one process reuse the path, which TearDown has emptied by then.
    root_ = std::filesystem::temp_directory_path() / ("hw_render_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "materials");
    std::filesystem::create_directories(root_ / "templates");
    write("materials/mud.json",
          R"({"type": "Material", "color": "#5a3a22", "specular": 0.8, "shininess": 48, "texture": "mud"})");
    // Two ways to use the same material: Body only names it, while Snout names it and also sets a
    // colour of its own.
    write("templates/pig.json", R"({"name": "Pig", "children": [
      {"name": "Body", "components": [{"type": "MeshRenderer", "mesh": "capsule", "radius": 0.4, "height": 1.2,
                                       "material": "materials/mud.json"}]},
      {"name": "Snout", "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [1, 0.6, 0.7],
                                        "material": "materials/mud.json", "flat": false}]}]})");
    Assets::setRoot(root_.string());
    Assets::clearCache();
  }
  void TearDown() override {
    Assets::clearCache();
    std::filesystem::remove_all(root_);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything loads it. The folder must already exist, since ofstream creates none.
  void write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
  std::filesystem::path root_;
};

TEST_F(MaterialAssets, TemplatesShareTheAssetUntilARendererAsksForItsOwn) {
  World w;
  Template t = Assets::loadTemplate("templates/pig.json");
  GameObject* a = w.instantiate(t);
  GameObject* b = w.instantiate(t);
  auto* bodyA = a->transform().find("Body")->gameObject().getComponent<MeshRenderer>();
  auto* bodyB = b->transform().find("Body")->gameObject().getComponent<MeshRenderer>();
  ASSERT_TRUE(bodyA && bodyB);
  EXPECT_EQ(bodyA->mesh, MeshKind::Capsule);
  EXPECT_FLOAT_EQ(bodyA->height, 1.2f);
  // Compares pointers: both bodies hold the very same material object, not equal copies.
  ASSERT_EQ(bodyA->sharedMaterial(), bodyB->sharedMaterial());
  const Material& mud = *bodyA->sharedMaterial();
  // 0x5a is 90, so red is about 0.353; the tolerance covers float rounding in the hex conversion.
  EXPECT_NEAR(mud.color.r, 0x5a / 255.0f, 1e-4f);
  EXPECT_FLOAT_EQ(mud.specular, 0.8f);
  EXPECT_EQ(mud.texture.name, "mud");

  // A change to the shared asset reaches both pigs.
  bodyA->sharedMaterial()->color = {0, 0, 1, 1};
  EXPECT_EQ(bodyB->drawnMaterial().color, (Color{0, 0, 1, 1}));

  // An own copy keeps the shared look and then goes its own way.
  bodyA->material().color = {1, 0, 0, 1};
  // The first material() call copied the shared asset, blue and specular 0.8 included, and only
  // the copy turned red. Body B and the asset itself stay blue.
  EXPECT_EQ(bodyA->drawnMaterial().color, (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(bodyA->drawnMaterial().specular, 0.8f);
  EXPECT_EQ(bodyB->drawnMaterial().color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(bodyA->sharedMaterial()->color, (Color{0, 0, 1, 1}));

  // Sharing again drops the copy.
  bodyA->setSharedMaterial(bodyB->sharedMaterial());
  EXPECT_FALSE(bodyA->hasOwnMaterial());
  EXPECT_EQ(bodyA->drawnMaterial().color, (Color{0, 0, 1, 1}));
}

// A colour beside the material in the template acts like a call to material(): each instance
// starts with a separate copy of mud in that colour, so repainting one snout leaves the other
// alone.
TEST_F(MaterialAssets, ColourShortcutGivesEachInstanceItsOwnMaterial) {
  World w;
  Template t = Assets::loadTemplate("templates/pig.json");
  auto* snoutA = w.instantiate(t)->transform().find("Snout")->gameObject().getComponent<MeshRenderer>();
  auto* snoutB = w.instantiate(t)->transform().find("Snout")->gameObject().getComponent<MeshRenderer>();
  EXPECT_FALSE(snoutA->flat);
  // The template lists three numbers; the missing alpha becomes 1.
  EXPECT_EQ(snoutA->drawnMaterial().color, (Color{1, 0.6f, 0.7f, 1}));
  EXPECT_FLOAT_EQ(snoutA->drawnMaterial().specular, 0.8f);  // the rest comes from the named material
  snoutA->material().color = {0, 1, 0, 1};
  EXPECT_EQ(snoutB->drawnMaterial().color, (Color{1, 0.6f, 0.7f, 1}));
}

TEST_F(MaterialAssets, BadMaterialFieldsAreReportedWithTheFile) {
  write("materials/bad.json", R"({"type": "Material", "colour": [1, 0, 0]})");
  try {
    Assets::load<Material>("materials/bad.json");
    // Reached only if load() returns normally. FAIL records the failure and returns from the test
    // without throwing, so the handler below does not see it.
    FAIL() << "an unknown field must be an error";
  } catch (const AssetError& e) {
    // The message gives the asset's path relative to the root, then the path of the field inside
    // the JSON.
    EXPECT_NE(std::string(e.what()).find("materials/bad.json: /colour: unknown field"), std::string::npos) << e.what();
  }
}

// The texture store is one for the whole process: the names a test adds are gone when the next starts.
class MaterialTextures : public ::testing::Test {
 protected:
  void SetUp() override { TextureStore::reset(); }
  void TearDown() override { TextureStore::reset(); }
};

// The name is looked up again on later calls, so an early miss, which yields id 0, does not stick
// once the texture is added.
TEST_F(MaterialTextures, UnknownTextureNameDrawsWhiteUntilItExists) {
  Material m;
  EXPECT_EQ(m.textureId(), 0);
  m.texture.name = "later";
  EXPECT_EQ(m.textureId(), 0);
  int id = TextureStore::add("later", std::make_shared<Image>());
  EXPECT_EQ(m.textureId(), id);
  // An id set directly wins over the earlier name: the result is 0 although the store still knows
  // "later".
  m.setTextureId(0);
  EXPECT_EQ(m.textureId(), 0);
}

}  // namespace
