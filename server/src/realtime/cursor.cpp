/*
 * Writes a Cursor as "ms-seq" and reads it back, accepting only the spelling text() produces, so
 * no cursor has two forms.
 */
#include "server/realtime/cursor.hpp"

#include <limits>

namespace brindlow::server {
namespace {

std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  if (s.size() > 1 && s.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently: 18446744073709551615
    // passes, one more is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string Cursor::text() const {
  return std::to_string(ms) + "-" + std::to_string(seq);
}

std::optional<Cursor> Cursor::parse(std::string_view text) {
  auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto ms = parse_number(text.substr(0, dash));
  // A second dash lands in this part and fails as a non-digit.
  auto seq = parse_number(text.substr(dash + 1));
  if (!ms || !seq) return std::nullopt;
  return Cursor{*ms, *seq};
}

}  // namespace brindlow::server
