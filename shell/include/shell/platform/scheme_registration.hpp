#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace shell::platform {

// Registers this program for the current user as the handler of "<scheme>:" URLs, so that opening one
// starts the program with the URL as its argument (or hands it to the running instance). A program that a
// package installed together with a system-wide registration uses that one instead of writing its own.
std::expected<void, std::string> register_url_scheme(std::string_view scheme);

}  // namespace shell::platform
