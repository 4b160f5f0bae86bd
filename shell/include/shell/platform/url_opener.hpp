#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace shell::platform {

// Hands the URL to the system's default handler (browser, mail program).
std::expected<void, std::string> open_with_system_handler(std::string_view url);

}  // namespace shell::platform
