#pragma once
// The engine clocks. Frame time is real frame time times the global time scale, capped at what
// the physics can step in one frame (maximumDeltaTime): a longer real frame is a slower game,
// not a clock that runs ahead of the trucks. Game time since launch advances by frame time;
// physics steps every fixedDeltaTime of game time. Unscaled time is real time, never capped.
// The clocks belong to the running engine: building an engine starts them at zero.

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
  static constexpr int kMaxFixedStepsPerFrame = 8;
  static float maximumDeltaTime() { return kMaxFixedStepsPerFrame * fixedDeltaTime(); }
  static long frameCount();
};

}  // namespace rr
