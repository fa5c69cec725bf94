#include "platform/services/time.h"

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
  if (std::isnan(scale)) return;
  Clocks().scale = scale < 0 ? 0 : scale;
}
long Time::FrameNumber() {
  return Clocks().frames;
}

void internal::BeginTimeFrame(double unscaledDelta) {
  TimeState& t = Clocks();
  t.unscaledDelta = unscaledDelta;
  t.delta = std::min(unscaledDelta * t.scale, static_cast<double>(Time::MaxFrameSeconds()));
  t.realtime += unscaledDelta;
  t.time += t.delta;
  ++t.frames;
}

void internal::HoldGameTime() {
  // The frame still counts and real time still runs; only the game's own clock stands still.
  TimeState& t = Clocks();
  t.time -= t.delta;
  t.delta = 0;
}

}  // namespace rr
