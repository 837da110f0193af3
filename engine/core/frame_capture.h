#pragma once
// Capture of the last drawn frame into a CPU image. The renderer installs the provider;
// with nothing drawing (headless runs) capture() reports false and leaves `out` alone.
#include <functional>

#include "engine/core/image.h"

namespace engine {

class FrameCapture {
 public:
  // Fills `out` with the frame drawn so far this frame (call at end of frame), RGBA, row 0 at
  // the bottom, Screen::width() x Screen::height(); returns false when it cannot.
  using Provider = std::function<bool(Image& out)>;
  static void setProvider(Provider p);
  static void clearProvider();
  static bool available();
  static bool capture(Image& out);
};

}  // namespace engine
