#pragma once
// What the interface hands the renderer each frame: textured, tinted quads in
// screen pixels (origin bottom-left), drawn in order over the 3D scene.
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Quad2D {
  Vec2 min{0}, max{0};      // screen pixels
  Vec2 uvMin{0}, uvMax{1};  // texture coordinates, v up
  Color color{1, 1, 1, 1};
  int texture = 0;     // TextureStore id; 0 is white
  float rotation = 0;  // degrees about the quad's centre
};

class World;

class DrawList2D {
 public:
  static std::vector<Quad2D>& quads();  // the current world's, cleared at the start of each frame's drawing
  static void add(const Quad2D& q) { quads().push_back(q); }
  // Whether something draws the current world's list. A renderer says so when it
  // installs; until then (headless) the interface builds no quads at all.
  static bool drawn();
  static void setDrawn(World& w, bool drawn);
};

}  // namespace engine
