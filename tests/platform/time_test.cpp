// The engine clocks and the physics step.
#include "platform/services/time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_mixer.h"
#include "platform/engine.h"
#include "platform/objects/routine.h"
#include "support/harness.h"

namespace rr {
namespace {

// Counts the physics steps it is given.
struct Steps : Component {
  int n = 0;
  void OnPhysicsStep() override { ++n; }
};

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

TEST(EngineTime, AFrameAdvancesGameTimeByAtMostWhatPhysicsStepsInIt) {
  // Real frame lengths from a smooth frame to a stall of a minute, scaled and not.
  const struct {
    double frame;
    float timeScale;
  } cases[] = {{0.15, 1}, {0.2, 1}, {0.5, 1}, {1, 1}, {60, 1}, {0.1, 2}, {0.5, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " s frames, scale " << c.timeScale);
    test::Harness h(c.frame);
    Time::SetScale(c.timeScale);
    auto& steps = h.scene().CreateObject("Body").Add<Steps>();
    for (int frame = 1; frame <= 20; ++frame) {
      const int before = steps.n;
      const double gameBefore = Time::GameSeconds();
      h.Frame();
      const double expected = std::min(c.frame * c.timeScale, 8 * 0.02);
      EXPECT_NEAR(Time::FrameSeconds(), expected, 1e-6);
      EXPECT_NEAR(Time::GameSeconds() - gameBefore, expected, 1e-6);
      EXPECT_LE(steps.n - before, 8);
      EXPECT_DOUBLE_EQ(Time::SecondsSinceLaunch(), frame * c.frame) << "real time is not capped";
      // Game time and stepped time never drift apart by a step or more.
      EXPECT_LT(std::abs(Time::GameSeconds() - steps.n * 0.02), 0.02) << "frame " << frame;
    }
  }
}

// A suspended game (a full-screen ad over it) stands still: its clock, its physics, its hooks
// and its routines, while real time and whatever runs while suspended go on; resumed, it picks
// up exactly where it was.
TEST(EngineTime, ASuspendedGameStandsStillWhileWhatRunsSuspendedGoesOn) {
  struct Tally {
    int steps = 0, frames = 0, lateFrames = 0, waited = 0, started = 0;
  };
  struct Counts : Component, Tally {
    void OnFirstFrame() override { ++started; }
    void OnPhysicsStep() override { ++steps; }
    void OnFrame() override { ++frames; }
    void OnAfterFrame() override { ++lateFrames; }
    Routine Ticker() {
      for (;;) {
        co_await Wait(0.1);
        ++waited;
      }
    }
  };
  test::Harness h(0.01);
  h.scene().holdsWhileSuspended = true;  // a race
  auto& game = h.scene().CreateObject("Game").Add<Counts>();
  auto& card = h.scene().CreateObject("Card").Add<Counts>();
  card.runsWhileSuspended = true;
  game.StartRoutine(game.Ticker());
  auto clip = MakeClip("tone", std::vector<float>(3 * 44100, 0.5f));
  const auto voice = AudioMixer::Instance().Play(clip, 1, false, AudioMixer::NewOwner());
  h.Advance(0.5);
  const Tally before = game;
  const double gameTime = Time::GameSeconds(), clipAt = AudioMixer::Instance().Position(voice);
  const int cardFrames = card.frames;
  // Made during the suspension: it does not start until the game goes on.
  auto& late = h.scene().CreateObject("Late").Add<Counts>();

  h.engine().SetSuspended(true);
  h.Advance(2);
  EXPECT_EQ(Time::GameSeconds(), gameTime);
  EXPECT_EQ(Time::FrameSeconds(), 0);
  EXPECT_NEAR(Time::SecondsSinceLaunch(), 2.5, 1e-6);
  EXPECT_EQ(game.steps, before.steps);
  EXPECT_EQ(game.frames, before.frames);
  EXPECT_EQ(game.lateFrames, before.lateFrames);
  EXPECT_EQ(game.waited, before.waited);
  EXPECT_EQ(late.started, 0);
  EXPECT_EQ(card.frames, cardFrames + 200) << "the card's own runner goes on";
  EXPECT_EQ(AudioMixer::Instance().Position(voice), clipAt) << "the game's sound pauses";
  EXPECT_EQ(AudioMixer::Instance().LastStats().peak, 0);

  h.engine().SetSuspended(false);
  h.Advance(0.5);
  EXPECT_NEAR(Time::GameSeconds(), gameTime + 0.5, 1e-6);
  EXPECT_EQ(game.steps, before.steps + 25);
  EXPECT_EQ(game.waited, before.waited + 5);
  EXPECT_EQ(late.started, 1);
  EXPECT_NEAR(AudioMixer::Instance().Position(voice), clipAt + 0.5, 1e-3);

  // A scene that does not hold (the menus) runs on behind the card; only its sound pauses.
  h.scene().holdsWhileSuspended = false;
  const Tally running = game;
  h.engine().SetSuspended(true);
  h.Advance(0.5);
  EXPECT_FALSE(h.engine().held());
  EXPECT_NEAR(Time::GameSeconds(), gameTime + 1.0, 1e-6);
  EXPECT_EQ(game.steps, running.steps + 25);
  EXPECT_EQ(game.waited, running.waited + 5);
  EXPECT_TRUE(AudioMixer::Instance().paused());
  h.engine().SetSuspended(false);
}

}  // namespace
}  // namespace rr
