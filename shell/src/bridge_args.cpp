/*
 * Reads single named arguments out of a command's JSON and returns either the typed value or an
 * error text naming the command and the argument. The readers look the name up first and test the
 * JSON type before they convert, so a wrong type becomes an error value and not a failed
 * conversion. bad_args builds the text of every refusal, which gives them one common prefix.
 */
#include "shell/bridge_args.hpp"

#include <limits>

namespace shell {

std::string bad_args(std::string_view command, std::string_view problem) {
  return "invalid args for command " + std::string(command) + ": " + std::string(problem);
}

std::expected<std::string, std::string> string_arg(const platform::Json& args, const char* name,
                                                   std::string_view command) {
  const auto it = args.find(name);
  if (it == args.end()) return std::unexpected(bad_args(command, std::string("missing `") + name + "`"));
  if (!it->is_string())
    return std::unexpected(bad_args(command, std::string("`") + name + "` must be a string"));
  return it->get<std::string>();
}

std::expected<std::optional<std::string>, std::string> optional_string_arg(const platform::Json& args,
                                                                           const char* name,
                                                                           std::string_view command) {
  const auto it = args.find(name);
  // An absent key and an explicit null are both a success with an empty optional.
  if (it == args.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string())
    return std::unexpected(bad_args(command, std::string("`") + name + "` must be a string or null"));
  return std::optional<std::string>(it->get<std::string>());
}

std::expected<std::uint32_t, std::string> count_arg(const platform::Json& args, const char* name,
                                                    std::string_view command) {
  const auto it = args.find(name);
  if (it == args.end()) return std::unexpected(bad_args(command, std::string("missing `") + name + "`"));
  const auto problem = std::string("`") + name + "` must be a non-negative 32-bit integer";
  // The value is read at 64 bits before the range test, so 4294967296 is refused where a direct
  // cast would wrap it to 0. A value such as 1.5 enters neither branch and ends in the same error.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(value);
  } else if (it->is_number_integer()) {
    const auto value = it->get<std::int64_t>();
    if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max())
      return static_cast<std::uint32_t>(value);
  }
  return std::unexpected(bad_args(command, problem));
}

}  // namespace shell
