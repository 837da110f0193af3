#pragma once
// A component that puts its interface quads on the frame's draw list every frame.
#include <vector>

#include "engine/core/draw2d.h"
#include "engine/core/object.h"

class QuadMaker : public engine::Component {
 public:
  std::vector<engine::Quad2D> quads;
  void LateUpdate() override {
    for (auto& q : quads) engine::DrawList2D::add(q);
  }
};
