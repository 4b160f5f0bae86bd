/*
 * Finds the user's downloads, data and cache folders through GLib; only the downloads folder is
 * created and checked, while the other two paths may not exist yet.
 */
#include <glib.h>

#include <system_error>

#include "core/app.hpp"
#include "shell/platform/paths.hpp"

namespace shell::platform {

std::optional<std::filesystem::path> downloads_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  std::filesystem::path path(dir);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // This test decides, not the creation error: a file in the folder's place gives nullopt.
  if (!std::filesystem::is_directory(path, ec)) return std::nullopt;
  return path;
}

std::filesystem::path app_data_folder() {
  return std::filesystem::path(g_get_user_data_dir()) / core::kAppId;
}

std::filesystem::path app_cache_folder() {
  return std::filesystem::path(g_get_user_cache_dir()) / core::kAppId;
}

}  // namespace shell::platform
