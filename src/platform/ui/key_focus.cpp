#include "platform/ui/key_focus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"
#include "platform/objects/scene.h"
#include "platform/objects/scenes.h"
#include "platform/services/input.h"
#include "platform/services/time.h"
#include "platform/ui/on_screen_keyboard.h"

namespace rr {
namespace {

struct KeyFocusState {
  Ref<Component> current;  // the control that has the key focus
  bool ringShown = true;   // false from a pointer press to the next navigation key
  // The focus went where a panel starts it, and the player has not moved it since: a start
  // control that comes up later (a button opened once the panel has read saved progress) takes
  // it over.
  bool picked = false;
  // The frame the controls were last looked for while no key asked for it, and the count of
  // objects shown or hidden then.
  long lastIdleScan = -1;
  std::uint64_t shownAtScan = 0;
  // The frame the focus came to the control it is on: Confirm presses it from the next one.
  long since = -1;
  // Per direction (up, down, left, right): held since a press made while a control had the
  // focus, and when it moves the focus again.
  std::array<bool, 4> armed{};
  std::array<double, 4> repeatDue{};
};

constexpr std::array<Key, 4> kDirections = {Key::NavigateUp, Key::NavigateDown, Key::NavigateLeft,
                                            Key::NavigateRight};

// While nothing has the focus and no navigation key is pressed, the controls are looked for when
// something was shown or hidden (a panel came up) and otherwise at most this often (a button
// became interactable), so a screen without a focusable control (a race) does not walk its whole
// UI every frame; a panel that opens has its start control focused in the next frame.
constexpr long kIdleScanFrames = 60;

KeyFocusState& Focus() {
  return internal::StateOf<KeyFocusState>();
}

struct Control {
  Component* component;
  UiBox::Rect rect;
  float cx() const { return rect.x + rect.width / 2; }
  float cy() const { return rect.y + rect.height / 2; }
};

bool TakesFocus(const Component& c) {
  if (!c.enabled() || !c.IsLive()) return false;
  if (auto* b = dynamic_cast<const Button*>(&c)) return b->interactable && b->keyFocusable;
  if (auto* s = dynamic_cast<const Slider*>(&c)) return s->interactable;
  if (auto* f = dynamic_cast<const TextField*>(&c)) return f->interactable;
  return false;
}

bool Within(const SceneObject* o, const SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

bool Reachable(const Component& c, const UiBox::Rect& r) {
  const SceneObject* target = TouchTargetAt(r.x + r.width / 2, r.y + r.height / 2);
  const SceneObject* own = &c.sceneObject();
  return !target || Within(target, own) || Within(own, target);
}

void CollectControls(SceneObject& o, std::vector<Control>& out) {
  if (!o.ActiveFlag()) return;
  if (auto* box = o.Get<UiBox>()) {
    Component* c = o.Get<Button>();
    if (!c) c = o.Get<Slider>();
    if (!c) c = o.Get<TextField>();
    if (c && TakesFocus(*c)) {
      const UiBox::Rect r = box->CanvasRect();
      if (Reachable(*c, r)) out.push_back({c, r});
    }
  }
  for (SceneObject* child : o.children()) CollectControls(*child, out);
}

// The controls that can take the focus, in drawing order within each UI tree.
std::vector<Control> Controls() {
  std::vector<Control> out;
  for (Scene* scene : Scenes::Searched())
    for (SceneObject* root : scene->Roots())
      if (root->Get<UiBox>()) CollectControls(*root, out);
  return out;
}

// Top to bottom, rows (centres within 24 px of each other) left to right.
void SortReadingOrder(std::vector<Control>& controls) {
  std::stable_sort(controls.begin(), controls.end(), [](const Control& a, const Control& b) {
    if (std::fabs(a.cy() - b.cy()) > 24) return a.cy() > b.cy();
    return a.cx() < b.cx();
  });
}

Component* StartControl(std::vector<Control> controls) {
  if (controls.empty()) return nullptr;
  // The field that has the keyboard, then a marked start (the last one: the panel on top).
  if (TextField* typing = TextField::Focused())
    for (const Control& c : controls)
      if (c.component == typing) return typing;
  for (auto it = controls.rbegin(); it != controls.rend(); ++it)
    if (it->component->sceneObject().Get<KeyFocusStart>()) return it->component;
  SortReadingOrder(controls);
  return controls.front().component;
}

// The nearest control in a direction from the focused one: the distance along the direction
// counts once, the distance across it twice (nothing across when the two overlap that way).
Component* Nearest(const std::vector<Control>& controls, const Control& from, float dx, float dy) {
  Component* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (const Control& c : controls) {
    if (c.component == from.component) continue;
    const float vx = c.cx() - from.cx(), vy = c.cy() - from.cy();
    const float along = vx * dx + vy * dy;
    if (along <= 1) continue;
    float across = std::fabs(vx * dy - vy * dx);
    const bool overlaps =
        dx != 0
            ? c.rect.y < from.rect.y + from.rect.height && from.rect.y < c.rect.y + c.rect.height
            : c.rect.x < from.rect.x + from.rect.width && from.rect.x < c.rect.x + c.rect.width;
    if (overlaps) across = 0;
    const float score = along + 2 * across;
    if (score < bestScore) {
      bestScore = score;
      best = c.component;
    }
  }
  return best;
}

Component* Stepped(std::vector<Control> controls, Component* from, int step) {
  SortReadingOrder(controls);
  const auto n = static_cast<int>(controls.size());
  for (int i = 0; i < n; ++i)
    if (controls[static_cast<std::size_t>(i)].component == from)
      return controls[static_cast<std::size_t>((i + step + n) % n)].component;
  return controls.empty() ? nullptr : controls.front().component;
}

void TakeFocus(Component* c) {
  Focus().current = c;
  Focus().since = Time::FrameNumber();
  // An input field with the focus has the keyboard; any other control takes it from the field.
  if (auto* field = dynamic_cast<TextField*>(c)) {
    field->TakeKeyboard();
  } else if (TextField::Focused()) {
    TextField::DropKeyboard();
  }
}

// The directions that move the focus this frame: a press, or a key held since a press, once its
// repeat is due. Only a key pressed while a control had the focus repeats, and only while one
// has it: a key held from a race does not run through the panel that comes up after it.
std::array<bool, 4> DirectionsMoved(bool focusShown) {
  KeyFocusState& focus = Focus();
  const double now = Time::SecondsSinceLaunch();
  std::array<bool, 4> moved{};
  for (std::size_t i = 0; i < kDirections.size(); ++i) {
    double& due = focus.repeatDue[i];
    if (Input::Pressed(kDirections[i])) {
      moved[i] = true;
      focus.armed[i] = focusShown;
      due = now + KeyFocus::kRepeatDelay;
    } else if (!Input::Held(kDirections[i])) {
      focus.armed[i] = false;
    } else if (focus.armed[i] && focusShown && now >= due) {
      moved[i] = true;
      // On the beat, or from now after a stalled frame (no burst of moves to catch up).
      due = now - due > KeyFocus::kRepeatEvery ? now + KeyFocus::kRepeatEvery
                                               : due + KeyFocus::kRepeatEvery;
    }
  }
  return moved;
}

void MoveSlider(Slider& s, float direction) {
  s.SetValue(s.value() + direction * (s.highest - s.lowest) / 10);
}

}  // namespace

Component* KeyFocus::Current() {
  return Focus().current.get();
}

Component* KeyFocus::Ringed() {
  return Focus().ringShown ? Current() : nullptr;
}

bool KeyFocus::CanTake(const Component& control) {
  if (!TakesFocus(control)) return false;
  auto* box = control.sceneObject().Get<UiBox>();
  return box && Reachable(control, box->CanvasRect());
}

void KeyFocus::Set(Component& control) {
  if (CanTake(control)) TakeFocus(&control);
}

void KeyFocus::Step(int step) {
  Component* to = Stepped(Controls(), Focus().current.get(), step);
  if (to) TakeFocus(to);
}

void internal::DispatchKeyFocus() {
  auto& focus = Focus();
  // The pointer takes over: the ring hides, and a control it presses gets the focus.
  if (Input::PointerPressed()) {
    focus.ringShown = false;
    const Vector3 at = Input::PointerPosition();
    if (Button* b = ButtonAt(at.x, at.y); b && KeyFocus::CanTake(*b)) {
      focus.current = b;
      focus.since = Time::FrameNumber();
      focus.picked = false;
    }
  }
  if (TextField* typing = TextField::Focused();
      typing && typing != focus.current.get() && KeyFocus::CanTake(*typing))
    focus.current = typing;

  Component* current = focus.current.get();
  const bool valid = current && KeyFocus::CanTake(*current);
  const auto [up, down, left, right] = DirectionsMoved(valid);
  const bool next = Input::Pressed(Key::NextControl),
             previous = Input::Pressed(Key::PreviousControl);
  bool confirm = Input::Pressed(Key::Confirm);
  const bool navigating = up || down || left || right || next || previous || confirm;
  const bool atStart = valid && current->sceneObject().Get<KeyFocusStart>();
  if (valid && !navigating && (!focus.picked || atStart)) return;
  if (!navigating && !current) {
    const long frame = Time::FrameNumber();
    const std::uint64_t shown = SceneObject::ShownChanges();
    if (shown == focus.shownAtScan && focus.lastIdleScan >= 0 && frame >= focus.lastIdleScan &&
        frame - focus.lastIdleScan < kIdleScanFrames)
      return;
    focus.lastIdleScan = frame;
    focus.shownAtScan = shown;
  }

  const std::vector<Control> controls = Controls();
  if (!valid || (focus.picked && !atStart)) {
    Component* start = StartControl(controls);
    if (start != current || !valid) {
      current = start;
      TakeFocus(current);
      focus.armed = {};  // keys held from before this panel do not repeat on it
    }
    focus.picked = current != nullptr;
  }
  if (!navigating || !current) return;
  focus.picked = false;
  focus.ringShown = true;
  // A press that began before the focus came here (with the panel that just came up) is not
  // one on this control.
  if (focus.since >= Time::FrameNumber()) confirm = false;

  auto* field = dynamic_cast<TextField*>(current);
  auto* slider = dynamic_cast<Slider*>(current);
  if (slider && (left || right)) {
    MoveSlider(*slider, right ? 1.0f : -1.0f);
    return;
  }
  if (confirm && field && !Input::KeyboardTyping()) {
    OnScreenKeyboard::Open(*field);  // nothing types here but the keys on the screen
    return;
  }
  if (confirm && field && TextField::Focused() != field) {
    TakeFocus(field);  // back to typing into it
    return;
  }
  if (confirm && !field) {
    if (auto* button = dynamic_cast<Button*>(current)) button->Press();
    return;
  }
  if (field && (left || right)) return;  // the keys of a text being typed
  if (!(up || down || left || right || next || previous || confirm)) return;
  const auto from = std::find_if(controls.begin(), controls.end(),
                                 [&](const Control& c) { return c.component == current; });
  if (from == controls.end()) return;
  Component* to = nullptr;
  if (next || previous || confirm) {
    to = Stepped(controls, current, previous ? -1 : 1);
  } else {
    to = Nearest(controls, *from,
                 right  ? 1.0f
                 : left ? -1.0f
                        : 0.0f,
                 up     ? 1.0f
                 : down ? -1.0f
                        : 0.0f);
  }
  if (to) TakeFocus(to);
}

}  // namespace rr
