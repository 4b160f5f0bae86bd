#pragma once
#include <filesystem>
#include <optional>

namespace shell::platform {

// The user's downloads folder, created when configured but missing; none when the user has none.
std::optional<std::filesystem::path> downloads_folder();
// Per-user data and cache folders of the application (web storage lives there).
std::filesystem::path app_data_folder();
std::filesystem::path app_cache_folder();

}  // namespace shell::platform
