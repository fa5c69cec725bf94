/*
 * Turns arbitrary bytes into well-formed UTF-8 and cuts text to a pixel width using estimated
 * glyph widths. Text is read through Decode, which moves the caller's index past what it consumed,
 * and is written back through Append. Decode yields only valid code points or U+FFFD, so Append
 * does no checking of its own.
 */
#include "platform/ui/text_fit.h"

namespace rr {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at `i`; on an ill-formed sequence returns U+FFFD and consumes the
// longest start of a well-formed sequence (at least one byte), as the Unicode standard
// recommends.
char32_t Decode(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = 0;
  char32_t c = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they end in the error branch
  // together with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    ++i;
    return kReplacement;
  }
  std::size_t k = i + 1;
  for (int n = 1; n < length; ++n, ++k) {
    const unsigned char lo = n == 1 ? low : 0x80, hi = n == 1 ? high : 0xBF;
    if (k >= s.size() || byte(k) < lo || byte(k) > hi) {
      // The byte that broke the sequence is not consumed, because it may start the next character:
      // E2 82 41 gives U+FFFD and then 'A'.
      i = k;
      return kReplacement;
    }
    c = (c << 6) | (byte(k) & 0x3F);
  }
  i = k;
  return c;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  // Only a starting size: a bad byte can grow into the three bytes of U+FFFD.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) Append(out, Decode(bytes, i));
  return out;
}

std::vector<char32_t> CodePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) out.push_back(Decode(utf8, i));
  return out;
}

float GlyphAdvance(char32_t c) {
  if (c == ' ' || c == '.' || c == ',' || c == '\'' || c == 'i' || c == 'l' || c == 'j' ||
      c == '!' || c == '|')
    return 0.35f;
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '@' || c == '%') return 1.0f;
  if (c < 0x80) return 0.7f;
  if (c >= 0x1100) return 1.05f;  // CJK, emoji and other wide scripts
  return 0.8f;
}

std::string FitToWidth(std::string_view bytes, float width, float fontSize) {
  const std::vector<char32_t> chars = CodePoints(bytes);
  float total = 0;
  for (char32_t c : chars) total += GlyphAdvance(c) * fontSize;
  std::string out;
  if (total <= width) {
    for (char32_t c : chars) Append(out, c);
    return out;
  }
  const char32_t ellipsis = 0x2026;
  // Room for the ellipsis is set aside before any character is placed. At font size 10 and width
  // 25, "abcd" needs 28; the ellipsis takes 10.5, 'a' and 'b' bring that to 24.5, and 'c' would
  // pass 25, so the result is "ab…".
  float used = GlyphAdvance(ellipsis) * fontSize;
  for (char32_t c : chars) {
    const float advance = GlyphAdvance(c) * fontSize;
    if (used + advance > width) break;
    used += advance;
    Append(out, c);
  }
  // If the ellipsis alone is wider than the label, the loop has stopped at its first character and
  // the result stays empty.
  if (used <= width) Append(out, ellipsis);
  return out;
}

}  // namespace rr
