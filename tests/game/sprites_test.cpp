// The game's icons: the sprite sheet the program registers at start-up, and
// every sprite the interface data names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/assets.h"
#include "engine/core/build_settings.h"
#include "engine/ui/atlas.h"
#include "tests/support/source_paths.h"

namespace fs = std::filesystem;
using engine::SpriteAtlas;

namespace {

class GameSprites : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Assets::setRoot(source_paths::assets());
    build_ = engine::Assets::load<engine::BuildSettings>("settings/build.json");
    for (const auto& sheet : build_->sprites) SpriteAtlas::addSheet(*sheet);
  }
  // The page pixel at the middle of a sprite.
  static const uint8_t* centre(const std::string& name) {
    static const uint8_t none[4] = {0, 0, 0, 0};
    const engine::Sprite* s = SpriteAtlas::byName(name);
    if (!s) {
      ADD_FAILURE() << "no sprite '" << name << "'";
      return none;
    }
    const engine::Image& page = *engine::TextureStore::get(s->texture);
    engine::Vec2 c = (s->uvMin + s->uvMax) * 0.5f * float(page.width);
    return &page.rgba[(static_cast<size_t>(c.y) * page.width + static_cast<size_t>(c.x)) * 4];
  }
  std::shared_ptr<engine::BuildSettings> build_;
};

TEST_F(GameSprites, TheSheetRegistersTheIconsWithTheCoinAtOne) {
  ASSERT_FALSE(build_->sprites.empty());
  ASSERT_GT(SpriteAtlas::count(), 1);
  EXPECT_EQ(SpriteAtlas::byIndex(1)->name, "coin");  // "<sprite=1>" is the coin in every text
  const uint8_t* coin = centre("coin");              // gold
  EXPECT_GT(coin[0], 200);
  EXPECT_GT(coin[1], 150);
  EXPECT_LT(coin[2], 170);
  const uint8_t* pig = centre("pig");  // the snout: pink
  EXPECT_GT(pig[0], 200);
  EXPECT_GT(pig[0], pig[1] + 60);
  for (int i = 0; i < SpriteAtlas::count(); ++i) {
    const engine::Sprite* s = SpriteAtlas::byIndex(i);
    EXPECT_EQ(s->size, engine::Vec2(128, 128)) << s->name;
  }
}

// Sprite names in "sprite" fields and the creative's "picture", and the numbers of <sprite=N> tags.
void collect(const engine::Json& j, std::vector<std::string>& names, std::vector<int>& numbers) {
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) {
      if ((k == "sprite" || k == "picture") && v.is_string() && !v.get<std::string>().empty())
        names.push_back(v.get<std::string>());
      collect(v, names, numbers);
    }
  } else if (j.is_array()) {
    for (auto& v : j) collect(v, names, numbers);
  } else if (j.is_string()) {
    const std::string s = j.get<std::string>();
    const std::string tag = "<sprite=";
    for (size_t at = s.find(tag); at != std::string::npos; at = s.find(tag, at + 1)) {
      size_t end = s.find('>', at);
      if (end != std::string::npos)
        numbers.push_back(std::atoi(s.substr(at + tag.size(), end - at - tag.size()).c_str()));
    }
  }
}

TEST_F(GameSprites, EverySpriteTheInterfaceNamesIsRegistered) {
  std::vector<std::string> names;
  std::vector<int> numbers;
  for (auto& e : fs::recursive_directory_iterator(source_paths::assets()))
    if (e.path().extension() == ".json")
      collect(engine::Assets::readJson(fs::relative(e.path(), source_paths::assets()).generic_string()), names,
              numbers);
  ASSERT_FALSE(names.empty());
  ASSERT_FALSE(numbers.empty());
  engine::Sprite found;
  for (const std::string& n : names) {
    if (n.starts_with("skins/")) continue;  // the shop's pictures of the skins, taken at run time
    EXPECT_TRUE(engine::findSprite(n, found)) << n;
  }
  for (int n : numbers) EXPECT_LT(n, SpriteAtlas::count()) << "<sprite=" << n << ">";
}

}  // namespace
