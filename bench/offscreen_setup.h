#pragma once
// One offscreen 540x960 window and renderer for a benchmark program (the CPU-side GL
// driver here, llvmpipe, does the pixels).
#include <cstdlib>
#include <memory>

#include "engine/core/camera.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"

namespace benchsetup {

struct Offscreen {
  engine::Platform platform;
  std::unique_ptr<engine::Renderer> renderer;
  Offscreen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!platform.openWindow(540, 960, "bench", false, false)) std::abort();
    engine::Screen::setSize(540, 960);
    renderer = std::make_unique<engine::Renderer>(platform);
  }
};

inline Offscreen& offscreen() {
  static Offscreen s;
  return s;
}

}  // namespace benchsetup
