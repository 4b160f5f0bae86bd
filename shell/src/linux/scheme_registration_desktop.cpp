// Scheme registration on Linux: a desktop entry that declares the x-scheme-handler MIME type, made the
// default handler for it. A program run from a build tree or an unpacked copy writes that entry into the
// user's applications folder. A program installed by a package already has one in a system data folder
// (/usr/share/applications), owned by the package manager and kept in the desktop database by it; then the
// user's folder gets no copy, because a copy there would hide the installed entry and outlive the package.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

// The first lines of every entry this program writes; an entry that starts otherwise is the user's own.
std::string entry_head() {
  return std::string("[Desktop Entry]\nType=Application\nName=").append(core::kProductName) + "\nExec=";
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The package-installed entry that starts this very program, if there is one.
std::optional<std::filesystem::path> installed_entry(const std::filesystem::path& program) {
  for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
    const auto path = std::filesystem::path(*dir) / "applications" / kDesktopFileName;
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) continue;
    const char* exec = g_app_info_get_executable(G_APP_INFO(info.get()));
    if (exec == nullptr) continue;
    const GCharPtr resolved(g_find_program_in_path(exec));
    if (resolved && same_file(resolved.get(), program)) return path;
  }
  return std::nullopt;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Makes the entry at PATH the default handler of MIME unless its name already is.
std::expected<void, std::string> make_default(const std::filesystem::path& path, const std::string& mime) {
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

}  // namespace

std::expected<void, std::string> register_url_scheme(std::string_view scheme) {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("cannot find the program path: " + ec.message());
  const auto folder = std::filesystem::path(g_get_user_data_dir()) / "applications";
  const std::string mime = "x-scheme-handler/" + std::string(scheme);
  const auto path = folder / kDesktopFileName;
  if (const auto installed = installed_entry(program)) {
    // A copy this program wrote on an earlier run (from a build tree, before the package was installed)
    // would shadow the package's entry under the same name; one the user wrote is theirs to keep.
    if (read_text(path).starts_with(entry_head())) std::filesystem::remove(path, ec);
    return make_default(*installed, mime);
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected("cannot create " + folder.string() + ": " + ec.message());

  std::ostringstream entry;
  entry << entry_head() << quoted_exec_path(program.string()) << " %u\n"
        << "Terminal=false\n"
        << "Categories=Network;Chat;\n"
        << "MimeType=" << mime << ";\n"
        << "StartupWMClass=" << core::kProductName << "\n";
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
  return make_default(path, mime);
}

}  // namespace shell::platform
