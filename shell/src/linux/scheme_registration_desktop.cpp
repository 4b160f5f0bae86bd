// Scheme registration on Linux: a desktop entry in the user's applications folder that declares the
// x-scheme-handler MIME type, made the default handler for it.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/app.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/platform/scheme_registration.hpp"

namespace shell::platform {
namespace {

constexpr const char* kDesktopFileName = "brindlow.desktop";

// Exec= quoting of the desktop entry format: the path in double quotes with ", `, $ and \ escaped by a
// backslash; then the string-value escape doubles every backslash (so a literal \ is written as four), and a
// literal % is written %% so it is not read as a field code.
std::string quoted_exec_path(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '\\') {
      out += "\\\\\\\\";
    } else if (c == '"' || c == '`' || c == '$') {
      out += "\\\\";
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace

std::expected<void, std::string> register_url_scheme(std::string_view scheme) {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot find the program path: " + ec.message());
  const auto folder = std::filesystem::path(g_get_user_data_dir()) / "applications";
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());

  const std::string mime = "x-scheme-handler/" + std::string(scheme);
  std::ostringstream entry;
  entry << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << core::kProductName << "\n"
        << "Exec=" << quoted_exec_path(program.string()) << " %u\n"
        << "Terminal=false\n"
        << "Categories=Network;Chat;\n"
        << "MimeType=" << mime << ";\n"
        << "StartupWMClass=" << core::kProductName << "\n";
  const auto path = folder / kDesktopFileName;
  // Rewritten only when it changed, so a normal start does not touch the user's files.
  if (read_text(path) != entry.str()) {
    const auto temp = folder / (std::string(kDesktopFileName) + ".tmp");
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << entry.str();
      if (!out.flush()) return std::unexpected("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) return std::unexpected("cannot write " + path.string() + ": " + ec.message());
  }

  if (GObjectPtr<GAppInfo> current(g_app_info_get_default_for_type(mime.c_str(), FALSE));
      current && g_strcmp0(g_app_info_get_id(current.get()), kDesktopFileName) == 0)
    return {};
  GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!info) return std::unexpected("the desktop entry is not valid: " + path.string());
  GError* raw = nullptr;
  if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), mime.c_str(), &raw)) {
    GErrorPtr error(raw);
    return std::unexpected(error ? std::string(error->message) : std::string("not made default"));
  }
  return {};
}

}  // namespace shell::platform
