#pragma once
// The interface's sprites: pictures by name, packed into atlas pages (textures
// "ui/atlas/0", "ui/atlas/1", ...) so that many icons share one texture.
//
// The engine brings the white, tintable shapes of shapes.h ("button", "panel",
// "circle", "bar", "arrow_up", "arrow_right"). A program adds its own pictures,
// one by one or from a sprite sheet asset:
//
//   SpriteAtlas::addSheet(*Assets::load<SpriteSheet>("sprites/sheet.json"));
//   int n = SpriteAtlas::add("badge", image);  // rich text shows it with <sprite=n>
//
// Added sprites are numbered from 0 in the order added; the built-in shapes
// have names only. Adding a name again replaces its picture and keeps its number.
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace engine {

struct SpriteSheet;

struct Sprite {
  std::string name;
  int texture = 0;          // TextureStore id
  Vec2 uvMin{0}, uvMax{1};  // v up
  Vec2 size{1};             // pixels in its texture
  Vec4 border{0};           // 9-slice border in texture pixels: left, bottom, right, top
};

class SpriteAtlas {
 public:
  static constexpr int kPageSize = 1024;  // larger pictures get a page of their own

  // Returns the sprite's number, or -1 with one warning line when the name or image is empty.
  static int add(const std::string& name, const Image& image, Vec4 border = Vec4(0));
  // Adds every entry of the sheet in its order.
  static void addSheet(const SpriteSheet& sheet);

  static const Sprite* byIndex(int index);  // null when no sprite has that number
  static const Sprite* byName(const std::string& name);
  static int count();  // numbered sprites
  // Forgets every added picture, numbers and pages, back to the built-in shapes alone
  // (tests, each of which starts from the engine's own atlas). Sprite pointers taken
  // before do not survive it; the page textures keep their names and ids.
  static void reset();
  static int pageCount();
  static std::shared_ptr<Image> page(int index);
};

// An atlas sprite by name, else a whole TextureStore texture by name; false when neither exists.
bool findSprite(const std::string& name, Sprite& out);

}  // namespace engine
