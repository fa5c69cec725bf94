// The UI's key focus on a small board: a grid of buttons with a slider and a locked button, and
// a modal panel that comes up over them.
#include "platform/ui/key_focus.h"

#include <gtest/gtest.h>

#include "scenes/ui_builder.h"
#include "support/harness.h"

namespace rr {
namespace {

class KeyFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& scene = h.scene();
    SceneObject& canvas = ui::Canvas(scene, "Canvas");
    // Two rows of three; B2 is the panel's start; C1 is locked.
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 3; ++col) {
        const std::string name =
            std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1);
        Button& b = ui::PushButton(scene, canvas, name, name,
                                   {-300.0f + 300 * col, 100.0f - 200 * row, 200, 100});
        b.OnClick([this, name] { pressed += name + ";"; });
        if (name == "B2") b.sceneObject().Add<KeyFocusStart>();
        if (name == "C1") b.interactable = false;
      }
    SceneObject& volume = ui::Rect(scene, canvas, "Volume", {0, -300, 400, 50});
    volume.Add<Slider>().SetValue(0.5f);
    modal = &ui::Panel(scene, ui::Canvas(scene, "Overlay", 5), "Modal", {0, 0, 0, 0.5f}, false);
    ui::PushButton(scene, *modal, "Ok", "OK", {0, 0, 200, 100}).OnClick([this] {
      pressed += "ok;";
      modal->SetActive(false);
    });
    h.Frame();
  }
  std::string Press(Key k) {
    Input::PressKeyOnce(k);
    h.Frame();
    h.Frame();  // let go
    Component* c = KeyFocus::Current();
    return c ? c->sceneObject().name() : "<none>";
  }
  test::Harness h;
  std::string pressed;
  SceneObject* modal = nullptr;
};

TEST_F(KeyFocusTest, ArrowsMoveToTheNearestControlThatWayAndTabWalksTheReadingOrder) {
  ASSERT_NE(KeyFocus::Current(), nullptr);
  EXPECT_EQ(KeyFocus::Current()->sceneObject().name(), "B2") << "the panel's start control";
  const struct {
    Key key;
    const char* to;
  } steps[] = {
      {Key::NavigateUp, "B1"},
      {Key::NavigateRight, "C2"},  // C1 is locked: the nearest that way is below it
      {Key::NavigateLeft, "B2"},
      {Key::NavigateLeft, "A2"},
      {Key::NavigateLeft, "A2"},  // no wrapping at the edge
      {Key::NavigateUp, "A1"},
      {Key::NavigateDown, "A2"},
      {Key::NavigateDown, "Volume"},
      {Key::NavigateUp, "B2"},
      {Key::NextControl, "C2"},
      {Key::NextControl, "Volume"},
      {Key::NextControl, "A1"},  // round again
      {Key::PreviousControl, "Volume"},
  };
  for (const auto& s : steps) EXPECT_EQ(Press(s.key), s.to);
}

TEST_F(KeyFocusTest, ConfirmPressesTheButtonAndTheSliderMovesByATenth) {
  Press(Key::Confirm);
  EXPECT_EQ(pressed, "B2;");
  Press(Key::NavigateDown);
  auto* slider = KeyFocus::Current()->sceneObject().Get<Slider>();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(Press(Key::NavigateRight), "Volume");
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
  Press(Key::NavigateLeft);
  Press(Key::NavigateLeft);
  EXPECT_FLOAT_EQ(slider->value(), 0.4f);
  EXPECT_EQ(pressed, "B2;") << "confirm on a slider presses nothing";
}

TEST_F(KeyFocusTest, AModalPanelTakesTheFocusAndGivesItBackToTheStart) {
  Press(Key::NavigateLeft);
  modal->SetActive(true);
  h.Frame();
  EXPECT_EQ(KeyFocus::Current()->sceneObject().name(), "Ok");
  EXPECT_EQ(Press(Key::NavigateLeft), "Ok") << "the covered grid cannot be reached";
  Press(Key::Confirm);
  EXPECT_EQ(pressed, "ok;");
  h.Frame();
  EXPECT_EQ(KeyFocus::Current()->sceneObject().name(), "B2");
}

