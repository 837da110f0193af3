#pragma once
// The interface's icon atlas: chunky casual icons painted procedurally into one
// RGBA image at start-up, plus white shapes (round button, rounded panel, bar)
// meant to be tinted. Rich text shows them with <sprite=N>, images by name.
//
// Sprite table (index, name):
//   0 star          5 pig          10 button  (white round button, tint it)
//   1 coin          6 farmer       11 panel   (white rounded panel, 9-slice)
//   2 lock          7 arrow_up     12 circle  (white disc)
//   3 video         8 arrow_right  13 bar     (white capsule, 9-slice; progress bars)
//   4 gift          9 check
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace engine {

struct Sprite {
  std::string name;
  int texture = 0;          // TextureStore id
  Vec2 uvMin{0}, uvMax{1};  // v up
  Vec2 size{1};             // pixels in its texture
  Vec4 border{0};           // 9-slice border in texture pixels: left, bottom, right, top
};

class SpriteAtlas {
 public:
  static constexpr int kCell = 128;  // pixels per icon cell
  static constexpr int kCount = 14;
  // The atlas is painted and registered as texture "ui/atlas" on first use.
  static const Sprite* byIndex(int index);  // null when out of range
  static const Sprite* byName(const std::string& name);
  static int texture();
  static std::shared_ptr<Image> image();
};

// An atlas sprite by name, else a whole TextureStore texture by name; false when neither exists.
bool findSprite(const std::string& name, Sprite& out);

}  // namespace engine
