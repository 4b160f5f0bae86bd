/*
 * Turns a server address from the environment or a built-in default into the origin and the
 * addresses derived from it, and builds the payload the page receives. Resolution picks and trims
 * one candidate, then parses it strictly from scheme to port; the first failed check decides the
 * error kind. Host and scheme are lowercased and a default port dropped, so equal origins end up
 * as equal text. A separate part turns POSIX locale variables into language tags, which the caller
 * passes into the payload. Nothing here keeps state between calls.
 */
#include "core/config.hpp"

#include <cstdint>

#include "core/text.hpp"

namespace core {
namespace {

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_alnum(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decimal port 1..65535 with one optional leading "+".
std::optional<std::uint32_t> parse_port(std::string_view text) {
  // Only one sign is removed, so "++80" fails at the digit check below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checking after every digit keeps the value small enough that the next multiplication cannot
    // overflow, however long the text is. Leading zeros are harmless: "0080" gives 80.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return value;
}

// Classifies what follows the authority; a bare "/" is the only path an origin may carry.
std::optional<ConfigError> check_remainder(std::string_view rest) {
  if (rest.empty()) return std::nullopt;
  if (rest.front() == '#') return ConfigError::HasFragment;
  if (rest.front() == '?') return ConfigError::HasQuery;
  const std::size_t path_end = rest.find_first_of("?#");
  // The path is judged before the query or fragment behind it: "/api?x" is HasPath, while "/?x"
  // has only the bare slash before the mark and is HasQuery.
  if (rest.substr(0, path_end) != "/") return ConfigError::HasPath;
  if (path_end == std::string_view::npos) return std::nullopt;
  return rest[path_end] == '#' ? ConfigError::HasFragment : ConfigError::HasQuery;
}

std::expected<ServerConfig, ConfigError> parse_origin(std::string_view candidate) {
  const std::size_t separator = candidate.find("://");
  if (separator == std::string_view::npos) return std::unexpected(ConfigError::BadScheme);
  const std::string scheme = ascii_lower(candidate.substr(0, separator));
  if (scheme != "https" && scheme != "http") return std::unexpected(ConfigError::BadScheme);

  const std::string_view after = candidate.substr(separator + 3);
  // find_first_of gives npos when nothing follows the authority; std::min turns that into the full
  // length, so the remainder below is an empty view.
  const std::size_t authority_end = std::min(after.find_first_of("/?#"), after.size());
  const std::string_view authority = after.substr(0, authority_end);
  if (authority.find('@') != std::string_view::npos) return std::unexpected(ConfigError::HasUserinfo);
  if (auto error = check_remainder(after.substr(authority_end))) return std::unexpected(*error);

  std::string_view host;
  std::optional<std::string_view> port_text;
  // A bracketed IPv6 literal contains colons itself, so its port can only be looked for after the
  // closing bracket. The brackets stay part of the host, which is the form is_loopback_host
  // compares with.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return std::unexpected(ConfigError::BadHost);
    for (char c : authority.substr(1, close - 1))
      if (!is_hex_digit(c) && c != '.' && c != ':') return std::unexpected(ConfigError::BadHost);
    host = authority.substr(0, close + 1);
    const std::string_view tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail.front() != ':') return std::unexpected(ConfigError::BadHost);
      port_text = tail.substr(1);
    }
  } else {
    // Without a colon, rfind gives npos and substr keeps the whole authority as host. With
    // several, as in "a:b:80", the host becomes "a:b" and fails the host check.
    const std::size_t colon = authority.rfind(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
    if (!is_valid_dns_host(host)) return std::unexpected(ConfigError::BadHost);
  }

  std::optional<std::uint32_t> port;
  // A colon with nothing after it sets an empty port text, which is BadPort and not the same as
  // having no port.
  if (port_text) {
    port = parse_port(*port_text);
    if (!port) return std::unexpected(ConfigError::BadPort);
  }

  const std::string lower_host = ascii_lower(host);
  // Plain http is accepted for loopback hosts only; every other host needs https.
  if (scheme == "http" && !is_loopback_host(lower_host)) return std::unexpected(ConfigError::Insecure);

  const std::uint32_t default_port = scheme == "https" ? 443 : 80;
  const std::string host_port =
      (port && *port != default_port) ? lower_host + ":" + std::to_string(*port) : lower_host;
  ServerConfig config;
  config.server_origin = scheme + "://" + host_port;
  config.api_base = config.server_origin + "/api";
  config.ws_base = std::string(scheme == "https" ? "wss" : "ws") + "://" + host_port + "/events";
  // Built from the normalised origin, so different spellings of one server share an account name.
  config.account = "session@" + config.server_origin;
  return config;
}

}  // namespace

