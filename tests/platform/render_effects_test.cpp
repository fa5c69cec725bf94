// The effects' own logic: the driving camera's nitro view and shake, and the skid marks' fade
// and cap.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/camera_effects.h"
#include "platform/render/skid_marks.h"

namespace rr {
namespace {

float StepFor(CameraFeel& feel, float seconds, float fps, bool boosting) {
  const int frames = static_cast<int>(std::lround(seconds * fps));
  for (int i = 0; i < frames; ++i) feel.Step(1 / fps, boosting);
  return feel.widenDegrees();
}

TEST(CameraFeel, TheViewWidensWhileNitroBurnsEasedInAndOutAtAnyFrameRate) {
  CameraFeel feel;
  EXPECT_EQ(feel.widenDegrees(), 0);
  const float early = StepFor(feel, 0.1f, 60, true);
  EXPECT_GT(early, 0.5f);
  EXPECT_LT(early, CameraFeel::kBoostDegrees * 0.5f) << "eased in, not a jump";
  const float full = StepFor(feel, 1.4f, 60, true);
  EXPECT_GT(full, CameraFeel::kBoostDegrees * 0.95f);
  EXPECT_LE(full, CameraFeel::kBoostDegrees);
  const float easing = StepFor(feel, 0.1f, 60, false);
  EXPECT_LT(easing, full);
  EXPECT_GT(easing, full * 0.6f) << "eased out";
  EXPECT_EQ(StepFor(feel, 4, 60, false), 0) << "back to the camera's own view";

  CameraFeel slow, fast;
  EXPECT_NEAR(StepFor(slow, 0.5f, 30, true), StepFor(fast, 0.5f, 144, true), 0.05f);
}

// The furthest the eye swings over a stretch of the shake's clock.
float Swing(const CameraFeel& feel) {
  float most = 0;
  for (int i = 0; i < 200; ++i) most = std::max(most, feel.Offset(i * 0.013).Length());
  return most;
}

TEST(CameraFeel, AShakeIsAsStrongAsTheBlowAndDiesAway) {
  struct Case {
    float impact, shake;
  } cases[] = {{0, 0}, {0.02f, 0}, {0.3f, 0.3f}, {1, 1}, {4, 1}, {NAN, 0}};
  for (const Case& c : cases) {
    CameraFeel feel;
    feel.Kick(c.impact);
    EXPECT_FLOAT_EQ(feel.shake(), c.shake) << c.impact;
  }
  CameraFeel light, hard;
  light.Kick(0.3f);
  hard.Kick(0.9f);
  EXPECT_GT(Swing(hard), 2 * Swing(light));
  EXPECT_LE(Swing(hard), CameraFeel::kShakeMetres * 1.01f);
  // A knock during a hard shake does not cut it short.
  hard.Kick(0.1f);
  EXPECT_FLOAT_EQ(hard.shake(), 0.9f);
  for (int i = 0; i < 60; ++i) hard.Step(1.0f / 60, false);
  EXPECT_GT(hard.shake(), 0);
  EXPECT_LT(hard.shake(), 0.1f);
  for (int i = 0; i < 60; ++i) hard.Step(1.0f / 60, false);
  EXPECT_EQ(hard.shake(), 0);
  EXPECT_EQ(Swing(hard), 0);
  EXPECT_EQ(hard.RollDegrees(1.3), 0);
}

// Slides one wheel `metres` straight along +z from z = `from`.
void Slide(SkidMarks& marks, int wheel, float from, float metres) {
  for (float z = from; z <= from + metres; z += 0.1f)
    marks.Lay(wheel, {0, 0, z}, Vector3::Up(), 0.35f, 1);
}

TEST(SkidMarks, AStripFollowsTheSlideAndFadesAway) {
  SkidMarks marks;
  Slide(marks, 0, 0, 10);
  ASSERT_GE(marks.marks().size(), 20u);
  const SkidMark& first = marks.marks().front();
  EXPECT_NEAR(first.from.y, 0.03f, 1e-4f) << "just above the road";
  EXPECT_NEAR(std::fabs(first.side.x), 1, 1e-4f) << "across the travel";
  for (std::size_t i = 1; i < marks.marks().size(); ++i)
    EXPECT_LT(Distance(marks.marks()[i].from, marks.marks()[i - 1].to), 1e-5f) << "end to end";

  // Lifted, the next slide starts a strip of its own: nothing drawn across the gap.
  const std::size_t before = marks.marks().size();
  marks.Lift(0);
  Slide(marks, 0, 14, 2);
  EXPECT_GE(marks.marks()[before].from.z, 14);
  // Neither is a jump's gap bridged when the wheel never lifted.
  const std::size_t beforeJump = marks.marks().size();
  Slide(marks, 0, 40, 2);
  EXPECT_GE(marks.marks()[beforeJump].from.z, 40);

  const float fresh = marks.Opacity(marks.marks().front());
  EXPECT_FLOAT_EQ(fresh, 1);
  marks.Age(marks.fadeSeconds * 0.8f);
  const float fading = marks.Opacity(marks.marks().front());
  EXPECT_GT(fading, 0.1f);
  EXPECT_LT(fading, 0.9f);
  marks.Age(marks.fadeSeconds * 0.25f);
  EXPECT_TRUE(marks.marks().empty());
}

TEST(SkidMarks, NoMoreThanTheCapAreKeptTheOldestGoingFirst) {
  SkidMarks marks;
  Slide(marks, 1, 0, 500);
  EXPECT_EQ(marks.marks().size(), SkidMarks::kMaxMarks);
  EXPECT_GT(marks.marks().front().from.z, 100) << "the start of the slide went";
  EXPECT_NEAR(marks.marks().back().to.z, 500, 0.5f) << "the latest stayed";
  // Out of range wheels and no slide leave nothing.
  SkidMarks none;
  none.Lay(-1, {}, Vector3::Up(), 0.3f, 1);
  none.Lay(SkidMarks::kWheels, {}, Vector3::Up(), 0.3f, 1);
  Slide(none, 2, 0, 0);
  for (float z = 0; z < 5; z += 0.1f) none.Lay(3, {0, 0, z}, Vector3::Up(), 0.3f, 0);
  EXPECT_TRUE(none.marks().empty());
}

}  // namespace
}  // namespace rr
