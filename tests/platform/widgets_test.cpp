// UI widgets: layout on the reference canvas, touch targets and each widget's state rules.
#include "platform/ui/widgets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.h"
#include "platform/input.h"
#include "support/harness.h"

namespace rr {
namespace {

class WidgetTest : public ::testing::Test {
 protected:
  GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
    return h.scene().CreateObject(name, parent);
  }
  test::Harness h;
};

TEST_F(WidgetTest, ImageFillIsKeptBetweenEmptyAndFull) {
  auto& bar = Make("Bar").AddComponent<Image>();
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
    auto& button = Make(c.name).AddComponent<Button>();
    std::string ran;
    button.AddListener([&] { ran += "a"; });
    button.AddListener([&] {
      ran += "b";
      button.RemoveAllListeners();  // takes effect from the next press
      button.AddListener([&] { ran += "c"; });
    });
    button.interactable = c.interactable;
    button.SetEnabled(c.enabled);
    button.gameObject().SetActive(c.shown);
    EXPECT_EQ(button.Press(), c.pressed);
    EXPECT_EQ(button.Press(), c.pressed);
    EXPECT_EQ(ran, c.pressed ? "abc" : "");
  }
}

TEST_F(WidgetTest, ASliderKeepsItsValueInRangeAndReportsOnlyChanges) {
  auto& slider = Make("Volume").AddComponent<Slider>();
  slider.minValue = 0;
  slider.maxValue = 10;
  std::vector<float> reported;
  slider.AddListener([&](float v) { reported.push_back(v); });
  const std::pair<float, float> steps[] = {{5, 5},   {5, 5},  {12, 10},
                                           {15, 10}, {-3, 0}, {2.5f, 2.5f}};
  for (auto [set, kept] : steps) {
    slider.SetValue(set);
    EXPECT_EQ(slider.value(), kept) << "set " << set;
  }
  EXPECT_EQ(reported, (std::vector<float>{5, 10, 0, 2.5f}));

  slider.SetValueWithoutNotify(20);
  EXPECT_EQ(slider.value(), 10);
  EXPECT_EQ(reported.size(), 4u);
}

TEST_F(WidgetTest, AnInputFieldCutsItsTextToTheLimitInCharactersNotBytes) {
  const struct {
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
  };
  for (const auto& c : cases) {
    auto& field = Make("Name").AddComponent<InputField>();
    field.characterLimit = c.limit;
    field.SetText(c.in);
    EXPECT_EQ(field.text(), c.kept) << "limit " << c.limit;
  }

  auto& field = Make("Name").AddComponent<InputField>();
  field.characterLimit = 3;
  std::vector<std::string> reported;
  field.AddListener([&](const std::string& t) { reported.push_back(t); });
  field.SetText("Rigger");
  field.SetText("Rig and more");  // cuts to what it already shows
  field.SetText("Ace");
  EXPECT_EQ(reported, (std::vector<std::string>{"Rig", "Ace"}));
}

TEST_F(WidgetTest, AnAnimatorPlaysItsDefaultStateEachTimeItIsShown) {
  GameObject& badge = Make("Badge");
  badge.SetActive(false);
  auto& anim = badge.AddComponent<Animator>();
  anim.defaultState = "Idle";
  badge.SetActive(true);
  EXPECT_EQ(anim.currentState(), "Idle");

  anim.Play("Bounce");
  h.Advance(0.5);
  EXPECT_EQ(anim.currentState(), "Bounce");
  EXPECT_NEAR(anim.stateTime(), 0.5, 1e-4);
  anim.Play("Bounce");
  EXPECT_EQ(anim.stateTime(), 0) << "playing a state starts it over";

  badge.SetActive(false);
  badge.SetActive(true);
  EXPECT_EQ(anim.history(), (std::vector<std::string>{"Idle", "Bounce", "Bounce", "Idle"}));
}

TEST_F(WidgetTest, ClickButtonNamedPressesTheFirstButtonOfThatNameThatTakesIt) {
  auto& locked = Make("Play").AddComponent<Button>();
  locked.interactable = false;
  auto& open = Make("Play").AddComponent<Button>();
  auto& hidden = Make("Quit").AddComponent<Button>();
  hidden.gameObject().SetActive(false);
  Make("Label");
  int lockedRuns = 0, openRuns = 0, hiddenRuns = 0;
  locked.AddListener([&] { ++lockedRuns; });
  open.AddListener([&] { ++openRuns; });
  hidden.AddListener([&] { ++hiddenRuns; });

  EXPECT_TRUE(ClickButtonNamed("Play"));
  EXPECT_FALSE(ClickButtonNamed("Quit"));
  EXPECT_FALSE(ClickButtonNamed("Label"));
  EXPECT_FALSE(ClickButtonNamed("Nothing"));
  EXPECT_EQ(lockedRuns + hiddenRuns, 0);
  EXPECT_EQ(openRuns, 1);
}

TEST_F(WidgetTest, CanvasRectFollowsAnchorsPivotAndTheParentRect) {
  GameObject& panel = Make("Panel");
  auto& panelRect = panel.AddComponent<RectTransform>();
  panelRect.anchorMin = {0, 0, 0};
  panelRect.anchorMax = {1, 1, 0};
  panelRect.sizeDelta = {-40, -40, 0};  // a 20 px margin all round
  const struct {
    const char* name;
    bool inPanel;
    Vector3 anchorMin, anchorMax, pivot, position, size;
    RectTransform::Rect want;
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
    auto& rect = Make(c.name, c.inPanel ? &panel : nullptr).AddComponent<RectTransform>();
    rect.anchorMin = c.anchorMin;
    rect.anchorMax = c.anchorMax;
    rect.pivot = c.pivot;
    rect.anchoredPosition = c.position;
    rect.sizeDelta = c.size;
    RectTransform::Rect got = rect.CanvasRect();
    EXPECT_FLOAT_EQ(got.x, c.want.x);
    EXPECT_FLOAT_EQ(got.y, c.want.y);
    EXPECT_FLOAT_EQ(got.width, c.want.width);
    EXPECT_FLOAT_EQ(got.height, c.want.height);
  }
}

TEST_F(WidgetTest, AnImageThatIsNoTouchTargetLetsATapThroughToTheButtonBelow) {
  auto widget = [&](const std::string& name, GameObject& parent) -> GameObject& {
    GameObject& o = Make(name, &parent);
    o.AddComponent<RectTransform>().sizeDelta = {200, 80, 0};
    o.AddComponent<Image>();
    return o;
  };
  GameObject& canvas = Make("Canvas");
  canvas.AddComponent<Canvas>();
  auto& rect = canvas.AddComponent<RectTransform>();
  rect.anchorMin = {0, 0, 0};
  rect.anchorMax = {1, 1, 0};
  rect.sizeDelta = {0, 0, 0};
  int presses = 0;
  widget("Start", canvas).AddComponent<Button>().AddListener([&] { ++presses; });
  Image& glow = *widget("Glow", canvas).GetComponent<Image>();  // drawn over the button
  auto tap = [&] {
    Input::SetPointer({640, 360, 0}, true);
    h.Frame();
    Input::SetPointer({640, 360, 0}, false);
    h.Frame();
  };

  glow.raycastTarget = false;
  tap();
  EXPECT_EQ(presses, 1);
  glow.raycastTarget = true;
  tap();
  EXPECT_EQ(presses, 1) << "a touch target over the button takes the tap";
}

}  // namespace
}  // namespace rr
