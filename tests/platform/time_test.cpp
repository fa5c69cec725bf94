// The engine clocks and the physics step.
#include "platform/services/time.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "support/harness.h"

namespace rr {
namespace {

TEST(EngineTime, FrameTimeIsRealFrameTimeTimesTheTimeScale) {
  test::Harness h(0.1);
  Time::SetScale(0.5f);
  h.Frame();
  EXPECT_FLOAT_EQ(Time::FrameSeconds(), 0.05f);
  EXPECT_FLOAT_EQ(Time::UnscaledFrameSeconds(), 0.1f);
  EXPECT_DOUBLE_EQ(Time::GameSeconds(), 0.05);
  EXPECT_DOUBLE_EQ(Time::SecondsSinceLaunch(), 0.1);

  Time::SetScale(-2);
  EXPECT_EQ(Time::Scale(), 0) << "a negative scale stops time rather than running it back";
  h.Frame();
  EXPECT_EQ(Time::FrameSeconds(), 0);
  EXPECT_DOUBLE_EQ(Time::GameSeconds(), 0.05);
  EXPECT_DOUBLE_EQ(Time::SecondsSinceLaunch(), 0.2);
  EXPECT_EQ(Time::FrameNumber(), 2);
}

TEST(EngineTime, PhysicsStepsEveryTwentyMillisecondsOfGameTime) {
  struct Steps : Component {
    int n = 0;
    void OnPhysicsStep() override { ++n; }
  };
  const struct {
    int fps;
    float scale;
    double seconds;  // of real time
    int steps;
  } cases[] = {{60, 1, 1, 50},  {50, 1, 1, 50}, {30, 1, 3, 150},    {60, 0.5f, 1, 25},
               {60, 2, 1, 100}, {60, 0, 1, 0},  {60, 1, 100, 5000}, {144, 1, 10, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.fps << " fps, scale " << c.scale << ", " << c.seconds << " s");
    test::Harness h(1.0 / c.fps);
    Time::SetScale(c.scale);
    auto& steps = h.scene().CreateObject("Body").Add<Steps>();
    int hookSteps = 0;
    h.engine().AddPhysicsStepHook([&](float dt) {
      EXPECT_FLOAT_EQ(dt, 0.02f);
      ++hookSteps;
    });
    h.Advance(c.seconds);
    EXPECT_EQ(steps.n, c.steps);
    EXPECT_EQ(hookSteps, c.steps);
  }
}

}  // namespace
}  // namespace rr
