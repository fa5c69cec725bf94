#pragma once
// UTF-8 as the UI meets it: texts from scene data, saved nicknames and typed keystrokes. Broken
// input never fails: each malformed sequence reads as one U+FFFD.
#include <string>
#include <string_view>
#include <vector>

namespace rr {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::vector<char32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codepoint);
// Removes the last character (a whole multi-byte sequence) from a UTF-8 string.
void PopLastUtf8Character(std::string& text);

}  // namespace rr
