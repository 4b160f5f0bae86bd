#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/message.hpp"

namespace brindlow::server {

// Input checks shared by every handler. Each throws ApiError(400, …) naming the field.

// The longest message body, in Unicode characters.
inline constexpr std::size_t kMaxMessageChars = 40000;

// A string member, trimmed; missing, not a string, empty (when required), longer than `max_chars`
// Unicode characters or holding NUL is a "validation" error.
std::string text_field(const json& body, const char* key, std::size_t max_chars, bool required = true);
std::optional<std::string> optional_text_field(const json& body, const char* key, std::size_t max_chars);
// Lower-cased, 2–40 of letters, digits, ".", "_" and "-" ("invalid_handle").
std::string handle_field(const json& body, const char* key);
// A trimmed, lower-cased address that passes valid_email().
std::string email_field(const json& body, const char* key);
// One "@" with a 1–64 byte local part, a domain of two or more non-empty labels, at most 254 bytes of
// UTF-8, and no spaces, control characters, reordering marks or mail-header punctuation.
bool valid_email(std::string_view value);
// 8..256 characters, not trimmed.
std::string password_field(const json& body, const char* key);
// A whole number from the query string within [min, max]; absent or empty gives `fallback`, anything
// else (signs, fractions, trailing text, out of range) is a "validation" error naming the parameter.
std::int64_t integer_query(const Request& req, const char* name, std::int64_t min, std::int64_t max,
                           std::int64_t fallback);
std::size_t utf8_length(const std::string& text);
// ASCII letters lower-cased; other bytes (UTF-8 included) unchanged.
std::string ascii_lower(std::string text);
// At most `max_chars` characters, cut on a character boundary and marked with "…" when cut.
std::string shortened(const std::string& text, std::size_t max_chars);
// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF (what JSON output takes).
bool valid_utf8(const std::string& text);
// The code points of well-formed UTF-8; nothing when it is not.
std::optional<std::u32string> utf8_code_points(std::string_view text);
void append_utf8(std::string& out, char32_t cp);
// One reaction: a single emoji (with its modifiers, joiners, variation selectors and tags), a flag or a
// keycap; never letters, spaces, controls or marks that reorder text.
bool is_reaction_emoji(const std::string& text);
std::string slugify(const std::string& name);
std::string trim(const std::string& text);

}  // namespace brindlow::server
