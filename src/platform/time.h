#pragma once
// The engine clocks. Frame time is real frame time times the global time scale; game time since
// launch advances by frame time; physics steps every fixedDeltaTime of game time. The clocks
// belong to the running engine: building an engine starts them at zero.

namespace rr {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static double time();                  // game time since launch
  static double realtimeSinceStartup();  // unscaled time since launch
  static float timeScale();
  // Negative scales are taken as 0; NaN is refused (the scale stays as it was).
  static void SetTimeScale(float scale);
  static float fixedDeltaTime() { return 0.02f; }
  static long frameCount();
};

}  // namespace rr
