// Input: per-frame edges of the keys and the pointer, as the engine computes them.
#include "platform/services/input.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace rr {
namespace {

// Checks how recorded key and pointer state becomes per-frame edges. The setters only note what
// the device does, and h.Frame() turns that into pressed, held and released, so the tests set
// state, run a frame and then ask. KeyEdges and PointerEdges gather the three answers into one
// Edges value, so a single comparison also catches a flag that should have been off.
struct Edges {
  bool down, held, up;
  bool operator==(const Edges&) const = default;
};
Edges KeyEdges(Key k) {
  return {Input::Pressed(k), Input::Held(k), Input::Released(k)};
}
Edges PointerEdges() {
  return {Input::PointerPressed(), Input::PointerHeld(), Input::PointerReleased()};
}
// Lets a failed EXPECT_EQ print the three flags by name.
std::ostream& operator<<(std::ostream& os, const Edges& e) {
  return os << "{down " << e.down << ", held " << e.held << ", up " << e.up << "}";
}

// The frame of the press already counts as held, while the frame of the release no longer does.
constexpr Edges kDown{true, true, false}, kHeld{false, true, false}, kUp{false, false, true},
    kNone{false, false, false};

TEST(EngineInput, AHeldKeyGoesDownForOneFrameAndUpForOneFrame) {
  test::Harness h;
  Input::SetKey(Key::Accelerate, true);
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Accelerate), kDown);
  EXPECT_EQ(KeyEdges(Key::Brake), kNone) << "keys are separate";
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Accelerate), kHeld);
  Input::SetKey(Key::Accelerate, false);
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Accelerate), kUp);
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Accelerate), kNone);
}

TEST(EngineInput, AKeyPressedOnceIsHeldForExactlyOneFrame) {
  test::Harness h;
  // No release is sent here: the up edge has to come by itself on the following frame.
  Input::PressKeyOnce(Key::Back);
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Back), kDown);
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Back), kUp);
  h.Frame();
  EXPECT_EQ(KeyEdges(Key::Back), kNone);
}

TEST(EngineInput, ThePointerHasTheSameEdgesAndReportsWhereItIs) {
  test::Harness h;
  Input::SetPointer({100, 200, 0}, true);
  EXPECT_EQ(PointerEdges(), kNone) << "nothing changes before the frame";
  h.Frame();
  EXPECT_EQ(PointerEdges(), kDown);
  EXPECT_EQ(Input::PointerPosition(), (Vector3{100, 200, 0}));
  Input::SetPointer({120, 210, 0}, true);
  h.Frame();
  EXPECT_EQ(PointerEdges(), kHeld);
  EXPECT_EQ(Input::PointerPosition(), (Vector3{120, 210, 0}));
  Input::SetPointer({120, 210, 0}, false);
  h.Frame();
  EXPECT_EQ(PointerEdges(), kUp);
}

TEST(EngineInput, ANewEngineStartsWithNoInput) {
  {
    test::Harness before;
    Input::SetPointer({5, 5, 0}, true);
    Input::SetKey(Key::Nitro, true);
    Input::SetSteerAxis(0.5f);
    // Without this frame the input would only be pending, and the next engine would have no live
    // state to forget.
    before.Frame();
  }
  test::Harness h;
  // Anything left pending by the first engine would be applied here and show up below.
  h.Frame();
  EXPECT_EQ(PointerEdges(), kNone);
  EXPECT_EQ(KeyEdges(Key::Nitro), kNone);
  EXPECT_EQ(Input::PointerPosition(), (Vector3{0, 0, 0}))
      << "a new engine forgets where the pointer was";
  EXPECT_EQ(Input::SteerAxis(), 0);
}

}  // namespace
}  // namespace rr
