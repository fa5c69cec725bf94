#pragma once
// What an animator state looks like on screen: a short tween of a panel's position, scale and
// opacity, from the state's name. Entry states ("...In") slide or pop in, exit states ("...Out")
// leave and stay gone until the panel is hidden, refusals ("LowCoinsAnim", "EmptyNameAnim")
// shake. Each exit finishes well within the wait its panel is given before it is hidden (0.4 s
// is the shortest), so nothing is cut off halfway. States without a look of their own show the
// panel as it is.
#include <string_view>

namespace rr {

struct TweenPose {
  float dx = 0, dy = 0;  // offset in reference pixels
  float scale = 1;       // about the centre of the animated rectangle
  float alpha = 1;       // multiplies everything the panel draws
  float flash = 0;       // 0..1 tint toward the warning colour (refusals)
  bool operator==(const TweenPose&) const = default;
};

enum class TweenKind { None, SlideIn, SlideOut, PopIn, PopOut, FadeOut, Shake, Pulse };

struct TweenStyle {
  TweenKind kind = TweenKind::None;
  float duration = 0;    // seconds; the pose holds its last value afterwards
  float dx = 0, dy = 0;  // where a slide comes from or goes to, reference pixels
};

// The look of a state name.
TweenStyle TweenFor(std::string_view state);
// The pose of a state `seconds` after it started playing.
TweenPose EvaluateTween(const TweenStyle& style, float seconds);
inline TweenPose EvaluateTween(std::string_view state, float seconds) {
  return EvaluateTween(TweenFor(state), seconds);
}

}  // namespace rr
