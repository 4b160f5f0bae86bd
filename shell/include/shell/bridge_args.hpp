#pragma once
// Argument checks of the bridge commands. A missing or mistyped required argument rejects the call before
// the command runs; extra members are ignored.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform/window_host.hpp"

namespace shell {

std::string bad_args(std::string_view command, std::string_view problem);

std::expected<std::string, std::string> string_arg(const platform::Json& args, const char* name,
                                                   std::string_view command);
// Absent and null are both "not given".
std::expected<std::optional<std::string>, std::string> optional_string_arg(const platform::Json& args,
                                                                           const char* name,
                                                                           std::string_view command);
// A non-negative integer that fits in 32 bits.
std::expected<std::uint32_t, std::string> count_arg(const platform::Json& args, const char* name,
                                                    std::string_view command);

}  // namespace shell
