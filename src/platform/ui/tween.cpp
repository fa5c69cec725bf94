/*
 * Maps animator state names to short tweens and works out the pose at a given moment. TweenFor
 * looks the name up in kStates, and EvaluateTween turns the style and the elapsed seconds into
 * offset, scale, alpha and flash. Nothing is remembered between calls, so poses can be asked for
 * in any order. A name missing from the table gets the default style, which leaves the panel as it
 * is.
 */
#include "platform/ui/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace rr {
namespace {

struct Entry {
  std::string_view state;
  TweenStyle style;
};

// The panels of the menu: where each comes from and goes to. Exits last 0.3 s: the shortest
// wait before a panel is hidden is 0.4 s.
constexpr Entry kStates[] = {
    {"MenuIn", {TweenKind::SlideIn, 0.35f, 0, -160}},
    {"MenuOut", {TweenKind::SlideOut, 0.3f, 0, -160}},
    {"MapSelectIn", {TweenKind::SlideIn, 0.35f, 360, 0}},
    {"MapSelectOut", {TweenKind::SlideOut, 0.3f, -360, 0}},
    {"LevelSelectIn", {TweenKind::SlideIn, 0.35f, 360, 0}},
    {"LevelSelectOut", {TweenKind::SlideOut, 0.3f, -360, 0}},
    {"TruckSelectionIn", {TweenKind::SlideIn, 0.35f, 0, 200}},
    {"TruckSelectionOut", {TweenKind::SlideOut, 0.3f, 0, 200}},
    {"SettingsIn", {TweenKind::PopIn, 0.3f, 0, 0}},
    {"SettingsOut", {TweenKind::PopOut, 0.25f, 0, 0}},
    {"UserProfileIn", {TweenKind::PopIn, 0.3f, 0, 0}},
    {"UserProfileOut", {TweenKind::PopOut, 0.25f, 0, 0}},
    {"UnlockTruckNotifyIn", {TweenKind::PopIn, 0.35f, 0, 0}},
    {"RewardedIn", {TweenKind::PopIn, 0.35f, 0, 0}},
    {"RewardedOut", {TweenKind::PopOut, 0.3f, 0, 0}},
    {"PlayerSelcCompoOut", {TweenKind::FadeOut, 0.3f, 0, -60}},
    {"LowCoinsAnim", {TweenKind::Shake, 0.45f, 18, 0}},
    {"EmptyNameAnim", {TweenKind::Shake, 0.45f, 14, 0}},
    {"StartCountdown", {TweenKind::Pulse, 0.6f, 0, 0}},
};

// Fast at first, slow at the end: halfway through the time, 0.875 of the way is done.
float EaseOutCubic(float t) {
  const float u = 1 - t;
  return 1 - u * u * u;
}
// The reverse feel: halfway through the time, only 0.125 of the way is done.
float EaseInCubic(float t) {
  return t * t * t;
}
// Overshoots a little before it settles, as a pop-up does.
float EaseOutBack(float t) {
  // This c1 makes the curve peak about 10% above 1 before it comes back to exactly 1 at t = 1.
  constexpr float c1 = 1.70158f, c3 = c1 + 1;
  const float u = t - 1;
  return 1 + c3 * u * u * u + c1 * u * u;
}

}  // namespace

TweenStyle TweenFor(std::string_view state) {
  for (const Entry& e : kStates)
    if (e.state == state) return e.style;
  return {};
}

TweenPose EvaluateTween(const TweenStyle& s, float seconds) {
  TweenPose pose;
  if (s.kind == TweenKind::None || s.duration <= 0) return pose;
  // The clamp holds the final pose once the duration has passed. The check above keeps a zero
  // duration out of this division.
  const float t = std::clamp(seconds / s.duration, 0.0f, 1.0f);
  switch (s.kind) {
    case TweenKind::SlideIn: {
      // k runs from 1 down to 0, so the panel starts at the full offset and ends in place: MenuIn
      // begins at dy -160 and is at -20 halfway through.
      const float k = 1 - EaseOutCubic(t);
      pose.dx = s.dx * k, pose.dy = s.dy * k;
      pose.alpha = std::min(1.0f, t * 2.5f);
      break;
    }
    case TweenKind::SlideOut: {
      const float k = EaseInCubic(t);
      pose.dx = s.dx * k, pose.dy = s.dy * k;
      pose.alpha = 1 - t;
      break;
    }
    case TweenKind::PopIn:
      // Grows from 0.6, briefly passes full size at about 1.04, and settles at 1.
      pose.scale = 0.6f + 0.4f * EaseOutBack(t);
      pose.alpha = std::min(1.0f, t * 3);
      break;
    case TweenKind::PopOut:
      pose.scale = 1 - 0.25f * EaseInCubic(t);
      pose.alpha = 1 - t;
      break;
    case TweenKind::FadeOut:
      pose.dx = s.dx * EaseInCubic(t), pose.dy = s.dy * EaseInCubic(t);
      pose.alpha = 1 - t;
      break;
    case TweenKind::Shake: {
      // A damped shake that ends where it started, with a red flash that fades with it.
      const float damp = 1 - t;
      // Six full swings over the duration, each smaller than the last because damp falls to 0.
      pose.dx = s.dx * damp * std::sin(t * 6 * 2 * std::numbers::pi_v<float>);
      pose.flash = damp;
      break;
    }
    case TweenKind::Pulse:
      // Uses the raw seconds instead of the clamped t, so the pulse repeats every duration:
      // StartCountdown swells to 1.08 at 0.3 s, is back to 1 at 0.6 s, and starts again.
      pose.scale = 1 + 0.08f * std::sin(std::fmod(seconds, s.duration) / s.duration *
                                        std::numbers::pi_v<float>);
      break;
    case TweenKind::None:
      break;
  }
  return pose;
}

}  // namespace rr
