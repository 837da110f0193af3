#pragma once
// A sprite sheet asset: named pictures from PNG files, in the order that numbers
// them for rich text (<sprite=N> shows entry N). The interface registers them
// with SpriteAtlas::addSheet; settings/build.json lists the sheets a program loads.
// A sheet can also serve the 3D scene: addTextures puts each picture into the
// texture store under its name, for sprite renderers, materials and brushes.
//
//   { "type": "SpriteSheet",
//     "sprites": [ { "name": "star", "image": "sprites/star.png" },
//                  { "name": "frame", "image": "sprites/frame.png", "border": [24, 24, 24, 24] } ] }
#include <string>
#include <vector>

#include "engine/core/image_file.h"

namespace engine {

struct SpriteSheet {
  struct Entry {
    std::string name;
    ImageFile image;
    Vec4 border{0};  // 9-slice border in image pixels: left, bottom, right, top

    template <class V>
    void reflect(V& v) {
      v("name", name, kRequired);
      v("image", image, kRequired);
      v("border", border);
    }
  };
  std::vector<Entry> sprites;

  template <class V>
  void reflect(V& v) {
    v("sprites", sprites, kRequired);
  }
};

// Registers every picture of the sheet as a whole texture named by its entry (a
// picture that could not be read is skipped: the loader has already said why).
void addTextures(const SpriteSheet& sheet);

}  // namespace engine
