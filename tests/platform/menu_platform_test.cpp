// The platform stand-ins the menu uses: the orbit camera and the store's review service.
#include <gtest/gtest.h>

#include "platform/camera_rig/orbit_camera.h"
#include "platform/review/store_review.h"
#include "platform/services/input.h"
#include "platform/ui/widgets.h"
#include "support/harness.h"

namespace rr {
namespace {

class OrbitCameraTest : public ::testing::Test {
 protected:
  // The idle turn is set to 0 so that only the test's own input moves the view. Objects the camera
  // depends on should exist before this call, which activates the scene.
  OrbitCamera& Make() {
    auto& orbit = h.scene().CreateObject("Camera").Add<OrbitCamera>();
    orbit.idleTurnDegreesPerSecond = 0;
    h.scene().Activate();
    return orbit;
  }
  // Press, move and release each get a frame of their own. The release happens where the move
  // ended, so all the travel falls in the middle frame.
  void Drag(float dx, float dy) {
    Input::SetPointer({600, 300, 0}, true);
    h.Frame();
    Input::SetPointer({600 + dx, 300 + dy, 0}, true);
    h.Frame();
    Input::SetPointer({600 + dx, 300 + dy, 0}, false);
    h.Frame();
  }
  test::Harness h;
};

TEST_F(OrbitCameraTest, DragTurnsItFreelyInTheGarageAndWithinItsRangeOnTheMainMenu) {
  OrbitCamera& orbit = Make();
  const float home = orbit.yaw();
  EXPECT_NEAR(Distance(orbit.transform().position(), orbit.target), orbit.distance, 1e-3);

  orbit.limitXAxis = orbit.limitYAxis = false;
  Drag(300, 0);  // 0.3 degrees a pixel
  // 300 pixels at 0.3 degrees make 90; the expected yaw is wrapped at 360 like the one read.
  EXPECT_NEAR(orbit.yaw(), std::fmod(home + 90, 360.0f), 0.5);

  orbit.limitXAxis = orbit.limitYAxis = true;
  h.Advance(2);  // the view settles back inside its range
  // The drag went past the range while the limits were off, so the view comes back to the edge on
  // that side, not to where it started.
  EXPECT_NEAR(orbit.yaw(), std::fmod(home + orbit.xLimit, 360.0f), 0.5);
  Drag(0, -400);
  EXPECT_LE(orbit.pitch(), orbit.yMaxLimit + 1e-3);
}

TEST_F(OrbitCameraTest, ADragThatStartsOnTheUiLeavesTheViewAlone) {
  SceneObject& panel = h.scene().CreateObject("Panel");
  auto& rect = panel.Add<UiBox>();
  // Attached from corner to corner with no extra size, the panel covers the whole screen, so the
  // drag is bound to start on it.
  rect.attachFrom = {0, 0, 0};
  rect.attachTo = {1, 1, 0};
  rect.size = {0, 0, 0};
  panel.Add<Image>();
  OrbitCamera& orbit = Make();
  // With the limits off, an unchanged yaw can only mean that the panel took the drag.
  orbit.limitXAxis = orbit.limitYAxis = false;
  const float yaw = orbit.yaw();
  Drag(300, 0);
  EXPECT_FLOAT_EQ(orbit.yaw(), yaw);
  panel.Get<Image>()->acceptsTouches = false;  // see-through: the drag reaches the view
  Drag(300, 0);
  EXPECT_NE(orbit.yaw(), yaw);
}

TEST_F(OrbitCameraTest, TheWheelZoomsOnlyWhileZoomIsOnAndTheDistanceComesBackAfter) {
  OrbitCamera& orbit = Make();
  OrbitCamera::AddZoomInput(3);
  h.Frame();
  EXPECT_FLOAT_EQ(orbit.currentDistance(), orbit.distance);
  orbit.zoomEnabled = true;
  OrbitCamera::AddZoomInput(3);
  h.Frame();
  // Only the second input counts: had the one made while zoom was off been saved up, the distance
  // would be shorter by 6.
  EXPECT_FLOAT_EQ(orbit.currentDistance(), orbit.distance - 3);
  // Far more than the range allows, so the distance stops at its minimum.
  OrbitCamera::AddZoomInput(100);
  h.Frame();
  EXPECT_FLOAT_EQ(orbit.currentDistance(), orbit.minDistance);
  orbit.zoomEnabled = false;
  // The way back is gradual, hence the two seconds and the tolerance.
  h.Advance(2);
  EXPECT_NEAR(orbit.currentDistance(), orbit.distance, 0.01);
}

class ReviewTest : public ::testing::Test {
 protected:
  // The forced errors are static and would otherwise carry over into the next test.
  void TearDown() override {
    StoreReview::ForceRequestError(ReviewErrorCode::NoError);
    StoreReview::ForceLaunchError(ReviewErrorCode::NoError);
  }
  test::Harness h;
};

TEST_F(ReviewTest, ARequestGivesATokenForOneLaunchThatShowsAClosableNote) {
  h.scene().Activate();
  StoreReview reviews;
  auto request = reviews.RequestReview();
  EXPECT_FALSE(request->done());  // answered on a later frame
  h.Frame();
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->Error(), ReviewErrorCode::NoError);
  EXPECT_FALSE(request->GetResult().token.empty());

  // The launch count is shared by all instances, so the tests compare it with an earlier reading
  // rather than with a fixed number.
  const int before = StoreReview::launchCount();
  auto launch = reviews.ShowReview(request->GetResult());
  h.Frame();
  EXPECT_EQ(launch->Error(), ReviewErrorCode::NoError);
  EXPECT_EQ(StoreReview::launchCount(), before + 1);
  ASSERT_TRUE(h.Find("RateUsNote"));
  EXPECT_TRUE(h.Click("RateUsClose"));
  EXPECT_FALSE(h.Active("RateUsNote"));

  auto again = reviews.ShowReview(request->GetResult());  // a spent token
  h.Frame();
  // The second launch with the same token still completes, but with an error and without raising
  // the count.
  EXPECT_EQ(again->Error(), ReviewErrorCode::InvalidRequest);
  EXPECT_EQ(StoreReview::launchCount(), before + 1);
}

TEST_F(ReviewTest, ForcedFailuresEndWithTheirErrorCode) {
  h.scene().Activate();
  StoreReview reviews;
  StoreReview::ForceRequestError(ReviewErrorCode::ServiceUnavailable);
  auto request = reviews.RequestReview();
  h.Frame();
  EXPECT_EQ(request->Error(), ReviewErrorCode::ServiceUnavailable);
  // A failed request is answered like a good one, on the next frame, only with an empty token.
  EXPECT_TRUE(request->GetResult().token.empty());

  // The request has to succeed this time, so that the launch gets a valid token and fails from its
  // own forced error.
  StoreReview::ForceRequestError(ReviewErrorCode::NoError);
  StoreReview::ForceLaunchError(ReviewErrorCode::NetworkError);
  auto good = reviews.RequestReview();
  h.Frame();
  const int before = StoreReview::launchCount();
  auto launch = reviews.ShowReview(good->GetResult());
  h.Frame();
  EXPECT_EQ(launch->Error(), ReviewErrorCode::NetworkError);
  // A failed launch is not counted and puts up no note.
  EXPECT_EQ(StoreReview::launchCount(), before);
  EXPECT_EQ(h.Find("RateUsNote"), nullptr);
}

}  // namespace
}  // namespace rr
