#pragma once
// The engine clocks. Frame time is real frame time times the global time scale, capped at what
// the physics can step in one frame (MaxFrameSeconds): a longer real frame is a slower game,
// not a clock that runs ahead of the trucks. Game time since launch advances by frame time;
// physics steps every StepSeconds of game time. Real time is never capped. The clocks belong
// to the running engine: building an engine starts them at zero.

namespace rr {

class Time {
 public:
  // This frame's game time: its real time times the scale, at most MaxFrameSeconds.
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
  // The physics steps at most this many times a frame; a frame's game time is capped to match.
  static constexpr int kMaxStepsPerFrame = 8;
  static float MaxFrameSeconds() { return kMaxStepsPerFrame * StepSeconds(); }
  // Frames run since launch.
  static long FrameNumber();
};

}  // namespace rr
