// UI widgets: layout on the reference canvas, touch targets and each widget's state rules.
#include "platform/ui/widgets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/services/input.h"
#include "support/harness.h"

namespace rr {
namespace {

// Checks the UI widgets by adding them to objects in a harness scene, driving them through their
// own setters and callbacks, and comparing the state they keep with what they report. Make creates
// the objects, and gtest builds a new fixture, and so a new harness, for each test. Most checks
// need no frame; the animator test advances time, and the tap test runs frames so that pointer
// input reaches the button.
class WidgetTest : public ::testing::Test {
 protected:
  SceneObject& Make(const std::string& name, SceneObject* parent = nullptr) {
    return h.scene().CreateObject(name, parent);
  }
  test::Harness h;
};

TEST_F(WidgetTest, ImageFillIsKeptBetweenEmptyAndFull) {
  auto& bar = Make("Bar").Add<Image>();
  // Each pair is the amount set and the amount kept: -0.5 is held at 0 and 1.5 at 1, while the
  // ends themselves pass unchanged.
  const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-0.5f, 0}, {1.5f, 1}, {1, 1}, {0, 0}};
  for (auto [set, kept] : cases) {
    bar.SetFillAmount(set);
    EXPECT_EQ(bar.fillAmount(), kept) << "set " << set;
  }
}

