/*
 * Implements widget layout, value changes, typing and pointer hits. Hit tests use the rectangle
 * from CanvasRect; TouchTargetAt picks the topmost touch image under a point, and both button
 * presses and text field focus depend on its answer. The focused field and the button under a
 * press are kept in shared state reached through internal::StateOf, so one field at most has the
 * keyboard. Sliders and text fields call their listeners only when the stored value really
 * changes.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"
#include "platform/objects/readout.h"
#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/ui/on_screen_keyboard.h"
#include "platform/ui/text_fit.h"

namespace rr {
namespace {

struct FocusState {
  Ref<TextField> field;  // the input field that has the keyboard
};
// The button under the pointer when it went down.
struct PointerState {
  Ref<Button> pressedButton;
};

}  // namespace

// Recurses to the topmost parent box, so a moved parent carries its children along. With the
// default attachments, origin and size on the full canvas, the attachment span is empty at 640,
// 360 and the box becomes x 590, y 310, 100 by 100.
UiBox::Rect UiBox::CanvasRect() const {
  Rect parent{0, 0, kCanvasWidth, kCanvasHeight};
  if (SceneObject* p = sceneObject().parent())
    if (auto* prt = p->Get<UiBox>()) parent = prt->CanvasRect();
  float minX = parent.x + parent.width * attachFrom.x, maxX = parent.x + parent.width * attachTo.x;
  float minY = parent.y + parent.height * attachFrom.y,
        maxY = parent.y + parent.height * attachTo.y;
  // The size is added to the attachment span. Attached from 0 to 1 across 1280 pixels, a size.x of
  // -40 gives a width of 1240, and with a centred origin a margin of 20 on each side.
  float width = (maxX - minX) + size.x, height = (maxY - minY) + size.y;
  float refX = minX + (maxX - minX) * origin.x + offset.x;
  float refY = minY + (maxY - minY) * origin.y + offset.y;
  return {refX - width * origin.x, refY - height * origin.y, width, height};
}

void Text::Inspect(Readout& out) const {
  out.Set("text", text_);
}

void Image::SetFillAmount(float amount) {
  // std::clamp would let NaN through, because every comparison with it is false.
  if (std::isnan(amount)) return;  // refused: the fill stays as it was
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}
void Image::Inspect(Readout& out) const {
  out.Set("fill", static_cast<double>(fillAmount_));
  out.Set("touch", acceptsTouches);
}

bool Button::Press() {
  if (!interactable || !IsLive()) return false;
  auto actions = onClick_;  // an action may rebuild the listeners
  for (auto& action : actions) action();
  return true;
}
void Button::Inspect(Readout& out) const {
  out.Set("interactable", interactable);
}

void Slider::SetValueQuietly(float v) {
  if (std::isnan(v)) return;  // refused: the value stays as it was
  // std::clamp requires that lowest is not above highest.
  value_ = std::clamp(v, lowest, highest);
}
void Slider::SetValue(float v) {
  float before = value_;
  SetValueQuietly(v);
  // Compared after clamping: a slider already at its highest that is set beyond it stays put and
  // calls nobody.
  if (value_ == before) return;
  // Iterates over a copy, so an action may add listeners without invalidating this loop.
  auto actions = onValueChanged_;
  for (auto& action : actions) action(value_);
}
void Slider::Inspect(Readout& out) const {
  out.Set("value", static_cast<double>(value_));
}

void TextField::SetText(const std::string& text) {
  std::string cut;
  int characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length of the character: 0xC3 shifted right by 5 is 6, so two
    // bytes; 0xE2 shifted right by 4 is 14, so three.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    // A field holds one line of text that can be shown: control characters stay out.
    if (lead < 0x20 || lead == 0x7f) {
      ++i;
      continue;
    }
    // Checked before appending, so the cut falls between whole characters.
    if (maxCharacters > 0 && characters == maxCharacters) break;
    cut.append(text, i, len);
    i += len;
    ++characters;
  }
  // Also ends the recursion when a listener sets the same text again.
  if (cut == text_) return;
  text_ = cut;
  auto actions = onValueChanged_;
  for (auto& action : actions) action(text_);
}
bool TextField::Type(const std::string& keystrokes) {
  if (!interactable || !IsLive()) return false;
  std::string text = text_;
  int characters = static_cast<int>(CodePoints(text).size());
  const std::string typed = ValidUtf8(keystrokes);
  for (std::size_t i = 0; i < typed.size();) {
    std::size_t len = 1;
    while (i + len < typed.size() && (static_cast<unsigned char>(typed[i + len]) & 0xC0) == 0x80)
      ++len;
    // With a limit of 3 and "ab" in the field, typing "cd" leaves "abc".
    if (maxCharacters <= 0 || characters < maxCharacters) {
      text.append(typed, i, len);
      ++characters;
    }
    i += len;
  }
  // The whole string is stored in one go, so listeners hear of one change, not one per character.
  SetText(text);
  return true;
}
void TextField::EraseLast() {
  if (!interactable || !IsLive() || text_.empty()) return;
  // Steps back over continuation bytes to the lead byte. For "a" followed by a two-byte character,
  // end goes from 2 to 1 and one byte is kept.
  std::size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  SetText(text_.substr(0, end));
}
TextField* TextField::Focused() {
  return internal::StateOf<FocusState>().field.get();
}
void TextField::TakeKeyboard() {
  internal::StateOf<FocusState>().field = this;
}
void TextField::DropKeyboard() {
  internal::StateOf<FocusState>().field = nullptr;
}
void TextField::OnActivate() {
  if (focusOnShow) internal::StateOf<FocusState>().field = this;
}
void TextField::OnDeactivate() {
  // Only the field holding the keyboard gives it up; hiding another one leaves the focus alone.
  if (focused()) internal::StateOf<FocusState>().field = nullptr;
}
void TextField::OnFrame() {
  if (!Input::PointerPressed()) return;
  const Vector3 at = Input::PointerPosition();
  auto* rect = sceneObject().Get<UiBox>();
  // A press reaches the field where nothing covers it (a panel or the on-screen keyboard): the
  // topmost touch target there is the field, a part of it or what it sits on.
  const SceneObject* target = TouchTargetAt(at.x, at.y);
  bool reached = !target;
  // Walks up from the target, for a touch image that is the field itself or lies inside it.
  for (const SceneObject* o = target; o && !reached; o = o->parent()) reached = o == &sceneObject();
  // Walks up from the field, for a touch image the field sits on, such as its panel.
  for (const SceneObject* o = &sceneObject(); o && !reached; o = o->parent()) reached = o == target;
  const bool inside = rect && rect->CanvasRect().Contains(at.x, at.y) && reached;
  if (inside && interactable && OnScreenKeyboard::RaisedOnTap()) {
    OnScreenKeyboard::Open(*this);
  } else if (inside && interactable) {
    internal::StateOf<FocusState>().field = this;
  } else if (focused()) {
    // Works in whatever order the fields run: if the pressed field has already taken the keyboard,
    // the old one is no longer focused and does not clear it.
    internal::StateOf<FocusState>().field = nullptr;
  }
}
void TextField::Inspect(Readout& out) const {
  out.Set("text", text_);
}

// Playing the current state again restarts its clocks and adds another history entry.
void Animator::Play(const std::string& stateName) {
  current_ = stateName;
  history_.push_back(stateName);
  stateTime_ = 0;
  stateRealTime_ = 0;
}
void Animator::OnActivate() {
  if (!defaultState.empty()) Play(defaultState);
}
void Animator::OnFrame() {
  stateTime_ += Time::FrameSeconds();
  stateRealTime_ += Time::UnscaledFrameSeconds();
}
void Animator::Inspect(Readout& out) const {
  if (!current_.empty()) out.Set("anim", current_);
}

// Higher canvases first, later objects of a canvas drawn over earlier ones.
SceneObject* TouchTargetAt(float x, float y) {
  SceneObject* best = nullptr;
  // Starts at the lowest int so that canvases with negative orders can still be hit.
  int bestOrder = std::numeric_limits<int>::min();
  for (Scene* scene : Scenes::Searched()) {
    for (SceneObject* o : scene->Objects()) {
      if (!o->IsActive()) continue;
      auto* image = o->Get<Image>();
      auto* rect = o->Get<UiBox>();
      if (!image || !image->acceptsTouches || !rect || !rect->CanvasRect().Contains(x, y)) continue;
      // The nearest canvas going up decides the order; an object under no canvas counts as 0.
      int order = 0;
      for (SceneObject* p = o; p; p = p->parent())
        if (auto* canvas = p->Get<Canvas>()) {
          order = canvas->drawOrder;
          break;
        }
      if (order < bestOrder) continue;
      bestOrder = order;
      best = o;  // this target covers whatever was found below it
    }
  }
  return best;
}

// Climbs from the target, so a touch image inside a button reaches that button. A covering image
// with no button above it yields null, even with a button underneath.
Button* ButtonAt(float x, float y) {
  for (SceneObject* p = TouchTargetAt(x, y); p; p = p->parent())
    if (auto* button = p->Get<Button>()) return button;
  return nullptr;
}

void internal::DispatchPointer() {
  Ref<Button>& pressedButton = internal::StateOf<PointerState>().pressedButton;
  const Vector3 at = Input::PointerPosition();
  // A press away from the buttons stores null, so sliding onto one before release does not press
  // it.
  if (Input::PointerPressed()) pressedButton = ButtonAt(at.x, at.y);
  if (Input::PointerReleased()) {
    Button* released = ButtonAt(at.x, at.y);
    // Press and release must land on the same button; Press itself refuses one that is not
    // interactable.
    if (released && pressedButton == released) released->Press();
    pressedButton = nullptr;
  }
}

bool ClickButtonNamed(const std::string& name) {
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Objects())
      if (o->name() == name && o->IsActive())
        if (auto* button = o->Get<Button>(); button && button->Press()) return true;
  return false;
}

void TypeIntoFocusedField(const std::string& text) {
  if (TextField* field = TextField::Focused()) field->Type(text);
}
void EraseInFocusedField() {
  if (TextField* field = TextField::Focused()) field->EraseLast();
}

bool IsTouchTargetAt(float x, float y) {
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Objects()) {
      if (!o->IsActive()) continue;
      auto* image = o->Get<Image>();
      auto* rect = o->Get<UiBox>();
      // One hit is enough here, so canvas order does not matter.
      if (image && image->acceptsTouches && rect && rect->CanvasRect().Contains(x, y)) return true;
    }
  return false;
}

bool TypeIntoTextFieldNamed(const std::string& name, const std::string& text) {
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* o : scene->Objects())
      if (o->name() == name && o->IsActive())
        if (auto* field = o->Get<TextField>(); field && field->Type(text)) return true;
  return false;
}

}  // namespace rr
