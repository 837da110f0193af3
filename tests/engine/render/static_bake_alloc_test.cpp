// Baking the still renderers again while play goes on (a baked one moves away) allocates
// nothing: a bake works in lists kept from the ones before it.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "tests/engine/alloc/alloc_counter.h"
#include "tests/engine/render/farm_scene.h"
#include "tests/engine/render/offscreen_test.h"

using namespace engine;

namespace {

class StaticBakeAlloc : public OffscreenTest {};

TEST_F(StaticBakeAlloc, BakingAgainAfterABakedRendererMovesAllocatesNothing) {
  farm::Scene s = farm::build(*world_);
  for (int i = 0; i < 60; ++i) world_->frame(1.0f / 60);
  const uint64_t bakes = renderer_->stats().staticBakes;
  ASSERT_GT(bakes, 0u);
  Transform& ball = s.props[1]->transform();
  ball.setPosition(ball.position() + Vec3(0, 0, -4));
  alloctest::startCounting();
  world_->frame(1.0f / 60);
  const long allocations = alloctest::stopCounting();
  EXPECT_EQ(renderer_->stats().staticBakes, bakes + 1);
  EXPECT_EQ(allocations, 0);
}

}  // namespace
