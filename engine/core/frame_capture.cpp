/*
 * Passes capture requests to one installed provider; without a provider, or when it fails,
 * capture() returns false.
 */
#include "engine/core/frame_capture.h"

namespace engine {

namespace {
FrameCapture::Provider& provider() {
  static FrameCapture::Provider p;
  return p;
}
}  // namespace

void FrameCapture::setProvider(Provider p) { provider() = std::move(p); }
void FrameCapture::clearProvider() { provider() = nullptr; }
bool FrameCapture::available() { return static_cast<bool>(provider()); }

bool FrameCapture::capture(Image& out) {
  auto& p = provider();
  if (!p) return false;
  if (!p(out)) return false;
  // Marks the pixels as changed, for whoever compares versions.
  ++out.version;
  return true;
}

}  // namespace engine
