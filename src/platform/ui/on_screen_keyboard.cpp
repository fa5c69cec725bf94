#include "platform/ui/on_screen_keyboard.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"
#include "platform/objects/object_lookup.h"
#include "platform/objects/scene.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/ui/back_popups.h"
#include "platform/ui/key_focus.h"
#include "platform/ui/text_fit.h"

namespace rr {
namespace {

// Keeps the keyboard in step with its field: the text shown, the count, the keys that can
// still type; closes it when the field goes.
class KeyboardWatch : public Component {
 public:
  void OnFrame() override;
};

struct CharacterKey {
  Ref<Button> button;
  Ref<Text> label;
  Ref<Image> face;
  char upper;  // what it types (letters: in the case shown)
};

struct KeyboardState {
  Ref<TextField> field;
  Ref<SceneObject> root;
  Ref<Text> shown;  // the field's text, with a caret
  Ref<Text> count;  // characters used of the field's limit
  Ref<Text> caseLabel;
  std::vector<CharacterKey> keys;
  bool lowerCase = false;
  bool full = false;
  bool raiseOnTap = false;
  std::function<void()> onKeyPressed;
};

KeyboardState& Board() {
  return internal::StateOf<KeyboardState>();
}

// The game's UI colours: a dark card, slate keys with light labels, the orange of its main
// buttons for DONE.
constexpr Color kBackdrop{0.02f, 0.03f, 0.05f, 0.55f};
constexpr Color kCard{0.12f, 0.15f, 0.2f, 0.97f};
constexpr Color kKey{0.3f, 0.34f, 0.42f, 1};
constexpr Color kKeyFull{0.2f, 0.22f, 0.27f, 1};
constexpr Color kSpecialKey{0.22f, 0.25f, 0.31f, 1};
constexpr Color kDoneKey{0.95f, 0.62f, 0.1f, 1};
constexpr Color kShownBox{0.92f, 0.93f, 0.96f, 1};
constexpr Color kShownText{0.1f, 0.1f, 0.14f, 1};

// Ten columns of characters in four rows, and a column of wide keys right of them: erase, the
// case switch, space and DONE, one in each row, so the arrows go straight along rows and columns.
constexpr std::array<const char*, 4> kRows = {"1234567890", "QWERTYUIOP", "ASDFGHJKL-",
                                              "ZXCVBNM_.!"};
constexpr float kKeyWidth = 88, kKeyHeight = 56, kColumnStep = 98, kRowStep = 64;
constexpr float kWideKeyWidth = 160, kMargin = 20, kShownHeight = 56;
constexpr float kCardWidth = 2 * kMargin + 10 * kColumnStep + kWideKeyWidth;
constexpr float kCardHeight = 2 * 18 + kShownHeight + 14 + 3 * kRowStep + kKeyHeight;
constexpr float kShownY = kCardHeight / 2 - 18 - kShownHeight / 2;  // from the card's centre
constexpr float kFirstRowY = kShownY - kShownHeight / 2 - 14 - kKeyHeight / 2;

float ColumnX(int column) {
  return -kCardWidth / 2 + kMargin + kKeyWidth / 2 + kColumnStep * static_cast<float>(column);
}
float RowY(int row) {
  return kFirstRowY - kRowStep * static_cast<float>(row);
}

UiBox& Place(SceneObject& o, float x, float y, float width, float height) {
  auto& box = o.Add<UiBox>();
  box.offset = {x, y, 0};
  box.size = {width, height, 0};
  return box;
}

void FillParent(SceneObject& o) {
  auto& box = o.Add<UiBox>();
  box.attachFrom = {0, 0, 0};
  box.attachTo = {1, 1, 0};
  box.size = {0, 0, 0};
}

Text& Label(Scene& scene, SceneObject& parent, const std::string& text, float width, float height,
            float fontSize, Color color) {
  SceneObject& o = scene.CreateObject("Label", &parent);
  Place(o, 0, 0, width, height);
  auto& label = o.Add<Text>();
  label.SetText(text);
  label.fontSize = fontSize;
  label.color = color;
  return label;
}

std::string KeyName(char c) {
  switch (c) {
    case '-':
      return "KeyDash";
    case '_':
      return "KeyUnderscore";
    case '.':
      return "KeyDot";
    case '!':
      return "KeyBang";
    default:
      return std::string("Key") + c;
  }
}

bool IsLetter(char c) {
  return c >= 'A' && c <= 'Z';
}

char Cased(char c) {
  return IsLetter(c) && Board().lowerCase ? static_cast<char>(c - 'A' + 'a') : c;
}

void Pressed() {
  if (Board().onKeyPressed) Board().onKeyPressed();
}

void Type(const std::string& text) {
  Pressed();
  if (TextField* field = Board().field.get()) field->Type(text);
}

void SwitchCase() {
  Pressed();
  KeyboardState& board = Board();
  board.lowerCase = !board.lowerCase;
  for (CharacterKey& key : board.keys)
    if (key.label && IsLetter(key.upper)) key.label->SetText(std::string(1, Cased(key.upper)));
  if (board.caseLabel) board.caseLabel->SetText(board.lowerCase ? "ABC" : "abc");
}

// Hides the keyboard now (its objects go at the frame's end) and forgets it.
Ref<TextField> TakeDown() {
  KeyboardState& board = Board();
  Ref<TextField> field = board.field;
  if (SceneObject* root = board.root.get()) {
    root->SetActive(false);
    Remove(*root);
  }
  board.root = nullptr;
  board.field = nullptr;
  board.shown = board.count = board.caseLabel = nullptr;
  board.keys.clear();
  return field;
}

void Done() {
  Pressed();
  Ref<TextField> field = TakeDown();
  if (!field) return;
  KeyFocus::Set(*field);
  KeyFocus::Step(1);
}

Button& KeyButton(Scene& scene, SceneObject& card, const std::string& name, float x, float y,
                  float width, Color color, const std::string& text, Color textColor) {
  SceneObject& o = scene.CreateObject(name, &card);
  Place(o, x, y, width, kKeyHeight);
  o.Add<Image>().color = color;
  auto& button = o.Add<Button>();
  Label(scene, o, text, width, kKeyHeight, 28, textColor);
  return button;
}

void BuildCharacterKeys(Scene& scene, SceneObject& card) {
  KeyboardState& board = Board();
  for (std::size_t row = 0; row < kRows.size(); ++row) {
    const std::string keys = kRows[row];
    for (std::size_t col = 0; col < keys.size(); ++col) {
      const char c = keys[col];
      Button& key = KeyButton(scene, card, KeyName(c), ColumnX(static_cast<int>(col)),
                              RowY(static_cast<int>(row)), kKeyWidth, kKey,
                              std::string(1, Cased(c)), Color::White());
      key.OnClick([c] { Type(std::string(1, Cased(c))); });
      if (row == 1 && col == 0) key.sceneObject().Add<KeyFocusStart>();
      board.keys.push_back(
          {&key, key.sceneObject().FindInChildren<Text>(), key.sceneObject().Get<Image>(), c});
    }
  }
}

// The column of wide keys, right of the characters.
void BuildWideKeys(Scene& scene, SceneObject& card) {
  KeyboardState& board = Board();
  const float x = kCardWidth / 2 - kMargin - kWideKeyWidth / 2;
  KeyButton(scene, card, "KeyErase", x, RowY(0), kWideKeyWidth, kSpecialKey, "\u2190 ERASE",
            Color::White())
      .OnClick([] {
        Pressed();
        if (TextField* field = Board().field.get()) field->EraseLast();
      });
  Button& shift = KeyButton(scene, card, "KeyCase", x, RowY(1), kWideKeyWidth, kSpecialKey,
                            board.lowerCase ? "ABC" : "abc", Color::White());
  shift.OnClick(SwitchCase);
  board.caseLabel = shift.sceneObject().FindInChildren<Text>();
  Button& space =
      KeyButton(scene, card, "KeySpace", x, RowY(2), kWideKeyWidth, kKey, "SPACE", Color::White());
  space.OnClick([] { Type(" "); });
  board.keys.push_back(
      {&space, space.sceneObject().FindInChildren<Text>(), space.sceneObject().Get<Image>(), ' '});
  KeyButton(scene, card, "KeyDone", x, RowY(3), kWideKeyWidth, kDoneKey, "DONE", Color::Black())
      .OnClick(Done);
}

void Build(TextField& field) {
  Scene& scene = field.sceneObject().scene();
  KeyboardState& board = Board();
  SceneObject& root = scene.CreateObject("OnScreenKeyboard");
  FillParent(root);
  root.Add<Canvas>().drawOrder = 900;  // over every panel and card
  SceneObject& backdrop = scene.CreateObject("KeyboardBackdrop", &root);
  FillParent(backdrop);
  backdrop.Add<Image>().color = kBackdrop;
  auto& beside = backdrop.Add<Button>();  // a tap beside the keys closes it
  beside.keyFocusable = false;
  beside.OnClick([] { OnScreenKeyboard::Close(); });

  SceneObject& card = scene.CreateObject("KeyboardCard", &root);
  auto& cardBox = Place(card, 0, 12, kCardWidth, kCardHeight);
  cardBox.attachFrom = cardBox.attachTo = {0.5f, 0, 0};
  cardBox.origin = {0.5f, 0, 0};
  card.Add<Image>().color = kCard;

  SceneObject& shownBox = scene.CreateObject("KeyboardText", &card);
  Place(shownBox, 0, kShownY, kCardWidth - 2 * kMargin, kShownHeight);
  auto& shownFace = shownBox.Add<Image>();
  shownFace.color = kShownBox;
  shownFace.acceptsTouches = false;
  const float inner = kCardWidth - 2 * kMargin;
  board.shown = &Label(scene, shownBox, "", inner - 200, kShownHeight - 8, 32, kShownText);
  board.shown->alignment = Text::Align::Left;
  board.shown->sceneObject().Get<UiBox>()->offset = {-90, 0, 0};
  board.count = &Label(scene, shownBox, "", 140, kShownHeight - 8, 22, {0.35f, 0.38f, 0.45f, 1});
  board.count->alignment = Text::Align::Right;
  board.count->sceneObject().Get<UiBox>()->offset = {inner / 2 - 80, 0, 0};

  BuildCharacterKeys(scene, card);
  BuildWideKeys(scene, card);
  auto& watch = root.Add<KeyboardWatch>();
  board.root = &root;
  board.full = false;
  watch.OnFrame();  // shows the text at once

  Ref<SceneObject> shown = &root;
  BackPopups::Opened(
      watch, [shown] { return shown && shown->IsActive(); }, [] { OnScreenKeyboard::Close(); });
}

void KeyboardWatch::OnFrame() {
  KeyboardState& board = Board();
  TextField* field = board.field.get();
  if (&sceneObject() != board.root.get()) return;
  if (!field || !field->IsLive() || !field->interactable) {
    TakeDown();
    return;
  }
  const int used = static_cast<int>(CodePoints(field->text()).size());
  const bool caret = std::fmod(Time::SecondsSinceLaunch(), 1.0) < 0.55;
  if (board.shown) board.shown->SetText(field->text() + (caret ? "|" : " "));
  if (board.count)
    board.count->SetText(field->maxCharacters > 0
                             ? std::to_string(used) + " / " + std::to_string(field->maxCharacters)
                             : "");
  // At the limit the keys that type show they have no room left; they stay where they are, so
  // the focus does not jump.
  const bool full = field->maxCharacters > 0 && used >= field->maxCharacters;
  if (full == board.full) return;
  board.full = full;
  for (CharacterKey& key : board.keys) {
    if (key.face) key.face->color = full ? kKeyFull : kKey;
    if (key.label) key.label->color = full ? Color{1, 1, 1, 0.35f} : Color::White();
  }
}

}  // namespace

bool OnScreenKeyboard::Open(TextField& field) {
  if (!field.interactable || !field.IsLive()) return false;
  if (IsOpen() && Board().field.get() == &field) return true;
  TakeDown();
  Board().field = &field;
  // The field gives up the keyboard's typing: the keys of a real keyboard now work the keys on
  // the screen (until it types, see TypedOnKeyboard).
  if (field.focused()) TextField::DropKeyboard();
  Build(field);
  for (const CharacterKey& key : Board().keys)
    if (key.button && key.button->sceneObject().Get<KeyFocusStart>()) KeyFocus::Set(*key.button);
  return true;
}

void OnScreenKeyboard::Close() {
  Ref<TextField> field = TakeDown();
  if (field) KeyFocus::Set(*field);
}

bool OnScreenKeyboard::IsOpen() {
  const KeyboardState& board = Board();
  return board.root && board.root->IsActive() && board.field;
}

TextField* OnScreenKeyboard::Field() {
  return IsOpen() ? Board().field.get() : nullptr;
}

void OnScreenKeyboard::RaiseOnTap(bool on) {
  Board().raiseOnTap = on;
}

bool OnScreenKeyboard::RaisedOnTap() {
  return Board().raiseOnTap;
}

void OnScreenKeyboard::OnKeyPressed(std::function<void()> action) {
  Board().onKeyPressed = std::move(action);
}

void OnScreenKeyboard::TypedOnKeyboard(const std::string& text) {
  Ref<TextField> field = TakeDown();
  if (!field) return;
  KeyFocus::Set(*field);
  field->TakeKeyboard();
  field->Type(text);
  // Space is also Confirm: the press that typed it must not press what the focus is on now.
  internal::SwallowKey(Key::Confirm);
}

}  // namespace rr
