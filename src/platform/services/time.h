#pragma once
// The engine clocks. Frame time is real frame time times the global time scale; game time since
// launch advances by frame time; physics steps every StepSeconds of game time. The clocks
// belong to the running engine: building an engine starts them at zero.

namespace rr {

class Time {
 public:
  // This frame's game time: its real time times the scale.
  static float FrameSeconds();
  // This frame's real time.
  static float UnscaledFrameSeconds();
  // Game time since launch (the sum of FrameSeconds).
  static double GameSeconds();
  // Real time since launch.
  static double SecondsSinceLaunch();
  // The global time scale: 1 plays at speed, 0 pauses game time (and with it physics).
  static float Scale();
  // Negative scales are taken as 0; NaN is refused (the scale stays as it was).
  static void SetScale(float scale);
  // Game time between two physics steps.
  static float StepSeconds() { return 0.02f; }
  // Frames run since launch.
  static long FrameNumber();
};

}  // namespace rr
