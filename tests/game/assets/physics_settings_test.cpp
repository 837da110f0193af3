// The game's physics settings load.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/physics/physics.h"
#include "tests/support/source_paths.h"

using namespace engine;

namespace {

// Loads the shipped physics settings through the engine's own path constant and checks that
// gravity pulls down at 9.81.
TEST(PhysicsAssets, ShippedSettingsLoad) {
  Assets::setRoot(source_paths::assets());
  auto s = Assets::load<PhysicsSettings>(Physics::kSettingsPath);
  EXPECT_FLOAT_EQ(s->gravity.y, -9.81f);
}

}  // namespace
