#include "platform/ui/text_layout.h"

#include <algorithm>

#include "platform/ui/utf8.h"

namespace rr {
namespace {

using Line = std::vector<char32_t>;

std::vector<Line> SplitParagraphs(const std::vector<char32_t>& text) {
  std::vector<Line> out(1);
  for (char32_t c : text) {
    if (c == '\n') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back().push_back(c == '\t' ? U' ' : c);
    }
  }
  return out;
}

// Greedy word wrap of one paragraph; a word wider than the line is left whole (and reported).
std::vector<Line> Wrap(const Line& paragraph, float size, float maxWidth, const TextMetrics& m,
                       bool& wordTooWide) {
  std::vector<Line> lines(1);
  float width = 0;
  std::size_t i = 0;
  while (i < paragraph.size()) {
    std::size_t end = i;
    float word = 0;
    while (end < paragraph.size() && paragraph[end] != U' ')
      word += m.advance(paragraph[end++]) * size;
    const float space = lines.back().empty() ? 0 : m.advance(U' ') * size;
    if (!lines.back().empty() && width + space + word > maxWidth) {
      lines.emplace_back();
      width = 0;
    } else if (!lines.back().empty()) {
      lines.back().push_back(U' ');
      width += space;
    }
    if (word > maxWidth) wordTooWide = true;
    lines.back().insert(lines.back().end(), paragraph.begin() + static_cast<long>(i),
                        paragraph.begin() + static_cast<long>(end));
    width += word;
    i = end;
    while (i < paragraph.size() && paragraph[i] == U' ') ++i;
  }
  return lines;
}

// Cuts a line so that it and an ellipsis fit the width.
void CutWithEllipsis(Line& line, float size, float maxWidth, const TextMetrics& m) {
  const float ellipsis = m.advance(kEllipsis) * size;
  while (!line.empty() && LineWidth(line, size, m) + ellipsis > maxWidth) line.pop_back();
  while (!line.empty() && line.back() == U' ') line.pop_back();
  if (ellipsis <= maxWidth) line.push_back(kEllipsis);
}

}  // namespace

float LineWidth(const std::vector<char32_t>& line, float fontSize, const TextMetrics& metrics) {
  float width = 0;
  for (char32_t c : line) width += metrics.advance(c);
  return width * fontSize;
}

TextLayout LayoutText(std::string_view utf8, float fontSize, float maxWidth, float maxHeight,
                      const TextMetrics& metrics) {
  TextLayout layout;
  const auto paragraphs = SplitParagraphs(DecodeUtf8(utf8));
  if (fontSize <= 0 || maxWidth <= 0 || maxHeight <= 0) {
    layout.cut = !utf8.empty();
    return layout;
  }
  for (float scale : {1.0f, 0.9f, 0.8f, 0.7f, kSmallestTextScale}) {
    const float size = fontSize * scale;
    // One line only when the rectangle has no room for a second one at this size.
    const bool wrap = maxHeight >= 2 * metrics.lineHeight * size;
    std::vector<Line> lines;
    bool tooWide = false;
    for (const Line& p : paragraphs) {
      if (wrap) {
        auto wrapped = Wrap(p, size, maxWidth, metrics, tooWide);
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
      } else {
        tooWide |= LineWidth(p, size, metrics) > maxWidth;
        lines.push_back(p);
      }
    }
    const float height = static_cast<float>(lines.size()) * metrics.lineHeight * size;
    // A single line may sit a little taller than its rectangle; glyphs rarely fill the line box.
    const bool fitsHeight = height <= maxHeight || (lines.size() == 1 && size <= maxHeight * 1.05f);
    layout.scale = scale;
    layout.lines = std::move(lines);
    if (!tooWide && fitsHeight) return layout;
  }

  // Still too big at the smallest size: keep the lines that fit and cut what is too wide.
  const float size = fontSize * layout.scale;
  const auto fitLines = std::max<std::size_t>(
      1, static_cast<std::size_t>(maxHeight / (metrics.lineHeight * size) + 0.05f));
  if (layout.lines.size() > fitLines) {
    layout.lines.resize(fitLines);
    layout.cut = true;
    CutWithEllipsis(layout.lines.back(), size, maxWidth, metrics);
  }
  for (Line& line : layout.lines)
    if (LineWidth(line, size, metrics) > maxWidth) {
      layout.cut = true;
      CutWithEllipsis(line, size, maxWidth, metrics);
    }
  return layout;
}

}  // namespace rr
