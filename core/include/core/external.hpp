#pragma once
// What may leave the webview: which URLs are the app itself, which may go to the system browser or mail
// program, and how a download is named so that it can never escape or clobber the downloads folder.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.hpp"

namespace core {

// True when the URL belongs to the app: "about:blank", the internal origin (`<internal_scheme>://localhost`
// or http(s)://<internal_scheme>.localhost) or, when given, the development origin (a bare
// "http://host:port" origin; anything else never matches).
bool is_app_url(std::string_view url, std::optional<std::string_view> dev_origin = std::nullopt,
                std::string_view internal_scheme = kInternalScheme);

// The allow/refuse decision of open_external_url: only https:// links with a host and no user info,
// and mailto: with a recipient. Everything else, http included, is refused ("not_allowed").
bool is_allowed_external_url(std::string_view url);
inline constexpr std::string_view kExternalRefused = "not_allowed";

// Whether a download requested by the page may proceed: the URL must be free of whitespace and controls
// and be either a blob: URL of the app or a URL under the configured server origin.
bool is_allowed_download_source(std::string_view url, std::optional<std::string_view> server_origin,
                                std::optional<std::string_view> dev_origin = std::nullopt,
                                std::string_view internal_scheme = kInternalScheme);

// Removes controls, invisible formatting and characters file systems reject, trims, shortens to 120
// characters keeping a short extension, guards reserved device names; never returns "".
std::string sanitize_download_name(std::string_view name);

// The file name to save under: the last component of the suggested destination (split on "/" and "\"),
// sanitised, then numbered "stem (n)ext" (n = 1..999) while `exists` says the name is taken. With all 999
// taken, n = 999 is used.
using NameExists = std::function<bool(const std::string& name)>;
std::string choose_download_name(std::string_view suggested_destination, const NameExists& exists);

}  // namespace core
