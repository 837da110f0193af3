#pragma once
// Small helpers shared by the interface tests: a world with a 540x960 screen and
// a canvas, drawn as a window's is, and builders for anchored elements.
#include <gtest/gtest.h>

#include "engine/core/camera.h"
#include "engine/core/draw2d.h"
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/ui/atlas.h"
#include "engine/ui/ui.h"

namespace uitest {

// A picture of one colour, w x h pixels.
inline engine::Image solid(int w, int h, engine::Color c) {
  engine::Image img;
  img.resize(w, h);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    for (int k = 0; k < 4; ++k) img.rgba[i + k] = static_cast<uint8_t>(v[k] * 255 + 0.5f);
  }
  return img;
}

// A disc of one colour on a clear square, n x n pixels: a stand-in icon.
inline engine::Image disc(int n, engine::Color c) {
  engine::Image img = solid(n, n, c);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = x + 0.5f - n * 0.5f, dy = y + 0.5f - n * 0.5f;
      if (dx * dx + dy * dy > n * n * 0.2f) img.rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] = 0;
    }
  return img;
}

struct RectSetup {
  engine::Vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, pos{0}, size{100};
};

// The sprite atlas and the texture store are one for the whole process: a test that adds
// pictures starts from the engine's own shapes and leaves only those behind.
class FreshAtlas : public ::testing::Test {
 protected:
  void SetUp() override { forget(); }
  void TearDown() override { forget(); }
  static void forget() {
    engine::TextureStore::reset();  // first, so the fresh atlas names its pages in the store again
    engine::SpriteAtlas::reset();
  }
};

class UiWorld : public FreshAtlas {
 protected:
  void SetUp() override {
    FreshAtlas::SetUp();
    engine::Screen::setSize(540, 960);
    engine::Input::reset();
    world = std::make_unique<engine::World>();
    engine::DrawList2D::setDrawn(*world, true);
    canvasObject = world->create("Canvas");
    canvas = canvasObject->addComponent<engine::Canvas>();
  }
  void TearDown() override {
    world.reset();
    engine::Input::reset();
    FreshAtlas::TearDown();
  }

  engine::GameObject* element(const std::string& name, const RectSetup& s, engine::GameObject* parent = nullptr) {
    auto* go = world->create(name, parent ? &parent->transform() : &canvasObject->transform());
    auto* r = go->addComponent<engine::UiRect>();
    r->anchorMin = s.anchorMin;
    r->anchorMax = s.anchorMax;
    r->pivot = s.pivot;
    r->anchoredPosition = s.pos;
    r->sizeDelta = s.size;
    return go;
  }
  engine::UiButton* button(const std::string& name, const RectSetup& s, int* clicks) {
    auto* go = element(name, s);
    go->addComponent<engine::UiImage>();
    auto* b = go->addComponent<engine::UiButton>();
    b->addListener([clicks] { ++*clicks; });
    return b;
  }
  void frame() { world->frame(1.0f / 60); }
  void tap(engine::Vec2 down, engine::Vec2 up) {
    engine::SyntheticPointer::press(down);
    frame();
    engine::SyntheticPointer::moveTo(up);
    frame();
    engine::SyntheticPointer::release(up);
    frame();
  }
  std::vector<engine::Quad2D> quads() {
    std::vector<engine::Quad2D> q;
    canvas->appendQuads(q);
    return q;
  }

  std::unique_ptr<engine::World> world;
  engine::GameObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
