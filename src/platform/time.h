#pragma once
// The engine clocks. Frame time is real frame time times the global time scale; game time since
// launch advances by frame time; physics steps every fixedDeltaTime of game time.

namespace rr {

class Time {
 public:
  static float deltaTime() { return static_cast<float>(delta_); }
  static float unscaledDeltaTime() { return static_cast<float>(unscaledDelta_); }
  static double time() { return time_; }                      // game time since launch
  static double realtimeSinceStartup() { return realtime_; }  // unscaled time since launch
  static float timeScale() { return scale_; }
  static void SetTimeScale(float scale) { scale_ = scale < 0 ? 0 : scale; }
  static float fixedDeltaTime() { return 0.02f; }
  static long frameCount() { return frames_; }

  // Engine side: start a frame of the given real duration.
  static void BeginFrame(double unscaledDelta) {
    unscaledDelta_ = unscaledDelta;
    delta_ = unscaledDelta * scale_;
    realtime_ += unscaledDelta;
    time_ += delta_;
    ++frames_;
  }
  static void Reset() {
    delta_ = unscaledDelta_ = time_ = realtime_ = 0;
    scale_ = 1;
    frames_ = 0;
  }

 private:
  static inline double delta_ = 0, unscaledDelta_ = 0, time_ = 0, realtime_ = 0;
  static inline float scale_ = 1;
  static inline long frames_ = 0;
};

}  // namespace rr
