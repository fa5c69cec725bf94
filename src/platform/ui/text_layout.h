#pragma once
// Fitting a text into its rectangle: explicit line breaks, word wrap where the rectangle has room
// for more lines, then shrinking down to a floor, then cutting with an ellipsis. A text never
// spills out of its rectangle.
#include <functional>
#include <string_view>
#include <vector>

namespace rr {

struct TextLayout {
  float scale = 1;                           // of the requested font size
  std::vector<std::vector<char32_t>> lines;  // what to draw, top to bottom
  bool cut = false;                          // something was left out (an ellipsis ends a line)
};

struct TextMetrics {
  // Advance of a character at font size 1; the widths of a line add up.
  std::function<float(char32_t)> advance;
  float lineHeight = 1.2f;  // at font size 1
};

inline constexpr char32_t kEllipsis = 0x2026;
inline constexpr float kSmallestTextScale = 0.6f;

TextLayout LayoutText(std::string_view utf8, float fontSize, float maxWidth, float maxHeight,
                      const TextMetrics& metrics);
float LineWidth(const std::vector<char32_t>& line, float fontSize, const TextMetrics& metrics);

}  // namespace rr
