#pragma once
// Unicode helpers shared by every text rule of the shell. Limits in the shell count Unicode characters
// (code points) unless a rule says bytes, so everything here works on decoded code points. Property
// lookups come from utf8proc, never from hand-written tables.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// One decoded code point and the bytes it took. Invalid or truncated sequences decode as U+FFFD with
// length 1, so a walk over arbitrary bytes always advances and never reads past the end.
struct DecodedChar {
  char32_t value;
  std::size_t length;
};
DecodedChar decode_utf8_at(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);
// Code points in the text (an invalid byte counts as one).
std::size_t char_count(std::string_view text);
// The first `n` characters of the text (the whole text when it is shorter).
std::string_view first_chars(std::string_view text, std::size_t n);

// Unicode White_Space property.
bool is_white_space(char32_t c);
// C0 and C1 controls: U+0000-U+001F and U+007F-U+009F.
bool is_control(char32_t c);
// Zero-width and bidirectional formatting characters that can hide or reorder text:
// U+200B-U+200F, U+202A-U+202E, U+2060-U+2064, U+2066-U+2069, U+FEFF.
bool is_invisible_format(char32_t c);
// Letters and digits of any script (general categories L* and N*).
bool is_letter_or_digit(char32_t c);
// True when any character of the text is White_Space or a C0/C1 control.
bool has_white_space_or_control(std::string_view text);

// Trims Unicode White_Space from both ends.
std::string_view trim_white_space(std::string_view text);

// Trims leading / trailing characters for which `drop(code point)` is true.
template <class Predicate>
std::string_view trim_start_if(std::string_view text, Predicate drop) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedChar c = decode_utf8_at(text, begin);
    if (!drop(c.value)) break;
    begin += c.length;
  }
  return text.substr(begin);
}
template <class Predicate>
std::string_view trim_end_if(std::string_view text, Predicate drop) {
  // Walk forward remembering where the last kept character ends: invalid bytes only decode reliably
  // front to back.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar c = decode_utf8_at(text, i);
    i += c.length;
    if (!drop(c.value)) end = i;
  }
  return text.substr(0, end);
}

// ASCII-only case mapping: other bytes are left untouched, so UTF-8 stays intact.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool iequals_ascii(std::string_view a, std::string_view b);

// "…" (U+2026), the one mark every shortened text ends with.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace core
