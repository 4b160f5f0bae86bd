/*
 * Boils an update error's text down to its leading kind word, plus the HTTP status for network
 * errors. The rest of the text does not enter the report, and an empty or transport kind gives no
 * report at all.
 */
#include "core/update_report.hpp"

#include <cstdint>

#include "core/text.hpp"

namespace core {
namespace {

constexpr std::size_t kMaxKindChars = 40;

bool is_kind_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The HTTP status carried in a Network error's text, e.g. "... with status: 404 Not Found".
std::string status_detail(std::string_view text) {
  const std::string lower = ascii_lower(text);
  // Starting at "status" keeps earlier digits, such as a port number, from being taken as the
  // code.
  const std::size_t status = lower.find("status");
  if (status == std::string::npos) return {};
  std::size_t i = status;
  while (i < lower.size() && !is_digit(lower[i])) ++i;
  std::uint32_t value = 0;
  for (; i < lower.size() && is_digit(lower[i]); ++i) {
    value = value * 10 + static_cast<std::uint32_t>(lower[i] - '0');
    // value is at most 599 before each multiplication, so it never exceeds 5999.
    if (value > 599) return {};  // far outside any status: stop before it can overflow
  }
  return value >= 100 && value <= 599 ? std::to_string(value) : std::string();
}

}  // namespace

std::optional<UpdateReport> update_report(std::string_view structural_text) {
  const std::string_view text = trim_start_if(structural_text, is_white_space);
  std::size_t length = 0;
  while (length < text.size() && is_kind_char(text[length])) ++length;
  // The word is cut to 40 characters, and the comparisons below see the cut form.
  const std::string kind(text.substr(0, std::min(length, kMaxKindChars)));
  if (kind.empty() || kind == kTransportErrorKind) return std::nullopt;
  return UpdateReport{kind, kind == "Network" ? status_detail(text) : std::string()};
}

}  // namespace core
