// Colour and alpha tweens of a renderer's own material and of interface images.
#include "engine/render/render_tweens.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.h"

using namespace engine;

// Two renderers share one material and each tweens a different channel, so a colour that leaked
// through the shared material would show up on the other renderer or on the shared material
// itself.
TEST(RenderTweens, AColourTweenRecoloursThatRendererOnly) {
  World world;
  auto shared = std::make_shared<Material>();
  shared->color = Color{1, 0.7f, 0.8f, 1};
  auto* a = world.create("Pig A")->addComponent<MeshRenderer>();
  auto* b = world.create("Pig B")->addComponent<MeshRenderer>();
  a->setSharedMaterial(shared);
  b->setSharedMaterial(shared);
  const Color mud{0.4f, 0.25f, 0.1f, 1};
  tween::color(*a, mud, 0.5f).ease(Ease::Linear);
  tween::alpha(*b, 0.f, 0.5f).ease(Ease::Linear);
  // Sixteen frames are 0.267 s of 0.5 s, so red has gone from 1 to about 0.68 and alpha to about
  // 0.47, inside the 0.05 margin.
  for (int i = 0; i < 16; ++i) world.frame(1.0f / 60);  // a quarter second in
  EXPECT_NEAR(a->material().color.r, 0.7f, 0.05f);
  EXPECT_NEAR(b->material().color.a, 0.5f, 0.05f);
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
  EXPECT_EQ(a->material().color, mud);
  EXPECT_EQ(b->material().color.a, 0.f);
  EXPECT_EQ(shared->color, (Color{1, 0.7f, 0.8f, 1})) << "the shared material keeps its colour";
}
