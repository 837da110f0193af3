#pragma once
// A test suite drawing offscreen at 540 x 960: one window and renderer for the suite, a
// fresh world per test with the renderer installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/camera.h"
#include "engine/core/world.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

class OffscreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform_ = new engine::Platform;
    ASSERT_TRUE(platform_->openWindow(540, 960, "offscreen test", false, false)) << platform_->error();
    renderer_ = new engine::Renderer(*platform_);
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete platform_;
    renderer_ = nullptr;
    platform_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr);
    engine::Screen::setSize(540, 960);
    world_ = std::make_unique<engine::World>();
    renderer_->install(*world_);
  }
  void TearDown() override {
    if (renderer_) renderer_->uninstall();
    world_.reset();
  }

  static inline engine::Platform* platform_ = nullptr;
  static inline engine::Renderer* renderer_ = nullptr;
  std::unique_ptr<engine::World> world_;
};
