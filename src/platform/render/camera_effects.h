#pragma once
// What the driving camera adds to its view for a moment, applied by the renderer when it draws
// from that camera (headless runs only keep the state): a slightly wider view while nitro burns,
// eased in and out, and a shake after a hard landing or a hit, as strong as the blow and dying
// away within a second. Only a camera that carries this component shakes or widens: the race's
// driving camera has one, the menus' cameras do not.
#include "platform/objects/component.h"
#include "platform/objects/math.h"

namespace rr {

// The logic of the two effects, on its own so it can be stepped without a scene.
class CameraFeel {
 public:
  static constexpr float kBoostDegrees = 7;     // the widest the view gets on a burn
  static constexpr float kWidenRate = 4;        // share of the gap closed per second, widening
  static constexpr float kNarrowRate = 2.5f;    // ... and narrowing back after the burn
  static constexpr float kShakeDecay = 4;       // the shake's strength falls by e each 1/4 s
  static constexpr float kMinImpact = 0.05f;    // lighter knocks leave the view still
  static constexpr float kShakeMetres = 0.35f;  // the eye's furthest swing at full strength
  static constexpr float kShakeDegrees = 1.6f;  // the roll at full strength

  // One frame of `dt` seconds (real time), with the boost burning or not.
  void Step(float dt, bool boosting);
  // A landing or hit of strength 0 .. 1: the shake takes the strongest of it and what is left.
  void Kick(float impact);
  void Reset() { widen_ = shake_ = 0; }

  float widenDegrees() const { return widen_; }
  float shake() const { return shake_; }  // 0 still .. 1 the hardest blow
  // The eye's swing and the view's roll at `seconds` (any running clock), at the strength now.
  Vector3 Offset(double seconds) const;
  float RollDegrees(double seconds) const;

 private:
  float widen_ = 0;
  float shake_ = 0;
};

class CameraEffects : public Component {
 public:
  bool boosting = false;  // set every frame by whoever knows the nitro burns

  void Kick(float impact) { feel_.Kick(impact); }
  const CameraFeel& feel() const { return feel_; }

  void OnAfterFrame() override;
  void OnDeactivate() override { feel_.Reset(); }

 private:
  CameraFeel feel_;
};

}  // namespace rr
