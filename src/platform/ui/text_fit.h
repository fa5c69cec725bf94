#pragma once
// Text as labels show it: any bytes made into valid UTF-8 (each bad sequence becomes U+FFFD),
// and a text cut to the width of its label instead of running past it.
#include <string>
#include <string_view>
#include <vector>

namespace rr {

// The bytes as valid UTF-8: every ill-formed sequence (stray continuation bytes, overlong
// forms, surrogates, code points above U+10FFFF, cut-off sequences) becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);
// The code points of valid UTF-8 text.
std::vector<char32_t> CodePoints(std::string_view utf8);
// The width a character takes, in units of the font size (a generous estimate, so that a text
// judged to fit does fit).
float GlyphAdvance(char32_t c);
// The text, made valid, cut with a trailing "…" where it would be wider than `width` pixels at
// `fontSize`.
std::string FitToWidth(std::string_view bytes, float width, float fontSize);

}  // namespace rr
