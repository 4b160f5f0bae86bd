/*
 * Wraps utf8proc's decoder and builds counting, cutting, classifying and trimming of UTF-8 text on
 * it, next to case helpers that touch ASCII only. The scanning loops advance by the decoded
 * length, which is at least 1, so they finish on malformed input as well. Bad bytes are normally
 * read as U+FFFD; the validity check calls utf8proc directly so that it can report them.
 */
#include "core/text.hpp"

#include <utf8proc.h>

namespace core {

// The offset must not exceed the text size, or the unsigned subtraction wraps.
DecodedChar decode_utf8_at(std::string_view text, std::size_t offset) {
  utf8proc_int32_t value = 0;
  const auto available = static_cast<utf8proc_ssize_t>(text.size() - offset);
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + offset);
  const utf8proc_ssize_t length = utf8proc_iterate(bytes, available, &value);
  // Only one byte is consumed on an error, so decoding resumes at the next one: "\xFF" followed by
  // "a" gives U+FFFD and then "a".
  if (length <= 0 || value < 0) return {U'\uFFFD', 1};
  return {static_cast<char32_t>(value), static_cast<std::size_t>(length)};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t value = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i);
    const utf8proc_ssize_t length =
        utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - i), &value);
    // decode_utf8_at would not do here, because by its value a genuine U+FFFD in the text looks
    // the same as a decoding error.
    if (length <= 0 || value < 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  utf8proc_uint8_t buffer[4];
  // Four bytes is the longest UTF-8 sequence. For a value above U+10FFFF utf8proc returns 0 and
  // nothing is appended.
  const utf8proc_ssize_t length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buffer);
  out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Counts code points, not visible glyphs: "e" plus a combining accent counts as 2, and each
// invalid byte as 1.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += decode_utf8_at(text, i).length) ++count;
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  // The cut falls between code points, never inside one. If n exceeds the count, the whole text is
  // returned.
  for (std::size_t taken = 0; taken < n && i < text.size(); ++taken) i += decode_utf8_at(text, i).length;
  return text.substr(0, i);
}

bool is_white_space(char32_t c) {
  // White_Space is exactly the separators (Zs, Zl, Zp) plus TAB..CR and NEXT LINE.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

bool is_control(char32_t c) {
  // Tab and newline count as control here and as white space above, so a caller that must tell
  // them apart has to test both.
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_invisible_format(char32_t c) {
  // Zero-width characters, direction marks, embeddings and isolates, and the byte order mark.
  // Neither is_white_space nor is_control matches them.
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool is_letter_or_digit(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool has_white_space_or_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar c = decode_utf8_at(text, i);
    if (is_white_space(c.value) || is_control(c.value)) return true;
    i += c.length;
  }
  return false;
}

std::string_view trim_white_space(std::string_view text) {
  return trim_end_if(trim_start_if(text, is_white_space), is_white_space);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte characters lie outside A to Z, so they pass through unchanged whatever the
  // locale.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

}  // namespace core
