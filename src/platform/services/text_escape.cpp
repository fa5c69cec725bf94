/*
 * Escapes text one byte at a time in a single loop, with a flag choosing whether backslashes are
 * doubled.
 */
#include "platform/services/text_escape.h"

#include <cstdio>

namespace rr {
namespace {

std::string Escape(std::string_view text, bool backslashes) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the test for
    // controls below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += backslashes ? "\\\\" : "\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          // Room for four characters and the NUL: byte 0x1b becomes \x1b.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  return Escape(text, false);
}

std::string EscapeControlsAndBackslashes(std::string_view text) {
  return Escape(text, true);
}

}  // namespace rr
