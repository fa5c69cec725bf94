/*
 * Converts between UTF-8 bytes and code points, and removes the last character of an encoded
 * string. The decoder first matches lead and continuation bytes and then checks the resulting
 * value, while the encoder replaces values that UTF-8 may not carry. Text passed through both
 * therefore comes out well formed.
 */
#include "platform/ui/utf8.h"

namespace rr {

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Stays 0 for a stray continuation byte or a lead of 0xF8 and above; such a byte is consumed
    // alone.
    std::size_t length = 0;
    // min is the smallest value that needs the sequence's length: C0 80 decodes to 0, which is
    // below 0x80, and is refused as overlong.
    char32_t cp = 0, min = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, cp = lead & 0x07, min = 0x10000;
    }
    std::size_t taken = 1;
    bool good = length != 0;
    for (; good && taken < length; ++taken) {
      if (i + taken >= text.size() || (byte(i + taken) & 0xC0) != 0x80) {
        good = false;
        break;
      }
      cp = (cp << 6) | (byte(i + taken) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are as broken as a cut sequence.
    if (good && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) good = false;
    out.push_back(good ? cp : kReplacementCharacter);
    // A cut sequence advances only past the bytes that matched, so E2 82 41 gives U+FFFD and then
    // 'A'. A complete sequence with a forbidden value is skipped whole.
    i += good ? length : taken;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void PopLastUtf8Character(std::string& text) {
  // Without this return, size() - 1 would wrap around on an empty string.
  if (text.empty()) return;
  std::size_t end = text.size() - 1;
  // Step back over at most three continuation bytes to the lead byte.
  for (int i = 0; i < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++i)
    --end;
  text.erase(end);
}

}  // namespace rr
