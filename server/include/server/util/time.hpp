#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow::server {

inline constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Milliseconds since the Unix epoch, wall clock.
std::int64_t now_ms();

// "2024-05-01T12:30:00.250Z"; the binary realtime form converts back from these.
std::string iso8601(std::int64_t ms);

// Accepts the form iso8601() writes (fraction digits optional, "Z" or no zone meaning UTC).
std::optional<std::int64_t> parse_iso8601(std::string_view text);

}  // namespace brindlow::server
