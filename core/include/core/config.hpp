#pragma once
// Which server the web client talks to. The origin is validated strictly (an origin, never a path), so a
// mistyped or hostile KESTRUNE_SERVER can never point the page at a sub-path or an insecure remote host.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Used when KESTRUNE_SERVER is unset, not valid UTF-8, or blank.
inline constexpr std::string_view kDefaultServerOrigin = "http://localhost:8787";

struct ServerConfig {
  std::string server_origin;  // scheme://host[:port], port only when not the scheme's default
  std::string api_base;       // server_origin + "/api"
  std::string ws_base;        // ws(s)://host[:port]/events
  std::string account;        // "session@" + server_origin, the vault account name
};

// The names are shown to the page as "config: <Name>", so they are part of the bridge contract.
enum class ConfigError {
  Missing,
  Empty,
  BadScheme,
  Insecure,
  BadHost,
  BadPort,
  HasUserinfo,
  HasPath,
  HasQuery,
  HasFragment
};
std::string_view to_string(ConfigError error);

// `env_value` is the raw KESTRUNE_SERVER (nullopt when unset); `default_origin` the built-in fallback
// (nullopt means the build has none, which yields Missing).
std::expected<ServerConfig, ConfigError> resolve_server_config(
    std::optional<std::string_view> env_value,
    std::optional<std::string_view> default_origin = kDefaultServerOrigin);

bool is_loopback_host(std::string_view host);
bool is_valid_dns_host(std::string_view host);

// The payload of `shell_config`; to_json keeps the member order the page relies on.
struct ShellConfig {
  std::string server_origin;
  std::string api_base;
  std::string ws_base;
  std::string version;
  std::string platform;
  bool updates_enabled = true;
  std::vector<std::string> system_locales;
};
nlohmann::ordered_json to_json(const ShellConfig& config);

// The `shell_config` command body: the payload, or "config: <kind>" when the stored configuration is bad.
std::expected<nlohmann::ordered_json, std::string> shell_config_payload(
    const std::expected<ServerConfig, ConfigError>& stored, std::string_view version,
    std::string_view platform, std::vector<std::string> system_locales);

// The user's preferred UI languages as BCP 47 tags, from the POSIX locale variables: every entry of
// LANGUAGE (colon-separated), then the message locale (the first set one of LC_ALL, LC_MESSAGES, LANG).
// "en_US.UTF-8@euro" becomes "en-US"; "C", "POSIX" and empty entries are skipped. Order kept, no
// de-duplication, as the page expects the OS's list unchanged.
struct LocaleEnv {
  std::optional<std::string_view> language;
  std::optional<std::string_view> lc_all;
  std::optional<std::string_view> lc_messages;
  std::optional<std::string_view> lang;
};
std::vector<std::string> system_locales_from_env(const LocaleEnv& env);
// "en_US.UTF-8" -> "en-US"; nullopt for "C", "POSIX" or an empty tag.
std::optional<std::string> posix_locale_to_bcp47(std::string_view locale);

}  // namespace core
