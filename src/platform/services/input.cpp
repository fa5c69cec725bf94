/*
 * Keeps raw input apart from what the game sees in a frame. The backend's key, pointer and touch
 * setters write the "next" side at any time; BeginInputFrame then copies it over once per frame,
 * and Pressed and Released compare that frame with the one before. It must run exactly once per
 * frame, or edges are lost or repeated.
 */
#include "platform/services/input.h"

#include <array>
#include <map>
#include <vector>

#include "platform/internal/engine_only.h"
#include "platform/internal/facility_state.h"

namespace rr {
namespace {
struct InputState {
  using Keys = std::array<bool, static_cast<std::size_t>(Key::Count)>;
  // held and before are this frame and the last; next is the raw state, and pulse a press that
  // lasts a single frame.
  Keys held{}, before{}, next{}, pulse{};
  Keys swallowed{};  // taken off the input until the raw key is let go
  bool pointerHeld = false, pointerBefore = false, pointerNext = false;
  Vector3 pointer{}, pointerNextPos{};
  // A press since the last frame, and where: a tap that is over before the frame still counts.
  bool pointerPulse = false;
  Vector3 pointerPressPos{};
  float steerAxis = 0;
  // Being a map, it lists the fingers by id, not by the order they came down.
  std::map<long, Vector3> touchesNext;  // finger id -> where it is
  std::vector<Vector3> touches;
#if defined(__ANDROID__)
  bool touchScreen = true;
#else
  bool touchScreen = false;
#endif
  bool controllerInUse = false;
  bool keyboardTyping = false;
};

InputState& In() {
  return internal::StateOf<InputState>();
}
constexpr std::size_t Idx(Key k) {
  return static_cast<std::size_t>(k);
}
}  // namespace

bool Input::Held(Key k) {
  return In().held[Idx(k)];
}
bool Input::Pressed(Key k) {
  return In().held[Idx(k)] && !In().before[Idx(k)];
}
bool Input::Released(Key k) {
  return !In().held[Idx(k)] && In().before[Idx(k)];
}
bool Input::PointerHeld() {
  return In().pointerHeld;
}
bool Input::PointerPressed() {
  return In().pointerHeld && !In().pointerBefore;
}
bool Input::PointerReleased() {
  return !In().pointerHeld && In().pointerBefore;
}
Vector3 Input::PointerPosition() {
  return In().pointer;
}
float Input::SteerAxis() {
  return In().steerAxis;
}

void Input::SetKey(Key k, bool down) {
  In().next[Idx(k)] = down;
}
void Input::PressKeyOnce(Key k) {
  In().pulse[Idx(k)] = true;
}
void Input::SetPointer(Vector3 position, bool down) {
  InputState& in = In();
  // Only the change from up to down records a press, so dragging does not move the place where it
  // began.
  if (down && !in.pointerNext) {
    in.pointerPulse = true;
    in.pointerPressPos = position;
  }
  in.pointerNextPos = position;
  in.pointerNext = down;
}
bool Input::TouchScreen() {
  return In().touchScreen;
}
bool Input::ControllerInUse() {
  return In().controllerInUse;
}
void Input::SetTouchScreen(bool touch) {
  In().touchScreen = touch;
}
void Input::SetControllerInUse(bool inUse) {
  In().controllerInUse = inUse;
  // Passing false leaves the typing flag as it was.
  if (inUse) In().keyboardTyping = false;
}
bool Input::KeyboardTyping() {
  return In().keyboardTyping;
}
void Input::SetKeyboardTyping(bool typing) {
  In().keyboardTyping = typing;
}

void Input::SetSteerAxis(float v) {
  // Takes effect at once, without waiting for the next frame.
  In().steerAxis = v;
}
const std::vector<Vector3>& Input::Touches() {
  return In().touches;
}
void Input::SetTouch(long id, Vector3 position, bool down) {
  if (down)
    In().touchesNext[id] = position;
  else
    In().touchesNext.erase(id);
}

// Hides the key for the rest of this frame; the mark keeps it hidden in later frames while it is
// still down.
void internal::SwallowKey(Key k) {
  In().held[Idx(k)] = false;
  In().swallowed[Idx(k)] = true;
}

void internal::BeginInputFrame() {
  InputState& in = In();
  // Has to come before held is rewritten, as the edges are the difference between the two.
  in.before = in.held;
  for (std::size_t i = 0; i < in.held.size(); ++i) {
    in.held[i] = in.next[i] || in.pulse[i];
    in.pulse[i] = false;
    // The frame that finds the key up lifts the mark, so the next press counts again.
    if (in.swallowed[i]) {
      if (in.held[i])
        in.held[i] = false;
      else
        in.swallowed[i] = false;
    }
  }
  in.pointerBefore = in.pointerHeld;
  // Pressed and let go again since the last frame: down for this frame where it went down, up
  // in the next one where it went up.
  const bool tapped = in.pointerPulse && !in.pointerNext && !in.pointerHeld;
  // A tap with the pointer up before gives held now and, with the pulse cleared, released next
  // frame. If it was already held, the release is reported instead.
  in.pointerHeld = in.pointerNext || tapped;
  in.pointer = tapped ? in.pointerPressPos : in.pointerNextPos;
  in.pointerPulse = false;
  in.touches.clear();
  for (const auto& [id, at] : in.touchesNext) in.touches.push_back(at);
}

}  // namespace rr
