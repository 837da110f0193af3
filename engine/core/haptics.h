#pragma once
// Haptic feedback: an on switch and a light tap. On the desktop a tap is only counted.
namespace engine {

class Haptics {
 public:
  static void setEnabled(bool on) { on_ = on; }
  static bool enabled() { return on_; }
  static void lightTap() {
    if (on_) ++taps_;
  }
  static int tapCount() { return taps_; }
  static void resetCount() { taps_ = 0; }

 private:
  static inline bool on_ = false;
  static inline int taps_ = 0;
};

}  // namespace engine
