#pragma once
// The interface's built-in shapes: white pictures meant to be tinted, painted
// with anti-aliased edges when the sprite atlas first starts.
//   button       round button with a grey lip below
//   panel        rounded panel with a lip below (9-slice)
//   circle       plain disc
//   bar          capsule, 128 x 48 (9-slice; progress bars)
//   arrow_up     white arrow with a dark rim and a soft shadow
//   arrow_right  the same arrow turned a quarter to the right
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace engine {

struct BuiltInShape {
  std::string name;
  std::shared_ptr<Image> image;
  Vec4 border{0};  // 9-slice border in image pixels: left, bottom, right, top
};

std::vector<BuiltInShape> paintBuiltInShapes();

}  // namespace engine
