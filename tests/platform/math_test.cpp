// Rotations: the heading the game reads off a truck, and how rotations combine.
#include "platform/objects/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/vehicle/vehicle_math.h"

namespace rr {
namespace {

// Distance between two angles on the circle, in degrees.
float AngleBetween(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180 ? 360 - d : d;
}

TEST(MathHeading, IsTheYawOfATiltedRotation) {
  const struct {
    float pitch, yaw, roll, heading;
  } cases[] = {
      {0, 0, 0, 0},
      {0, 90, 0, 90},
      {0, -90, 0, 270},
      {0, 450, 0, 90},
      {25, 0, 0, 0},
      {-30, 0, 12, 0},
      {10, 0, -40, 0},
      {35, 135, 20, 135},
      {-60, 200, -15, 200},
      {80, 315, 45, 315},
      {-85, 45, 170, 225},  // the same rotation as
                            // (-95, 225, -10):
                            // pitched over the top
      {0, 30, 180, 30},
      {15, 359.5f, 5, 359.5f},
      {-20, 0.5f, -30, 0.5f},
  };
  for (const auto& c : cases) {
    float heading = Quaternion::FromEuler(c.pitch, c.yaw, c.roll).Heading();
    SCOPED_TRACE(testing::Message() << "FromEuler(" << c.pitch << ", " << c.yaw << ", " << c.roll
                                    << ").Heading() = " << heading);
    EXPECT_GE(heading, 0);
    EXPECT_LT(heading, 360);
    EXPECT_LT(AngleBetween(heading, c.heading), 1e-3f);
  }
  // Either side of the pitch where the heading stops being the yaw alone, and upside down:
  // the heading of a rotation that is not near the seam is exactly the yaw of its angles.
  for (float pitch : {-47.f, -44.f, -43.5f, -20.f, 0.f, 20.f, 43.5f, 44.f, 47.f})
    for (float yaw = -170; yaw < 360; yaw += 37.5f)
      for (float roll : {-175.f, -60.f, 0.f, 30.f, 120.f}) {
        const Quaternion q = Quaternion::FromEuler(pitch, yaw, roll);
        const Vector3 e = q.EulerAngles();
        const float p = e.x > 180 ? e.x - 360 : e.x, r = e.z > 180 ? e.z - 360 : e.z;
        if (std::fabs(p) >= 45 && std::fabs(r) > 90) continue;  // the seam: yaw + 180
        EXPECT_EQ(q.Heading(), e.y) << pitch << " " << yaw << " " << roll;
      }
}

TEST(MathRotation, TurnsForwardToTheRightAndAppliesTheRightHandRotationFirst) {
  auto near = [](Vector3 a, Vector3 b) { return Distance(a, b) < 1e-5f; };
  const Quaternion right = Quaternion::FromAxisAngle(90, Vector3::Up());
  const Quaternion noseUp = Quaternion::FromAxisAngle(-90, {1, 0, 0});
  EXPECT_TRUE(near(right * Vector3::Forward(), {1, 0, 0}));
  EXPECT_TRUE(near(Quaternion::FromAxisAngle(90, {0, 5, 0}) * Vector3::Forward(), {1, 0, 0}))
      << "the axis need not be of unit length";
  EXPECT_TRUE(near((right * noseUp) * Vector3::Forward(), {0, 1, 0}));
  EXPECT_TRUE(near((noseUp * right) * Vector3::Forward(), {1, 0, 0}));
  EXPECT_TRUE(near((right * right) * Vector3::Forward(), {0, 0, -1}));
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

TEST(MathHeading, StaysPutAsThePitchPassesNinetyDegrees) {
  for (float yaw : {0.0f, 30.0f, 200.0f}) {
    for (float pitch = -130; pitch <= 130; pitch += 2.5f) {
      float heading = Quaternion::FromEuler(pitch, yaw, 0).Heading();
      float off = std::fabs(std::remainder(heading - yaw, 360.0f));
      EXPECT_LT(off, 0.05f) << "FromEuler(" << pitch << ", " << yaw << ", 0) reads " << heading;
    }
    // Rolled onto its roof on a slope, a truck still reads where its nose points.
    for (float pitch = -40; pitch <= 40; pitch += 5) {
      float heading = Quaternion::FromEuler(pitch, yaw, 175).Heading();
      EXPECT_LT(std::fabs(std::remainder(heading - yaw, 360.0f)), 0.05f) << pitch;
    }
  }
}

// The wheels' turns are made with the quick forms: the same bits as the general one, for any
// angle a wheel rolls through (thousands of degrees, backwards too) and for the zeros' signs.
TEST(MathRotation, QuickTurnsAboutXAndYAreTheGeneralOnesToTheBit) {
  const auto same = [](const Quaternion& a, const Quaternion& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  int checked = 0;
  for (float degrees = -40000; degrees <= 40000; degrees += 7.37f) {
    for (const float d : {degrees, degrees * 1e-3f}) {
      ASSERT_TRUE(same(vehicle::AboutX(d), Quaternion::FromAxisAngle(d, {1, 0, 0}))) << d;
      ASSERT_TRUE(same(vehicle::AboutY(d), Quaternion::FromAxisAngle(d, Vector3::Up()))) << d;
      ++checked;
    }
  }
  for (const float d : {0.0f, -0.0f, 180.0f, -180.0f, 360.0f})
    EXPECT_TRUE(same(vehicle::AboutX(d), Quaternion::FromAxisAngle(d, {1, 0, 0}))) << d;
  EXPECT_GT(checked, 20000);
}

}  // namespace
}  // namespace rr
