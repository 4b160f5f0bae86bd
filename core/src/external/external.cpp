/*
 * Decides which URLs count as the app's own pages, which may be handed to the outside and which
 * may be downloaded, and turns a suggested download path into a file name. The URL checks are
 * plain string tests that answer false for whatever they do not recognise, and the download check
 * passes blob: URLs on to the app-page check. Naming is a separate path: the last path component
 * is sanitised, then numbered until the caller's callback reports a free name. No state is kept
 * between calls.
 */
#include "core/external.hpp"

#include <array>

#include "core/text.hpp"

namespace core {
namespace {

constexpr std::size_t kMaxExternalUrlBytes = 2048;
constexpr std::size_t kMaxDownloadNameChars = 120;
constexpr std::size_t kMaxKeptExtensionChars = 16;
constexpr int kMaxDownloadNumber = 999;

// The authority of "scheme://authority/...": up to the first "/", "?" or "#".
std::string_view authority_of(std::string_view after_separator) {
  // With no delimiter, find_first_of gives npos and substr returns the whole rest, so a bare host
  // needs no special case.
  return after_separator.substr(0, after_separator.find_first_of("/?#"));
}

bool is_bare_http_origin(std::string_view origin) {
  constexpr std::string_view prefix = "http://";
  if (!origin.starts_with(prefix)) return false;
  // Even a trailing slash disqualifies the origin, because is_app_url compares it whole against
  // scheme plus authority and could not match one with a path.
  if (origin.substr(prefix.size()).find_first_of("/?#@") != std::string_view::npos) return false;
  return !has_white_space_or_control(origin);
}

bool is_forbidden_in_file_name(char32_t c) {
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return is_control(c) || is_invisible_format(c);
  }
}

bool is_space_or_dot(char32_t c) {
  return c == '.' || is_white_space(c);
}

bool is_reserved_device_name(std::string_view name) {
  // Only the text before the first dot counts, so "con.tar.gz" is reserved. "COM1" is reserved
  // too, while "COM0" and "COM10" are not.
  const std::string head = ascii_upper(name.substr(0, name.find('.')));
  if (head == "CON" || head == "PRN" || head == "AUX" || head == "NUL") return true;
  return head.size() == 4 && (head.starts_with("COM") || head.starts_with("LPT")) && head[3] >= '1' &&
         head[3] <= '9';
}

// Stem and extension (with its dot) split at the last ".".
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  // Only the last dot splits: "a.tar.gz" gives "a.tar" and ".gz".
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool is_app_url(std::string_view url, std::optional<std::string_view> dev_origin,
                std::string_view internal_scheme) {
  if (url.empty()) return false;
  // Has to come before the separator test, which would refuse it for lacking "://".
  if (url == "about:blank") return true;
  if (has_white_space_or_control(url)) return false;
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(url.substr(0, separator));
  const std::string_view raw_authority = authority_of(url.substr(separator + 3));
  if (raw_authority.find('@') != std::string_view::npos) return false;
  const std::string authority = ascii_lower(raw_authority);

  const std::string lower_internal = ascii_lower(internal_scheme);
  if (scheme == lower_internal && authority == "localhost") return true;
  // With internal scheme "app", the authority must be exactly "app.localhost". A port is part of
  // the authority, so "app.localhost:8080" does not match.
  if ((scheme == "http" || scheme == "https") && authority == lower_internal + ".localhost") return true;

  if (dev_origin && is_bare_http_origin(*dev_origin))
    return scheme + "://" + authority == ascii_lower(*dev_origin);
  return false;
}

bool is_allowed_external_url(std::string_view url) {
  // The limit counts bytes, not characters; exactly 2048 still passes.
  if (url.empty() || url.size() > kMaxExternalUrlBytes) return false;
  for (std::size_t i = 0; i < url.size();) {
    const DecodedChar c = decode_utf8_at(url, i);
    if (is_white_space(c.value)) return false;
    i += c.length;
  }
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  // "mailto:?subject=x" is refused because no recipient stands before the query.
  if (scheme == "mailto") return !rest.empty() && rest.front() != '?';
  if (scheme == "https") {
    if (!rest.starts_with("//")) return false;
    const std::string_view authority = authority_of(rest.substr(2));
    // Three slashes after the scheme give an empty authority and are refused. An "@" later in the
    // path is fine, as only the authority is searched.
    return !authority.empty() && authority.find('@') == std::string_view::npos;
  }
  return false;
}

bool is_allowed_download_source(std::string_view url, std::optional<std::string_view> server_origin,
                                std::optional<std::string_view> dev_origin,
                                std::string_view internal_scheme) {
  if (has_white_space_or_control(url)) return false;
  // Five is the length of "blob:"; what follows is the embedded URL, which must itself be an app
  // page.
  if (url.starts_with("blob:")) return is_app_url(url.substr(5), dev_origin, internal_scheme);
  if (!server_origin || server_origin->empty()) return false;
  // The slash right after the origin stops "a.test" from matching "a.test.other". The size test
  // comes first so that the index stays in range, which also refuses a URL equal to the bare
  // origin.
  return url.size() > server_origin->size() && url.starts_with(*server_origin) &&
         url[server_origin->size()] == '/';
}

std::string sanitize_download_name(std::string_view name) {
  std::string kept;
  for (std::size_t i = 0; i < name.size();) {
    const DecodedChar c = decode_utf8_at(name, i);
    // Copies the original bytes instead of re-encoding, so an invalid byte, which decodes as
    // U+FFFD with length 1, stays as it was.
    if (!is_forbidden_in_file_name(c.value)) kept.append(name.substr(i, c.length));
    i += c.length;
  }
  std::string cleaned(trim_end_if(trim_start_if(kept, is_space_or_dot), is_space_or_dot));
  if (char_count(cleaned) > kMaxDownloadNameChars) {
    const auto [stem, ext] = split_extension(cleaned);
    const std::size_t ext_chars = ext.empty() ? 0 : char_count(ext) - 1;
    if (!ext.empty() && ext_chars <= kMaxKeptExtensionChars) {
      // A 200-character stem with ".pdf" has ext_chars 3, so the stem is cut to 116 and the total
      // is 120. The new string is complete before the assignment, which matters because stem and
      // ext are views into cleaned.
      cleaned = std::string(first_chars(stem, kMaxDownloadNameChars - (ext_chars + 1))) + std::string(ext);
    } else {
      cleaned = std::string(first_chars(cleaned, kMaxDownloadNameChars));
    }
    // The cut can leave a space or dot at the new end, so the end is trimmed again.
    cleaned = std::string(trim_end_if(cleaned, is_space_or_dot));
  }
  // Built by appending: GCC 12 at -O3 reports a false -Wrestrict overlap in insert at the front.
  if (is_reserved_device_name(cleaned)) cleaned = std::string("_").append(cleaned);
  if (cleaned.empty()) cleaned = "download";
  return cleaned;
}

std::string choose_download_name(std::string_view suggested_destination, const NameExists& exists) {
  const std::size_t last_separator = suggested_destination.find_last_of("/\\");
  const std::string_view component = last_separator == std::string_view::npos
                                         ? suggested_destination
                                         : suggested_destination.substr(last_separator + 1);
  // The component holds no slash or backslash by now, and the sanitiser relies on that, as it does
  // not drop them.
  const std::string name = sanitize_download_name(component);
  if (!exists(name)) return name;
  const auto [stem, ext] = split_extension(name);
  std::string candidate;
  for (int n = 1; n <= kMaxDownloadNumber; ++n) {
    // The number goes before the extension: "report.pdf" becomes "report (1).pdf". stem and ext
    // point into name, which must stay unchanged during the loop.
    candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(ext);
    if (!exists(candidate)) return candidate;
  }
  // Reached when all 999 numbered names are taken; the last one is returned although it exists.
  return candidate;
}

}  // namespace core
