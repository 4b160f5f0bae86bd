/*
 * Parses versions of the form major.minor.patch, with optional leading "v", pre-release and build
 * parts, and orders them by SemVer precedence. Parsing cuts the build part off first, then the
 * pre-release, then reads three numbers; a bad part anywhere gives nullopt. The comparison depends
 * on the parser having refused leading zeros, because it ranks numeric identifiers by length
 * before text.
 */
#include "core/semver.hpp"

#include <algorithm>

namespace core {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool is_numeric(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, is_digit);
}

// A numeric field without leading zeros that fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  // Nineteen digits stay below 2^64, so the loop cannot overflow. Twenty-digit numbers are
  // refused, even those that would fit.
  if (!is_numeric(s) || (s.size() > 1 && s.front() == '0') || s.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool numeric_without_zeros) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t dot = s.find('.');
    const std::string_view id = s.substr(0, dot);
    // An empty identifier is refused, so "a..b", "a." and a bare trailing "-" or "+" all fail.
    if (id.empty() || !std::ranges::all_of(id, is_identifier_char)) return std::nullopt;
    // "01" is refused while "0" and "0a" pass. Build identifiers skip this test and may start with
    // zeros.
    if (numeric_without_zeros && is_numeric(id) && id.size() > 1 && id.front() == '0') return std::nullopt;
    out.emplace_back(id);
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = is_numeric(a), b_num = is_numeric(b);
  if (a_num && b_num) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    // Digit strings of equal length sort as text in numeric order, so nothing is converted and
    // numbers beyond 64 bits still compare correctly.
    return a <=> b;
  }
  // A numeric identifier ranks below an alphanumeric one: 1.0.0-1 comes before 1.0.0-alpha.
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // The build part must go before the search for "-", since it may contain hyphens, as in
  // "1.0.0+a-b". It is checked and then dropped, so versions that differ only there compare equal.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    if (!parse_identifiers(text.substr(plus + 1), false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemVer version;
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto prerelease = parse_identifiers(text.substr(dash + 1), true);
    if (!prerelease) return std::nullopt;
    version.prerelease = std::move(*prerelease);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    *fields[i] = *number;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  return version;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release outranks its own pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty())
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t n = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  // When the shared identifiers are equal, the longer list wins: "alpha" comes before "alpha.1".
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace core
