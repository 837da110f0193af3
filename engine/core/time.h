#pragma once
// Game time as the frame sees it: the clock of the current world (an idle clock when
// none runs). Inside a fixed step the frame time is the fixed step. While the world is
// paused (a full-screen ad) the game and unscaled clocks stand still, as a phone's paused
// app would; realtimeSinceStartup() is the device's clock and keeps running.
namespace engine {

class Time {
 public:
  static float time() { return static_cast<float>(s_->time); }  // scaled game time since start
  static float deltaTime() { return s_->inFixed ? s_->fixedDelta : s_->delta; }
  static float unscaledDeltaTime() { return s_->unscaledDelta; }
  static float unscaledTime() { return static_cast<float>(s_->unscaledTime); }  // real seconds played
  static double realtimeSinceStartup() { return s_->realtime; }                 // real seconds, pauses too
  static float fixedDeltaTime() { return s_->fixedDelta; }
  static float timeScale() { return s_->scale; }
  static int frameCount() { return s_->frame; }
  static bool inFixedStep() { return s_->inFixed; }

  static void setTimeScale(float s) { s_->scale = s; }
  static void setFixedDeltaTime(float d) { s_->fixedDelta = d; }
  static constexpr float kMaxDelta = 1.0f / 3.0f;  // a long stall never turns into a huge step

 private:
  friend class World;
  struct State {
    double time;  // accumulated in double so long runs keep frame-exact sums
    float delta, unscaledDelta;
    double unscaledTime;
    double realtime;
    float fixedDelta, scale, accumulator;
    int frame;
    bool inFixed;
  };
  static constexpr State kStart{0, 0, 0, 0, 0, 0.02f, 1.0f, 0, 0, false};
  static inline State idle_ = kStart;
  static inline State* s_ = &idle_;
};

}  // namespace engine
