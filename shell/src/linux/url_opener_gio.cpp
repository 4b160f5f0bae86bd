/*
 * Opens a URL in the desktop's default application for it through GIO, and turns a GError into the
 * message of the returned error.
 */
#include <gio/gio.h>

#include "shell/gobject_ptr.hpp"
#include "shell/platform/url_opener.hpp"

namespace shell::platform {

std::expected<void, std::string> open_with_system_handler(std::string_view url) {
  const std::string text(url);
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &raw)) {
    GErrorPtr error(raw);
    return std::unexpected(error ? std::string(error->message) : std::string("no handler"));
  }
  return {};
}

}  // namespace shell::platform