std::string_view to_string(ConfigError error) {
  switch (error) {
    case ConfigError::Missing:
      return "Missing";
    case ConfigError::Empty:
      return "Empty";
    case ConfigError::BadScheme:
      return "BadScheme";
    case ConfigError::Insecure:
      return "Insecure";
    case ConfigError::BadHost:
      return "BadHost";
    case ConfigError::BadPort:
      return "BadPort";
    case ConfigError::HasUserinfo:
      return "HasUserinfo";
    case ConfigError::HasPath:
      return "HasPath";
    case ConfigError::HasQuery:
      return "HasQuery";
    case ConfigError::HasFragment:
      return "HasFragment";
  }
  // Reached only by a value outside the enumerators.
  return "Unknown";
}

std::expected<ServerConfig, ConfigError> resolve_server_config(
    std::optional<std::string_view> env_value, std::optional<std::string_view> default_origin) {
  std::optional<std::string_view> candidate;
  // Only an unset, invalid UTF-8 or blank value falls back to the default. Any other value is used
  // even if it then fails to parse, so a typo surfaces as an error instead of silently selecting
  // the default server.
  if (env_value && is_valid_utf8(*env_value) && !trim_white_space(*env_value).empty()) {
    candidate = trim_white_space(*env_value);
  } else if (default_origin) {
    candidate = trim_white_space(*default_origin);
  }
  if (!candidate) return std::unexpected(ConfigError::Missing);
  const std::string_view trimmed = trim_white_space(*candidate);
  // Only a blank default gets here, since a blank environment value was passed over above.
  if (trimmed.empty()) return std::unexpected(ConfigError::Empty);
  return parse_origin(trimmed);
}

bool is_loopback_host(std::string_view host) {
  const std::string lower = ascii_lower(host);
  return lower == "localhost" || lower == "127.0.0.1" || lower == "[::1]";
}

bool is_valid_dns_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label =
        host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!is_ascii_alnum(c) && c != '-') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

nlohmann::ordered_json to_json(const ShellConfig& config) {
  // ordered_json writes members in insertion order, so the order of these assignments is the order
  // in the output.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["serverOrigin"] = config.server_origin;
  json["apiBase"] = config.api_base;
  json["wsBase"] = config.ws_base;
  json["version"] = config.version;
  json["platform"] = config.platform;
  json["updatesEnabled"] = config.updates_enabled;
  json["systemLocales"] = config.system_locales;
  return json;
}

std::expected<nlohmann::ordered_json, std::string> shell_config_payload(
    const std::expected<ServerConfig, ConfigError>& stored, std::string_view version,
    std::string_view platform, std::vector<std::string> system_locales) {
  if (!stored) return std::unexpected("config: " + std::string(to_string(stored.error())));
  ShellConfig config;
  config.server_origin = stored->server_origin;
  config.api_base = stored->api_base;
  config.ws_base = stored->ws_base;
  config.version = version;
  config.platform = platform;
  config.updates_enabled = true;
  config.system_locales = std::move(system_locales);
  return to_json(config);
}

std::optional<std::string> posix_locale_to_bcp47(std::string_view locale) {
  locale = locale.substr(0, locale.find('@'));
  locale = locale.substr(0, locale.find('.'));
  // Tested after the cuts, so "C.UTF-8" is skipped like "C".
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}

std::vector<std::string> system_locales_from_env(const LocaleEnv& env) {
  std::vector<std::string> tags;
  if (env.language) {
    std::string_view list = *env.language;
    while (true) {
      const std::size_t colon = list.find(':');
      if (auto tag = posix_locale_to_bcp47(list.substr(0, colon))) tags.push_back(std::move(*tag));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  // The message locale follows POSIX precedence: the first one set and non-empty wins.
  for (const auto& value : {env.lc_all, env.lc_messages, env.lang}) {
    if (!value || value->empty()) continue;
    if (auto tag = posix_locale_to_bcp47(*value)) tags.push_back(std::move(*tag));
    // Stops even when the value gave no tag: LC_ALL=C with LANG=fr_FR adds nothing. With
    // LANGUAGE=de:en_US and only LANG=de_DE.UTF-8 set, the result is de, en-US, de-DE.
    break;
  }
  return tags;
}

}  // namespace core
