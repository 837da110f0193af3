#pragma once
// Off-screen indicator arrows as an interface element. Placed under a canvas, it
// draws where it stands in the canvas's order, so elements after it (windows,
// panels) cover the arrows, and switching its object off hides them.
//
// Each frame it takes the enabled OffscreenTargets out of the main camera's view,
// keeps the `maxArrows` with the highest priority and, among equals, the nearest to
// `nearTo` (the camera when unset), and draws for each the arrow sprite at the
// screen edge, turned toward the target and tinted in its colour, with the target's
// icon just inside the arrow. Sizes are reference pixels of the canvas.
//
//   { "name": "Arrows", "components": [ { "type": "UiOffscreenArrows", "maxArrows": 3 } ] }
#include <span>
#include <string>
#include <vector>

#include "engine/core/draw2d.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/fx/offscreen_indicator.h"

namespace engine {

class UiOffscreenArrows : public Component {
 public:
  int maxArrows = 0;   // 0: every target out of view
  float size = 120;    // the arrow's square
  float margin = 100;  // from the screen edge to the arrow's centre
  float iconSize = 72;
  std::string sprite = "arrow_up";
  Handle<GameObject> nearTo;  // whose nearest targets win; set at run time

  template <class V>
  void reflect(V& v) {
    v("maxArrows", maxArrows);
    v("size", size);
    v("margin", margin);
    v("iconSize", iconSize);
    v("sprite", sprite);
    v("nearTo", nearTo);
  }

  // The arrows of this frame, in the order chosen, for a canvas of that many screen
  // pixels per reference pixel (the span lives until the next call).
  std::span<const OffscreenArrow> chosen(float canvasScale);
  // Appends this frame's arrows (the canvas calls it in draw order).
  void appendQuads(std::vector<Quad2D>& out, float canvasScale, float alpha);

 private:
  std::vector<OffscreenArrow> chosen_;  // kept between frames: no allocation once grown
};

}  // namespace engine