TEST_F(WidgetTest, AButtonRunsItsActionsOnlyWhenItCanBePressed) {
  const struct {
    const char* name;
    bool interactable, enabled, shown, pressed;
  } cases[] = {{"ready", true, true, true, true},
               {"not interactable", false, true, true, false},
               {"component disabled", true, false, true, false},
               {"object hidden", true, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& button = Make(c.name).Add<Button>();
    std::string ran;
    button.OnClick([&] { ran += "a"; });
    // This action replaces the list it is being run from. The first press still runs a and b, the
    // second only c, which gives "abc". Press must keep the running action alive after
    // ClearActions, because the next line still uses its captures.
    button.OnClick([&] {
      ran += "b";
      button.ClearActions();  // takes effect from the next press
      button.OnClick([&] { ran += "c"; });
    });
    button.interactable = c.interactable;
    button.SetEnabled(c.enabled);
    button.sceneObject().SetActive(c.shown);
    EXPECT_EQ(button.Press(), c.pressed);
    EXPECT_EQ(button.Press(), c.pressed);
    EXPECT_EQ(ran, c.pressed ? "abc" : "");
  }
}

TEST_F(WidgetTest, ASliderKeepsItsValueInRangeAndReportsOnlyChanges) {
  auto& slider = Make("Volume").Add<Slider>();
  slider.lowest = 0;
  slider.highest = 10;
  std::vector<float> reported;
  slider.OnValueChanged([&](float v) { reported.push_back(v); });
  // The steps run in order on one slider, so each is judged against the value before it: the
  // second 5 changes nothing, and 15 after 12 stays at 10, which leaves four reports from six
  // calls.
  const std::pair<float, float> steps[] = {{5, 5},   {5, 5},  {12, 10},
                                           {15, 10}, {-3, 0}, {2.5f, 2.5f}};
  for (auto [set, kept] : steps) {
    slider.SetValue(set);
    EXPECT_EQ(slider.value(), kept) << "set " << set;
  }
  EXPECT_EQ(reported, (std::vector<float>{5, 10, 0, 2.5f}));

  // Setting quietly still clamps, 20 to 10, but adds no fifth report although the value moved from
  // 2.5.
  slider.SetValueQuietly(20);
  EXPECT_EQ(slider.value(), 10);
  EXPECT_EQ(reported.size(), 4u);
}

TEST_F(WidgetTest, ATextFieldCutsItsTextToTheLimitInCharactersNotBytes) {
  const struct {
    // Counted in whole UTF-8 characters, so a cut never splits one; 0 means no limit.
    int limit;
    std::string in, kept;
  } cases[] = {
      {3, "Rigger", "Rig"},
      {2, "h\xC3\xA9llo", "h\xC3\xA9"},                 // é is two bytes
      {1, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},  // CJK, three bytes each
      {2, "\xF0\x9F\x9A\x9A\xF0\x9F\x9A\x9A\xF0\x9F\x9A\x9A",
       "\xF0\x9F\x9A\x9A\xF0\x9F\x9A\x9A"},  // trucks
      {5, "Ace", "Ace"},
      {0, "no limit at all", "no limit at all"},
      // Control characters never get in, nor count against the limit.
      {4, "\x01R\ti\ng\x1f\x7fs!", "Rigs"},
      {0, std::string("A\0B\x1b[2JC", 8), "AB[2JC"},
  };
  for (const auto& c : cases) {
    auto& field = Make("Name").Add<TextField>();
    field.maxCharacters = c.limit;
    field.SetText(c.in);
    EXPECT_EQ(field.text(), c.kept) << "limit " << c.limit;
  }

  auto& field = Make("Name").Add<TextField>();
  field.maxCharacters = 3;
  std::vector<std::string> reported;
  field.OnValueChanged([&](const std::string& t) { reported.push_back(t); });
  // Listeners get the text after the cut, "Rig", and a report depends on that result and not on
  // the text passed in.
  field.SetText("Rigger");
  field.SetText("Rig and more");  // cuts to what it already shows
  field.SetText("Ace");
  EXPECT_EQ(reported, (std::vector<std::string>{"Rig", "Ace"}));
}

TEST_F(WidgetTest, AnAnimatorPlaysItsDefaultStateEachTimeItIsShown) {
  SceneObject& badge = Make("Badge");
  // Hidden before the animator is added, so that defaultState is already set when the badge is
  // first shown and the state starts.
  badge.SetActive(false);
  auto& anim = badge.Add<Animator>();
  anim.defaultState = "Idle";
  badge.SetActive(true);
  EXPECT_EQ(anim.currentState(), "Idle");

  anim.Play("Bounce");
  h.Advance(0.5);
  EXPECT_EQ(anim.currentState(), "Bounce");
  EXPECT_NEAR(anim.stateTime(), 0.5, 1e-4);
  // Replaying the current state resets its time and also adds a second Bounce to the history.
  anim.Play("Bounce");
  EXPECT_EQ(anim.stateTime(), 0) << "playing a state starts it over";

  badge.SetActive(false);
  badge.SetActive(true);
  // The history survives hiding, and showing the badge again adds Idle rather than resuming
  // Bounce.
  EXPECT_EQ(anim.history(), (std::vector<std::string>{"Idle", "Bounce", "Bounce", "Idle"}));
}

TEST_F(WidgetTest, ClickButtonNamedPressesTheFirstButtonOfThatNameThatTakesIt) {
  // The locked button is made first under the shared name, so a search that gave up at the first
  // match would fail here.
  auto& locked = Make("Play").Add<Button>();
  locked.interactable = false;
  auto& open = Make("Play").Add<Button>();
  auto& hidden = Make("Quit").Add<Button>();
  hidden.sceneObject().SetActive(false);
  Make("Label");
  int lockedRuns = 0, openRuns = 0, hiddenRuns = 0;
  locked.OnClick([&] { ++lockedRuns; });
  open.OnClick([&] { ++openRuns; });
  hidden.OnClick([&] { ++hiddenRuns; });

  EXPECT_TRUE(ClickButtonNamed("Play"));
  EXPECT_FALSE(ClickButtonNamed("Quit"));
  EXPECT_FALSE(ClickButtonNamed("Label"));
  EXPECT_FALSE(ClickButtonNamed("Nothing"));
  // Neither count can go below zero, so a zero sum clears both.
  EXPECT_EQ(lockedRuns + hiddenRuns, 0);
  EXPECT_EQ(openRuns, 1);
}

TEST_F(WidgetTest, CanvasRectFollowsAttachmentsOriginAndTheParentRect) {
  SceneObject& panel = Make("Panel");
  auto& panelRect = panel.Add<UiBox>();
  panelRect.attachFrom = {0, 0, 0};
  panelRect.attachTo = {1, 1, 0};
  // Size is added to the span between the attachments: 1280 - 40 by 720 - 40 gives a 1240 by 680
  // panel with its corner at (20, 20).
  panelRect.size = {-40, -40, 0};  // a 20 px margin all round
  const struct {
    const char* name;
    bool inPanel;
    Vector3 attachFrom, attachTo, origin, position, size;
    // Canvas pixels, with x and y at the bottom left corner and y upward. For the top right case
    // the panel corner (1260, 700) moves by -10 to (1250, 690), and the origin (1, 1) takes off
    // the full size, giving (1150, 650).
    UiBox::Rect want;
  } cases[] = {
      {"centred on the canvas",
       false,
       {0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0},
       {0.5f, 0.5f, 0},
       {},
       {100, 100, 0},
       {590, 310, 100, 100}},
      {"stretched over the canvas",
       false,
       {0, 0, 0},
       {1, 1, 0},
       {0.5f, 0.5f, 0},
       {},
       {0, 0, 0},
       {0, 0, 1280, 720}},
      {"bottom left of the panel",
       true,
       {0, 0, 0},
       {0, 0, 0},
       {0, 0, 0},
       {10, 5, 0},
       {200, 50, 0},
       {30, 25, 200, 50}},
      {"top right of the panel",
       true,
       {1, 1, 0},
       {1, 1, 0},
       {1, 1, 0},
       {-10, -10, 0},
       {100, 40, 0},
       {1150, 650, 100, 40}},
      {"a strip along the panel top",
       true,
       {0, 1, 0},
       {1, 1, 0},
       {0.5f, 1, 0},
       {},
       {-20, 60, 0},
       {30, 640, 1220, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& rect = Make(c.name, c.inPanel ? &panel : nullptr).Add<UiBox>();
    rect.attachFrom = c.attachFrom;
    rect.attachTo = c.attachTo;
    rect.origin = c.origin;
    rect.offset = c.position;
    rect.size = c.size;
    // No frame runs between setting the fields and this call, so the rectangle has to follow from
    // their present values and the parent's.
    UiBox::Rect got = rect.CanvasRect();
    EXPECT_FLOAT_EQ(got.x, c.want.x);
    EXPECT_FLOAT_EQ(got.y, c.want.y);
    EXPECT_FLOAT_EQ(got.width, c.want.width);
    EXPECT_FLOAT_EQ(got.height, c.want.height);
  }
}

TEST_F(WidgetTest, AnImageThatIsNoTouchTargetLetsATapThroughToTheButtonBelow) {
  // Both widgets get the same size and default placement under the canvas, so they overlap fully
  // and the one made later lies on top.
  auto widget = [&](const std::string& name, SceneObject& parent) -> SceneObject& {
    SceneObject& o = Make(name, &parent);
    o.Add<UiBox>().size = {200, 80, 0};
    o.Add<Image>();
    return o;
  };
  SceneObject& canvas = Make("Canvas");
  canvas.Add<Canvas>();
  auto& rect = canvas.Add<UiBox>();
  rect.attachFrom = {0, 0, 0};
  rect.attachTo = {1, 1, 0};
  rect.size = {0, 0, 0};
  int presses = 0;
  widget("Start", canvas).Add<Button>().OnClick([&] { ++presses; });
  Image& glow = *widget("Glow", canvas).Get<Image>();  // drawn over the button
  // Press and release each get their own frame; with both set before a single frame, the press
  // would be overwritten unseen.
  auto tap = [&] {
    Input::SetPointer({640, 360, 0}, true);
    h.Frame();
    Input::SetPointer({640, 360, 0}, false);
    h.Frame();
  };

  glow.acceptsTouches = false;
  tap();
  EXPECT_EQ(presses, 1);
  // The count must stay at 1: the image takes the tap even though it has no action of its own.
  glow.acceptsTouches = true;
  tap();
  EXPECT_EQ(presses, 1) << "a touch target over the button takes the tap";
}

}  // namespace
}  // namespace rr
