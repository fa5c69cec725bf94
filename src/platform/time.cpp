/*
 * Holds the clocks in the engine's shared state: BeginTimeFrame moves them on by one frame, and
 * the getters read what it left.
 */
#include "platform/time.h"

#include <algorithm>
#include <cmath>

#include "platform/internal/engine_only.h"
#include "platform/internal/engine_state.h"

namespace rr {
namespace {
internal::TimeState& Clocks() {
  return internal::State().time;
}
}  // namespace

float Time::deltaTime() {
  return static_cast<float>(Clocks().delta);
}
float Time::unscaledDeltaTime() {
  return static_cast<float>(Clocks().unscaledDelta);
}
double Time::time() {
  return Clocks().time;
}
double Time::realtimeSinceStartup() {
  return Clocks().realtime;
}
float Time::timeScale() {
  return Clocks().scale;
}
void Time::SetTimeScale(float scale) {
  // NaN < 0 is false, so the clamp below would store it and the game clock would turn NaN.
  if (std::isnan(scale)) return;
  Clocks().scale = scale < 0 ? 0 : scale;
}
long Time::frameCount() {
  return Clocks().frames;
}

void internal::BeginTimeFrame(double unscaledDelta) {
  TimeState& t = Clocks();
  t.unscaledDelta = unscaledDelta;
  // At scale 1 a 0.5 s frame adds 0.16 s of game time (8 steps of 0.02 s) but 0.5 s of real time.
  t.delta = std::min(unscaledDelta * t.scale, static_cast<double>(Time::maximumDeltaTime()));
  t.realtime += unscaledDelta;
  t.time += t.delta;
  ++t.frames;
}

}  // namespace rr
