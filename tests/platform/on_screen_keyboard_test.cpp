// The on-screen keyboard on a small panel: a name field of five characters with a button below
// it, worked by the key focus (a controller), by taps, and by a real keyboard that turns up.
#include "platform/ui/on_screen_keyboard.h"

#include <gtest/gtest.h>

#include "platform/desktop/desktop_input.h"
#include "platform/objects/object_lookup.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/widget_input.h"
#include "scenes/ui_builder.h"
#include "support/harness.h"

namespace rr {
namespace {

// What the game behind the keyboard sees of the back key.
class BackWatch : public Component {
 public:
  void OnFrame() override { backs += Input::Pressed(Key::Back) ? 1 : 0; }
  int backs = 0;
};

class OnScreenKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& scene = h.scene();
    SceneObject& canvas = ui::Canvas(scene, "Canvas");
    panel = &ui::Panel(scene, canvas, "Panel", Color::Transparent());
    SceneObject& name = ui::Rect(scene, *panel, "Name", {0, 250, 440, 64});
    name.Add<Image>();
    field = &name.Add<TextField>();
    field->maxCharacters = 5;
    field->focusOnShow = true;
    ui::PushButton(scene, *panel, "Ok", "OK", {0, 150, 200, 64}).OnClick([this] { ++oks; });
    back = &canvas.Add<BackWatch>();
    h.Frame();
  }
  void Press(Key k) {
    Input::PressKeyOnce(k);
    h.Frame();
    h.Frame();
  }
  static std::string Focused() {
    Component* c = KeyFocus::Current();
    return c ? c->sceneObject().name() : "<none>";
  }
  // A tap in the middle of what is at `path` (or at a canvas point).
  void Tap(float x, float y) {
    Input::SetPointer({x, y, 0}, true);
    h.Frame();
    Input::SetPointer({x, y, 0}, false);
    h.Frame();
  }
  void Tap(const std::string& name) {
    SceneObject* o =
        h.scene().FindFirst([&](const SceneObject& s) { return s.name() == name && s.IsActive(); });
    ASSERT_NE(o, nullptr) << name;
    const UiBox::Rect r = o->Get<UiBox>()->CanvasRect();
    Tap(r.x + r.width / 2, r.y + r.height / 2);
  }

  test::Harness h;
  SceneObject* panel = nullptr;
  TextField* field = nullptr;
  BackWatch* back = nullptr;
  int oks = 0;
};

TEST_F(OnScreenKeyboardTest, ConfirmOnAFieldNothingTypesIntoRaisesItAndTheFocusWorksItsKeys) {
  ASSERT_EQ(Focused(), "Name");
  Press(Key::Confirm);
  ASSERT_TRUE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(OnScreenKeyboard::Field(), field);
  EXPECT_EQ(TextField::Focused(), nullptr) << "the real keyboard's typing is not the field's now";
  EXPECT_EQ(Focused(), "KeyQ") << "the first letter";
  const struct {
    Key key;
    int times;
    const char* focus;
    const char* text;
  } steps[] = {
      {Key::NavigateRight, 1, "KeyW", ""},     {Key::Confirm, 1, "KeyW", "W"},
      {Key::NavigateRight, 9, "KeyCase", "W"},  // past P, the case switch
      {Key::Confirm, 1, "KeyCase", "W"},        // small letters from here
      {Key::NavigateLeft, 1, "KeyP", "W"},     {Key::Confirm, 1, "KeyP", "Wp"},
      {Key::NavigateDown, 1, "KeyDash", "Wp"}, {Key::NavigateRight, 1, "KeySpace", "Wp"},
      {Key::Confirm, 1, "KeySpace", "Wp "},    {Key::NavigateUp, 2, "KeyErase", "Wp "},
      {Key::Confirm, 1, "KeyErase", "Wp"},     {Key::NavigateDown, 3, "KeyDone", "Wp"},
  };
  for (const auto& s : steps) {
    for (int i = 0; i < s.times; ++i) Press(s.key);
    EXPECT_EQ(Focused(), s.focus);
    EXPECT_EQ(field->text(), s.text) << "at " << s.focus;
  }
  EXPECT_EQ(h.TextOf("OnScreenKeyboard/KeyboardCard/KeyZ/Label"), "z");
  EXPECT_EQ(h.TextOf("OnScreenKeyboard/KeyboardCard/KeyCase/Label"), "ABC");
  Press(Key::Confirm);  // DONE
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(Focused(), "Ok") << "on to the control after the field";
  EXPECT_EQ(field->text(), "Wp");
  EXPECT_EQ(oks, 0);
  h.Frame();
  EXPECT_EQ(h.Find("OnScreenKeyboard"), nullptr) << "its objects are gone";
}

