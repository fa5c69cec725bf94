/*
 * Turns raw key and pointer state into per-frame held, down and up answers. The setters store what
 * comes next; BeginInputFrame moves it into the held state and keeps the previous one, and the
 * getters compare the two. The steering axis skips this step and changes at once.
 */
#include "platform/input.h"

#include "platform/internal/engine_only.h"
#include "platform/internal/engine_state.h"

namespace rr {
namespace {
internal::InputState& In() {
  return internal::State().input;
}
constexpr std::size_t Idx(Key k) {
  return static_cast<std::size_t>(k);
}
}  // namespace

bool Input::GetKey(Key k) {
  return In().held[Idx(k)];
}
bool Input::GetKeyDown(Key k) {
  return In().held[Idx(k)] && !In().before[Idx(k)];
}
bool Input::GetKeyUp(Key k) {
  return !In().held[Idx(k)] && In().before[Idx(k)];
}
bool Input::GetMouseButton() {
  return In().pointerHeld;
}
bool Input::GetMouseButtonDown() {
  return In().pointerHeld && !In().pointerBefore;
}
bool Input::GetMouseButtonUp() {
  return !In().pointerHeld && In().pointerBefore;
}
Vector3 Input::mousePosition() {
  return In().pointer;
}
float Input::steerAxis() {
  return In().steerAxis;
}

void Input::SetKey(Key k, bool down) {
  In().next[Idx(k)] = down;
}
// Reads as held for the next frame only, unless SetKey holds the key too.
void Input::PressKeyOnce(Key k) {
  In().pulse[Idx(k)] = true;
}
void Input::SetPointer(Vector3 position, bool down) {
  In().pointerNextPos = position;
  In().pointerNext = down;
}
void Input::SetSteerAxis(float v) {
  In().steerAxis = v;
}

void internal::SwallowKey(Key k) {
  // A key first pressed this frame then shows neither a down nor an up edge.
  In().held[Idx(k)] = false;
  In().swallowed[Idx(k)] = true;
}

void internal::BeginInputFrame() {
  InputState& in = In();
  in.before = in.held;
  for (std::size_t i = 0; i < in.held.size(); ++i) {
    in.held[i] = in.next[i] || in.pulse[i];
    in.pulse[i] = false;
    // The mark goes only once the raw key is up, so holding on gives no second press.
    if (in.swallowed[i]) {
      if (in.held[i])
        in.held[i] = false;
      else
        in.swallowed[i] = false;
    }
  }
  in.pointerBefore = in.pointerHeld;
  in.pointerHeld = in.pointerNext;
  in.pointer = in.pointerNextPos;
}

}  // namespace rr