TEST_F(KeyFocusTest, ThePointerHidesTheRingAndMovesTheFocusToWhatItPressed) {
  EXPECT_NE(KeyFocus::Ringed(), nullptr);
  Input::SetPointer({640 - 300, 360 + 100, 0}, true);  // A1
  h.Frame();
  Input::SetPointer({640 - 300, 360 + 100, 0}, false);
  h.Frame();
  EXPECT_EQ(pressed, "A1;");
  EXPECT_EQ(KeyFocus::Ringed(), nullptr);
  EXPECT_EQ(Press(Key::NavigateRight), "B1") << "on from where the pointer pressed";
  EXPECT_NE(KeyFocus::Ringed(), nullptr);
}

// A Confirm press belongs to the control the focus was on when it began: one made in the frame
// a panel comes up, or held down from before it (Space is the handbrake, A the nitro), presses
// nothing on the panel; the next press does.
TEST_F(KeyFocusTest, ConfirmPressesOnlyAControlTheFocusWasOnBeforeThePressBegan) {
  modal->SetActive(true);
  Press(Key::Confirm);
  EXPECT_EQ(KeyFocus::Current()->sceneObject().name(), "Ok");
  EXPECT_EQ(pressed, "") << "pressed in the frame the panel came up";
  Press(Key::Confirm);
  EXPECT_EQ(pressed, "ok;");

  h.Frame();  // back on the grid
  Input::SetKey(Key::Confirm, true);
  h.Frame();
  EXPECT_EQ(pressed, "ok;B2;");
  modal->SetActive(true);
  for (int i = 0; i < 30; ++i) h.Frame();
  EXPECT_EQ(pressed, "ok;B2;") << "held from before the panel";
  Input::SetKey(Key::Confirm, false);
  h.Frame();
  Press(Key::Confirm);
  EXPECT_EQ(pressed, "ok;B2;ok;");
}

// A row of eight buttons that comes up when asked.
class KeyRepeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& scene = h.scene();
    row = &ui::Panel(scene, ui::Canvas(scene, "Canvas"), "Row", Color::Transparent());
    for (int i = 0; i < 8; ++i)
      ui::PushButton(scene, *row, "B" + std::to_string(i), "", {-490.0f + 140 * i, 0, 120, 80});
    h.Frame();
  }
  int FocusIndex() {
    Component* c = KeyFocus::Current();
    return c ? std::stoi(c->sceneObject().name().substr(1)) : -1;
  }
  test::Harness h;
  SceneObject* row = nullptr;
};

TEST_F(KeyRepeatTest, AHeldDirectionMovesAgainAfterTheDelayThenOnTheBeat) {
  ASSERT_EQ(FocusIndex(), 0);
  // Held from t = 0: a move at once, then at 0.4, 0.52, 0.64, 0.76, 0.88 s.
  const struct {
    double heldFor;
    int at;
  } table[] = {{0.1, 1}, {0.35, 1}, {0.45, 2}, {0.58, 3}, {0.7, 4}, {0.93, 6}, {1.3, 7}};
  const double start = Time::SecondsSinceLaunch();
  Input::SetKey(Key::NavigateRight, true);
  for (const auto& t : table) {
    h.AdvanceTo(start + t.heldFor);
    EXPECT_EQ(FocusIndex(), t.at) << "held for " << t.heldFor << " s";
  }
  Input::SetKey(Key::NavigateRight, false);
  Input::SetKey(Key::NavigateLeft, true);
  h.Advance(0.3);
  Input::SetKey(Key::NavigateLeft, false);
  h.Advance(1.0);
  EXPECT_EQ(FocusIndex(), 6) << "let go before the delay: one move";
}

TEST_F(KeyRepeatTest, ADirectionHeldFromBeforeThePanelDoesNotRunThroughIt) {
  row->SetActive(false);
  h.Frame();
  Input::SetKey(Key::NavigateRight, true);  // driving, say
  h.Advance(0.5);
  row->SetActive(true);
  h.Advance(1.0);
  EXPECT_EQ(FocusIndex(), 0);
  Input::SetKey(Key::NavigateRight, false);
  h.Frame();
  Input::SetKey(Key::NavigateRight, true);
  h.Advance(0.45);
  EXPECT_EQ(FocusIndex(), 2) << "pressed on the panel, it moves and repeats";
}

}  // namespace
}  // namespace rr
