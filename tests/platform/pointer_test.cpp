#include <gtest/gtest.h>

#include "scenes/ui_builder.h"
#include "support/harness.h"

namespace rr {
namespace {

// Two overlapping buttons and a modal panel that can cover them.
class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& scene = h.scene();
    SceneObject& canvas = ui::Canvas(scene, "Canvas");
    ui::PushButton(scene, canvas, "Below", "B", {0, 0, 200, 100}).OnClick([this] {
      pressed += "below;";
    });
    ui::PushButton(scene, canvas, "Above", "A", {50, 0, 200, 100}).OnClick([this] {
      pressed += "above;";
    });
    modal = &ui::Panel(scene, ui::Canvas(scene, "Overlay", 5), "Modal", {0, 0, 0, 0.5f}, false);
  }
  void Tap(float x, float y) {
    Input::SetPointer({x, y, 0}, true);
    h.Frame();
    Input::SetPointer({x, y, 0}, false);
    h.Frame();
  }
  test::Harness h;
  std::string pressed;
  SceneObject* modal = nullptr;
};

TEST_F(PointerTest, ATapPressesTheTopmostButtonUnderIt) {
  Tap(640 - 80, 360);  // only the lower button is there
  Tap(640 + 40, 360);  // both: the later one is drawn on top
  Tap(10, 10);         // nothing
  EXPECT_EQ(pressed, "below;above;");
}

TEST_F(PointerTest, APanelOnAHigherCanvasBlocksTheButtonsBelow) {
  modal->SetActive(true);
  Tap(640, 360);
  EXPECT_EQ(pressed, "");
}

TEST_F(PointerTest, PressingOnOneButtonAndReleasingOnAnotherPressesNeither) {
  Input::SetPointer({640 - 80, 360, 0}, true);
  h.Frame();
  Input::SetPointer({640 + 120, 360, 0}, false);
  h.Frame();
  EXPECT_EQ(pressed, "");
}

// A touchpad tap can go down and up between two frames: the frame still sees the press where it
// went down, and the next one the release, so the button is pressed once.
TEST_F(PointerTest, ATapThatIsOverBeforeTheFrameStillPresses) {
  Input::SetPointer({640 - 80, 360, 0}, true);
  Input::SetPointer({640 - 80, 360, 0}, false);
  h.Frame();
  EXPECT_TRUE(Input::PointerPressed());
  h.Frame();
  EXPECT_TRUE(Input::PointerReleased());
  h.Frame();
  EXPECT_FALSE(Input::PointerHeld());
  EXPECT_EQ(pressed, "below;");
}

}  // namespace
}  // namespace rr
