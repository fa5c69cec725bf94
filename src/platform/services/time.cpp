/*
 * Keeps the clocks as doubles and hands the per-frame values out as floats. BeginTimeFrame alone
 * advances them, so every reader within a frame gets the same values. A scale set during a frame
 * first counts in the next BeginTimeFrame.
 */
#include "platform/services/time.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"

namespace rr {
namespace {
struct TimeState {
  double delta = 0, unscaledDelta = 0, time = 0, realtime = 0;
  float scale = 1;
  long frames = 0;
};

TimeState& Clocks() {
  return internal::StateOf<TimeState>();
}
}  // namespace

float Time::FrameSeconds() {
  return static_cast<float>(Clocks().delta);
}
float Time::UnscaledFrameSeconds() {
  return static_cast<float>(Clocks().unscaledDelta);
}
double Time::GameSeconds() {
  return Clocks().time;
}
double Time::SecondsSinceLaunch() {
  return Clocks().realtime;
}
float Time::Scale() {
  return Clocks().scale;
}
void Time::SetScale(float scale) {
  // NaN would pass the negative test below and turn the summed game time into NaN for good.
  if (std::isnan(scale)) return;
  Clocks().scale = scale < 0 ? 0 : scale;
}
long Time::FrameNumber() {
  return Clocks().frames;
}

void internal::BeginTimeFrame(double unscaledDelta, bool gameTimeHeld) {
  TimeState& t = Clocks();
  t.unscaledDelta = unscaledDelta;
  // Held (the game suspended), the frame still counts and real time still runs; only the
  // game's own clock stands still.
  t.delta = gameTimeHeld
                ? 0
                : std::min(unscaledDelta * t.scale, static_cast<double>(Time::MaxFrameSeconds()));
  t.realtime += unscaledDelta;
  // At scale 1, a 0.5 s frame adds 0.5 to realtime but 0.16 here (8 steps of 0.02).
  t.time += t.delta;
  ++t.frames;
}

}  // namespace rr
