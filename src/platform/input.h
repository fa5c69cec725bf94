#pragma once
// Input as the game reads it: the pointer, the back key and the driving controls. A backend (or
// a scripted run) sets the raw state; the engine turns it into per-frame edges.
#include <array>

#include "platform/math.h"

namespace rr {

enum class Key {
  Back,
  Accelerate,
  Brake,
  SteerLeft,
  SteerRight,
  Nitro,
  Handbrake,
  ResetCar,
  ChangeCamera,
  Count
};

class Input {
 public:
  static bool GetKey(Key k) { return held_[Idx(k)]; }
  static bool GetKeyDown(Key k) { return held_[Idx(k)] && !before_[Idx(k)]; }
  static bool GetKeyUp(Key k) { return !held_[Idx(k)] && before_[Idx(k)]; }
  static bool GetMouseButton() { return pointerHeld_; }
  static bool GetMouseButtonDown() { return pointerHeld_ && !pointerBefore_; }
  static bool GetMouseButtonUp() { return !pointerHeld_ && pointerBefore_; }
  // Pointer position in reference-canvas pixels (1280x720, origin bottom left).
  static Vector3 mousePosition() { return pointer_; }
  // Analogue steering from a gamepad, -1..1 (0 when none).
  static float steerAxis() { return steerAxis_; }

  // Backend side.
  static void SetKey(Key k, bool down) { next_[Idx(k)] = down; }
  static void PressKeyOnce(Key k) { pulse_[Idx(k)] = true; }
  static void SetPointer(Vector3 position, bool down) {
    pointerNextPos_ = position;
    pointerNext_ = down;
  }
  static void SetSteerAxis(float v) { steerAxis_ = v; }
  // Called by the engine at the start of each frame.
  static void BeginFrame() {
    before_ = held_;
    for (std::size_t i = 0; i < held_.size(); ++i) {
      held_[i] = next_[i] || pulse_[i];
      pulse_[i] = false;
    }
    pointerBefore_ = pointerHeld_;
    pointerHeld_ = pointerNext_;
    pointer_ = pointerNextPos_;
  }
  static void Reset() {
    held_ = before_ = next_ = pulse_ = {};
    pointerHeld_ = pointerBefore_ = pointerNext_ = false;
    pointer_ = pointerNextPos_ = {};
    steerAxis_ = 0;
  }

 private:
  static constexpr std::size_t Idx(Key k) { return static_cast<std::size_t>(k); }
  using Keys = std::array<bool, static_cast<std::size_t>(Key::Count)>;
  static inline Keys held_{}, before_{}, next_{}, pulse_{};
  static inline bool pointerHeld_ = false, pointerBefore_ = false, pointerNext_ = false;
  static inline Vector3 pointer_{}, pointerNextPos_{};
  static inline float steerAxis_ = 0;
};

}  // namespace rr
