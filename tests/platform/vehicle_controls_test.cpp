// The on-screen controls and the driving camera.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/services/input.h"
#include "platform/vehicle/on_screen_controls.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle_fixture.h"
#include "support/harness.h"

namespace rr {
namespace {

// Stretches the box from one corner of its parent to the other with no extra size, so offsets
// inside the groups below read in canvas coordinates.
void Fill(UiBox& rect) {
  rect.attachFrom = {0, 0, 0};
  rect.attachTo = {1, 1, 0};
  rect.size = {};
}

// Ties the box to a single point, its parent's corner, so `at` is the box's centre in the same
// coordinates the pointer uses: a button at x 250 spans 200 to 300.
Image& Button(Scene& scene, SceneObject& parent, const std::string& name, Vector3 at) {
  SceneObject& o = scene.CreateObject(name, &parent);
  auto& rect = o.Add<UiBox>();
  rect.attachFrom = rect.attachTo = {0, 0, 0};
  rect.offset = at;
  rect.size = {100, 100, 0};
  return o.Add<Image>();
}

class OnScreenControlsTest : public ::testing::Test {
 protected:
  // The steering buttons and the wheel sit in two groups that the control type switches between;
  // the pedals hang on the canvas itself, so that switch leaves them alone. The references are set
  // before the first frame runs.
  void SetUp() override {
    SceneObject& canvas = h.scene().CreateObject("Canvas");
    Fill(canvas.Add<UiBox>());
    controls = &canvas.Add<OnScreenControls>();
    SceneObject& touch = h.scene().CreateObject("TouchSteering", &canvas);
    Fill(touch.Add<UiBox>());
    SceneObject& wheel = h.scene().CreateObject("SteeringWheel", &canvas);
    Fill(wheel.Add<UiBox>());
    controls->touchSteering = &touch;
    controls->steeringWheel = &wheel;
    controls->leftButton = &Button(h.scene(), touch, "Left", {100, 100, 0});
    controls->rightButton = &Button(h.scene(), touch, "Right", {250, 100, 0});
    controls->wheelImage = &Button(h.scene(), wheel, "Wheel", {200, 200, 0});
    controls->accelerateButton = &Button(h.scene(), canvas, "Gas", {1150, 100, 0});
    controls->nitroButton = &Button(h.scene(), canvas, "Nitro", {1150, 300, 0});
  }
  // Input takes effect in a frame, so the press is followed by one. The pointer stays down
  // afterwards; a test that needs it lifted has to do that itself.
  void Touch(float x, float y) {
    Input::SetPointer({x, y, 0}, true);
    h.Frame();
  }
  test::Harness h;
  OnScreenControls* controls = nullptr;
};

TEST_F(OnScreenControlsTest, TheControlTypePicksButtonsOrWheelAndBothSteer) {
  h.Frame();
  EXPECT_TRUE(controls->touchSteering->ActiveFlag());
  EXPECT_FALSE(controls->steeringWheel->ActiveFlag());
  Touch(250, 100);
  EXPECT_EQ(controls->input().steer, 1) << "right button";
  Touch(100, 100);
  EXPECT_EQ(controls->input().steer, -1) << "left button";

  VehicleSettings::SetControllerType(MobileControllerType::SteeringWheel);
  h.Frame();
  EXPECT_FALSE(controls->touchSteering->ActiveFlag());
  EXPECT_TRUE(controls->steeringWheel->ActiveFlag());
  // The wheel's centre is at x 200 and its half width is 50, so 25 to the right gives 25 / 50 =
  // 0.5.
  Touch(225, 200);
  EXPECT_NEAR(controls->input().steer, 0.5f, 1e-4f) << "a quarter of the wheel right of centre";
  // This point is on the left button but outside the wheel, which spans 150 to 250, so a steer of
  // 0 shows that the inactive group is not hit.
  Touch(100, 100);
  EXPECT_EQ(controls->input().steer, 0) << "the hidden buttons do nothing";
}

TEST_F(OnScreenControlsTest, PedalsAndKeysMakeTheSameInput) {
  Touch(1150, 100);
  EXPECT_EQ(controls->input().throttle, 1);
  // Lifted first, so that the throttle below has to come from the key.
  Input::SetPointer({}, false);
  Input::SetKey(Key::Accelerate, true);
  Input::SetKey(Key::Handbrake, true);
  Input::SetSteerAxis(-0.4f);
  h.Frame();
  const DriveInput in = controls->input();
  EXPECT_EQ(in.throttle, 1);
  EXPECT_TRUE(in.handbrake);
  EXPECT_NEAR(in.steer, -0.4f, 1e-6f);
}

TEST_F(OnScreenControlsTest, TwoFingersDriveTogetherAndALiftedOneLetsGo) {
  VehicleSettings::SetControllerType(MobileControllerType::SteeringWheel);
  // The first finger is the pointer too (on the pedal); the second one turns the wheel.
  Input::SetPointer({1150, 100, 0}, true);
  Input::SetTouch(7, {1150, 100, 0}, true);
  // 175 is 25 left of the wheel's centre: -25 / 50 = -0.5.
  Input::SetTouch(9, {175, 200, 0}, true);
  h.Frame();
  DriveInput in = controls->input();
  EXPECT_EQ(in.throttle, 1);
  EXPECT_NEAR(in.steer, -0.5f, 1e-4f);

  Input::SetTouch(9, {}, false);
  h.Frame();
  in = controls->input();
  EXPECT_EQ(in.throttle, 1) << "the pedal finger stays";
  EXPECT_EQ(in.steer, 0) << "the wheel springs back once its finger lifts";
}

TEST_F(OnScreenControlsTest, NitroCountsOnlyWhileTheButtonAcceptsTouches) {
  struct Case {
    const char* how;
    bool touch, key, accepts, pressed;
  };
  for (Case c : {Case{"touch", true, false, true, true}, Case{"key", false, true, true, true},
                 Case{"touch, locked", true, false, false, false},
                 Case{"key, locked", false, true, false, false},
                 Case{"nothing", false, false, true, false}}) {
    SCOPED_TRACE(c.how);
    // The lock, the key and the pointer are set anew in each case, so nothing carries over from
    // the one before. The lock has to stop the key as well as the touch.
    controls->nitroButton->acceptsTouches = c.accepts;
    Input::SetKey(Key::Nitro, c.key);
    Input::SetPointer({1150, 300, 0}, c.touch);
    h.Frame();
    EXPECT_EQ(controls->nitroPressed(), c.pressed);
    EXPECT_EQ(controls->input().nitro, c.pressed);
  }
}

TEST_F(OnScreenControlsTest, WithoutATouchScreenTheyFadeAfterKeyDrivingAndComeBackOnAPress) {
  // An alpha other than 1 shows that the controls come back at their own alpha rather than at full
  // opacity.
  controls->accelerateButton->color.a = 0.35f;
  Input::SetKey(Key::Accelerate, true);
  h.Advance(2.9);
  EXPECT_EQ(controls->shown(), 1) << "not yet three seconds of driving";
  EXPECT_FLOAT_EQ(controls->accelerateButton->color.a, 0.35f);
  Input::SetKey(Key::Accelerate, false);
  h.Advance(5);
  EXPECT_EQ(controls->shown(), 1) << "standing still does not count";
  Input::SetKey(Key::SteerLeft, true);
  // The 2.9 s driven earlier still count: 0.2 s more makes 3.1 s, past the three-second mark,
  // which leaves the fade its full length to finish. Steering counts as driving too.
  h.Advance(0.2 + OnScreenControls::kFadeSeconds);
  EXPECT_EQ(controls->shown(), 0);
  EXPECT_EQ(controls->accelerateButton->color.a, 0) << "faded out";

  // A press somewhere else leaves them hidden; a press where one is brings them all back and
  // works it at once.
  Input::SetKey(Key::SteerLeft, false);
  Touch(640, 500);
  // Lifted for a frame, so that the next Touch is a new press and not a drag from here.
  Input::SetPointer({640, 500, 0}, false);
  h.Frame();
  EXPECT_EQ(controls->shown(), 0);
  Touch(1150, 100);
  EXPECT_EQ(controls->shown(), 1);
  EXPECT_FLOAT_EQ(controls->accelerateButton->color.a, 0.35f);
  EXPECT_EQ(controls->input().throttle, 1);
  Input::SetPointer({1150, 100, 0}, false);

  // With a touch screen they stay, however long the keys drive.
  Input::SetTouchScreen(true);
  Input::SetKey(Key::Accelerate, true);
  h.Advance(10);
  EXPECT_EQ(controls->shown(), 1);
}

TEST(VehicleCameraTest, CyclesChaseTopDownHoodFarAndFollowsTheTruck) {
  test::Harness h;
  test::FixtureTrack track(h.scene());
  auto& truck = test::AddTestTruck(h.scene(), "Truck", {0, 0, -100});
  truck.sceneObject().SetTag("Player");
  SceneObject& cameraObject = h.scene().CreateObject("MainCamera");
  cameraObject.Add<Camera>();
  auto& camera = cameraObject.Add<VehicleCamera>();

  std::vector<CameraMode> seen;
  for (int i = 0; i < 5; ++i) {
    seen.push_back(camera.mode);
    camera.ChangeView();
  }
  EXPECT_EQ(seen, (std::vector<CameraMode>{CameraMode::Chase, CameraMode::TopDown, CameraMode::Hood,
                                           CameraMode::Far, CameraMode::Chase}));
  // The loop records the mode before each change, so its fifth change has already moved on to
  // TopDown; the drive below needs Chase again.
  camera.SetMode(CameraMode::Chase);

  Input::SetKey(Key::Accelerate, true);
  h.Advance(4);
  const Vector3 truckAt = truck.transform().position();
  const Vector3 cameraAt = cameraObject.transform().position();
  EXPECT_LT(cameraAt.z, truckAt.z) << "behind";
  EXPECT_GT(cameraAt.y, truckAt.y + 1) << "and above";
  EXPECT_LT(Distance(cameraAt, truckAt), 20) << "keeping up";
  const Vector3 look = cameraObject.transform().forward();
  EXPECT_GT(Dot(look, truckAt - cameraAt), 0) << "looking at the truck";

  camera.SetMode(CameraMode::TopDown);
  // A single frame has to be enough for the new view: the camera does not get time to glide there.
  h.Frame();
  EXPECT_GT(cameraObject.transform().position().y, truckAt.y + 15);
  // On a unit vector, -0.8 allows up to about 37 degrees away from straight down.
  EXPECT_LT(cameraObject.transform().forward().y, -0.8f) << "looking down";
}

}  // namespace
}  // namespace rr
