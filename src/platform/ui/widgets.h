#pragma once
// UI widgets on a 1280x720 reference canvas: layout (UiBox), Text, Image, Button,
// Slider, TextField and Animator. The desktop backend draws them; headless they keep their
// state for the game and the inspector.
#include <functional>
#include <string>
#include <vector>

#include "platform/objects/component.h"
#include "platform/objects/math.h"
#include "platform/ui/texture.h"

namespace rr {

// Where a widget sits: attachments and origin in 0..1 of the parent rectangle, offsets in
// reference pixels.
class UiBox : public Component {
 public:
  Vector3 attachFrom{0.5f, 0.5f, 0};
  Vector3 attachTo{0.5f, 0.5f, 0};
  Vector3 origin{0.5f, 0.5f, 0};
  Vector3 offset{};
  Vector3 size{100, 100, 0};

  struct Rect {
    float x, y, width, height;  // bottom-left origin
    bool Contains(float px, float py) const {
      return px >= x && px <= x + width && py >= y && py <= y + height;
    }
  };
  // The rectangle on the reference canvas, composed through parent boxes.
  Rect CanvasRect() const;
  static constexpr float kCanvasWidth = 1280, kCanvasHeight = 720;
};

// Marks the root of a UI tree; higher sorting orders draw on top.
class Canvas : public Component {
 public:
  int drawOrder = 0;
};

class Text : public Component {
 public:
  enum class Align { Left, Center, Right };
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  float fontSize = 28;
  Color color = Color::White();
  Align alignment = Align::Center;
  void Inspect(Readout& out) const override;

 private:
  std::string text_;
};

class Image : public Component {
 public:
  enum class FillShape { None, Horizontal, Vertical, Radial };
  SpriteRef sprite;
  Color color = Color::White();
  FillShape fillShape = FillShape::None;
  bool acceptsTouches = true;  // accepts touches

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);  // kept in 0..1; NaN is refused (the fill stays)
  void Inspect(Readout& out) const override;

 private:
  float fillAmount_ = 1;
};

class Button : public Component {
 public:
  bool interactable = true;
  // Whether the arrow keys and the d-pad can move the key focus onto it (KeyFocus); false for
  // the race's own on-screen controls, which have keys of their own.
  bool keyFocusable = true;
  // Adds an action called on every press.
  void OnClick(std::function<void()> action) { onClick_.push_back(std::move(action)); }
  void ClearActions() { onClick_.clear(); }
  // A press as the player makes it: ignored unless the button is live and interactable.
  bool Press();
  void Inspect(Readout& out) const override;

 private:
  std::vector<std::function<void()>> onClick_;
};

class Slider : public Component {
 public:
  float lowest = 0, highest = 1;
  bool interactable = true;
  float value() const { return value_; }
  // Sets the value (kept in range; NaN is refused) and calls the value-changed actions when it
  // changes.
  void SetValue(float v);
  void SetValueQuietly(float v);
  void OnValueChanged(std::function<void(float)> action) {
    onValueChanged_.push_back(std::move(action));
  }
  void Inspect(Readout& out) const override;

 private:
  float value_ = 0;
  std::vector<std::function<void(float)>> onValueChanged_;
};

class TextField : public Component {
 public:
  int maxCharacters = 0;  // 0: no limit
  bool interactable = true;
  const std::string& text() const { return text_; }
  // Sets the text, cut to the character limit (counted in UTF-8 characters).
  void SetText(const std::string& text);
  // Types characters at the end of the text, one keystroke each, as a player would: keys
  // beyond the character limit are ignored, and bytes that are not UTF-8 arrive as U+FFFD.
  // Returns false, typing nothing, when the field does not take input (hidden or not
  // interactable).
  bool Type(const std::string& keystrokes);
  // Removes the last character (the backspace key).
  void EraseLast();
  void OnValueChanged(std::function<void(const std::string&)> action) {
    onValueChanged_.push_back(std::move(action));
  }
  void Inspect(Readout& out) const override;

  // Keyboard focus: a press inside the field takes it, a press elsewhere drops it; a field
  // with focusOnShow takes it whenever it is shown.
  bool focusOnShow = false;
  bool focused() const { return Focused() == this; }
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrame() override;
  // The field that has the keyboard, or null.
  static TextField* Focused();
  // Gives this field the keyboard (the key focus does, see KeyFocus); takes it from any field.
  void TakeKeyboard();
  static void DropKeyboard();

 private:
  std::string text_;
  std::vector<std::function<void(const std::string&)>> onValueChanged_;
};

// Plays named states. Headless it records them; the desktop backend animates the state's tween.
class Animator : public Component {
 public:
  // Played each time the object is shown, as an animator restarts its entry state.
  std::string defaultState;
  void OnActivate() override;
  void Play(const std::string& stateName);
  const std::string& currentState() const { return current_; }
  const std::vector<std::string>& history() const { return history_; }
  float stateTime() const { return stateTime_; }
  // Unscaled seconds in the current state: the desktop tweens run on it, so a panel shown while
  // the game is paused (time scale 0) still slides in.
  float stateRealTime() const { return stateRealTime_; }
  void OnFrame() override;
  void Inspect(Readout& out) const override;

 private:
  std::string current_;
  std::vector<std::string> history_;
  float stateTime_ = 0;
  float stateRealTime_ = 0;
};

// Presses the active, interactable button on the object named `name` in the running scene.
// Returns false when no such button exists.
bool ClickButtonNamed(const std::string& name);
// The button a tap at this reference-canvas point would reach (the topmost touch target's), or
// null when none or when something that is not a button covers the point.
Button* ButtonAt(float x, float y);
// The object of the topmost touch target at this canvas point (the image a tap there reaches),
// or null.
SceneObject* TouchTargetAt(float x, float y);

// Backend side: text typed on the keyboard and the backspace key go to the focused field.
void TypeIntoFocusedField(const std::string& text);
void EraseInFocusedField();

// Whether a shown UI image that accepts touches covers the canvas point (x, y): a press there
// belongs to the UI, not to the scene behind it.
bool IsTouchTargetAt(float x, float y);

// Types into the active, interactable input field on the object named `name` in the running
// scene (see TextField::Type). Returns false when no such field exists.
bool TypeIntoTextFieldNamed(const std::string& name, const std::string& text);

}  // namespace rr
