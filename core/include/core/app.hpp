#pragma once
// The application's identity as every part of the shell reports it (window title, ShellConfig, crash
// records, run marker). One place, so a release bump touches one line.

#include <string_view>

namespace core {

inline constexpr std::string_view kProductName = "Brindlow";
// Also the credential-vault service name and the app data folder name.
inline constexpr std::string_view kAppId = "app.brindlow.desktop";
inline constexpr std::string_view kAppVersion = "0.1.33";
inline constexpr std::string_view kDeepLinkScheme = "brindlow";
// The scheme of the internal origin the embedded web client is served from (kestrune://localhost/).
inline constexpr std::string_view kInternalScheme = "kestrune";

#if defined(_WIN32)
inline constexpr std::string_view kPlatform = "windows";
#else
inline constexpr std::string_view kPlatform = "linux";
#endif

}  // namespace core
