/*
 * Passes if a new world gets through one frame without crashing.
 */
#include <gtest/gtest.h>
#include "engine/core/world.h"
TEST(Smoke, World) { engine::World w; w.frame(1/60.f); }