TEST_F(OnScreenKeyboardTest, ItTypesTheKeysAsPressedUpToTheFieldsLimit) {
  field->SetText("a");
  ASSERT_TRUE(OnScreenKeyboard::Open(*field));
  for (const char* key : {"KeySpace", "Key7", "KeyDash", "KeySpace", "KeyB", "KeyC"})
    ClickButtonNamed(key);
  EXPECT_EQ(field->text(), "a 7- ") << "blanks kept, nothing past five characters";
  h.Frame();
  EXPECT_EQ(h.TextOf("OnScreenKeyboard/KeyboardCard/KeyboardText/Label"), "a 7- |");
}

TEST_F(OnScreenKeyboardTest, TheBackKeyClosesItKeepingTheTextAndOnlyIt) {
  Press(Key::Confirm);
  ClickButtonNamed("KeyA");
  ClickButtonNamed("KeyB");
  Press(Key::Back);
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(field->text(), "AB");
  EXPECT_EQ(Focused(), "Name");
  EXPECT_EQ(back->backs, 0) << "the press closed the keyboard and went no further";
  Press(Key::Confirm);  // again: on from what is there
  ClickButtonNamed("KeyC");
  EXPECT_EQ(field->text(), "ABC");
  Press(Key::Back);
  Press(Key::Back);
  EXPECT_EQ(back->backs, 1) << "with the keyboard closed, the back key is the game's";
}

TEST_F(OnScreenKeyboardTest, ATapRaisesItOnlyWhereAskedAndTapsWorkItsKeys) {
  Tap("Name");
  EXPECT_FALSE(OnScreenKeyboard::IsOpen()) << "a desktop has its keyboard";
  EXPECT_EQ(TextField::Focused(), field);
  OnScreenKeyboard::RaiseOnTap(true);
  SceneObject& cover = ui::Canvas(h.scene(), "Over", 5);
  ui::Picture(h.scene(), cover, "Card", {0, 250, 500, 100}, Color::Black());
  Tap("Name");
  EXPECT_FALSE(OnScreenKeyboard::IsOpen()) << "the field is under a card";
  cover.SetActive(false);
  Tap("Name");
  ASSERT_TRUE(OnScreenKeyboard::IsOpen());
  Tap("KeyH");
  Tap("KeyI");
  EXPECT_TRUE(OnScreenKeyboard::IsOpen());
  Tap(640, 360 + 250);  // beside the keys (the field, under the keyboard's backdrop)
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(field->text(), "HI");
  EXPECT_EQ(oks, 0);
}

TEST_F(OnScreenKeyboardTest, ARealKeyboardThatTypesTakesOverFromIt) {
  DesktopInput keys;
  // A key goes down, types its text (if any) and comes up, as SDL reports it; then two frames
  // (the press, and the one that sees it let go).
  auto key = [&](SDL_Scancode code, const char* text = nullptr) {
    SDL_Event e{};
    e.key.keysym.scancode = code;
    e.type = SDL_KEYDOWN;
    keys.Handle(e, 1280, 720, 1280, 720);
    if (text) {
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text);
      keys.Handle(typed, 1280, 720, 1280, 720);
    }
    e.type = SDL_KEYUP;
    keys.Handle(e, 1280, 720, 1280, 720);
    h.Frame();
    h.Frame();
  };
  // Return from a keyboard that has typed nothing (a remote's OK button) raises it; its
  // arrows and Return work the keys, Backspace erases.
  key(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(OnScreenKeyboard::IsOpen());
  key(SDL_SCANCODE_RIGHT);
  key(SDL_SCANCODE_RETURN);
  key(SDL_SCANCODE_RETURN);
  key(SDL_SCANCODE_BACKSPACE);
  EXPECT_EQ(field->text(), "W");
  // Then it types: the keyboard closes, the field has the typing, and the space that typed
  // (Space is also Confirm) presses nothing.
  key(SDL_SCANCODE_SPACE, " ");
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(field->text(), "W ");
  EXPECT_EQ(TextField::Focused(), field);
  key(SDL_SCANCODE_X, "x");
  key(SDL_SCANCODE_RETURN);  // now Return leaves the field, as after typing
  EXPECT_EQ(field->text(), "W x");
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  EXPECT_EQ(Focused(), "Ok");
  EXPECT_EQ(oks, 0);
}

TEST_F(OnScreenKeyboardTest, ItClosesWhenItsFieldGoesAndOpensOnlyOnAFieldThatTakesInput) {
  ASSERT_TRUE(OnScreenKeyboard::Open(*field));
  panel->SetActive(false);
  h.Frame();
  EXPECT_FALSE(OnScreenKeyboard::IsOpen());
  h.Frame();
  EXPECT_EQ(h.Find("OnScreenKeyboard"), nullptr);
  panel->SetActive(true);
  field->interactable = false;
  EXPECT_FALSE(OnScreenKeyboard::Open(*field));
  EXPECT_EQ(h.Find("OnScreenKeyboard"), nullptr);
}

}  // namespace
}  // namespace rr
