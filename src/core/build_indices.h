#pragma once
// The scene table: every build index the game names, written once.

namespace rr {

inline constexpr int kBootScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kFirstThemeScene = 2;  // theme t races in build index 2 + t
inline constexpr int kStuntScene = 6;

}  // namespace rr
