#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::server {

// Position in the realtime event log: "ms-seq" (event time, then log sequence). Ordered by ms, then seq.
struct Cursor {
  std::uint64_t ms = 0;
  std::uint64_t seq = 0;

  std::string text() const;
  // Strict grammar: two unsigned 64-bit decimals without leading zeros joined by "-".
  static std::optional<Cursor> parse(std::string_view text);
  auto operator<=>(const Cursor&) const = default;
};

}  // namespace brindlow::server
