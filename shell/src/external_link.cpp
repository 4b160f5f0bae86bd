/*
 * Edits URLs as text in two ways: without_file_token removes one query parameter from links to the
 * server itself, and url_for_log masks query values. Both cut the URL with split and walk the
 * query with for_each_parameter, so the parts that are kept stay byte for byte as they were. The
 * pieces are views into the caller's URL and are copied only into the returned string.
 */
#include "shell/external_link.hpp"

#include <cctype>
#include <optional>

namespace shell {
namespace {

constexpr std::string_view kFileTokenParameter = "ft";

// host[:port] of "scheme://authority/...", lower-cased; nullopt for anything but http and https.
std::optional<std::string> web_authority(std::string_view url) {
  std::string_view rest;
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    rest = url.substr(prefix.size());
    return true;
  };
  if (!starts("https://") && !starts("http://")) return std::nullopt;
  std::string authority(rest.substr(0, rest.find_first_of("/?#")));
  for (auto& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (authority.empty()) return std::nullopt;
  return authority;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A malformed or cut-off escape such as "%zz" or "%4" is kept literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}

struct Parts {
  std::string_view before_query;
  std::string_view query;     // without "?"
  std::string_view fragment;  // with "#"
  bool has_query = false;
};

Parts split(std::string_view url) {
  Parts parts;
  const auto hash = url.find('#');
  if (hash != std::string_view::npos) parts.fragment = url.substr(hash);
  // The fragment is cut off first, so a "?" after "#" is not taken for the start of a query.
  const std::string_view head = url.substr(0, hash);
  const auto question = head.find('?');
  parts.before_query = head.substr(0, question);
  if (question != std::string_view::npos) {
    parts.has_query = true;
    parts.query = head.substr(question + 1);
  }
  return parts;
}

template <typename Each>
void for_each_parameter(std::string_view query, Each each) {
  while (true) {
    const auto amp = query.find('&');
    // An empty query still gives one call with an empty piece, and "a&" gives "a" and then "".
    each(query.substr(0, amp));
    if (amp == std::string_view::npos) return;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

std::string without_file_token(std::string_view url, std::string_view server_origin) {
  const auto target = web_authority(url);
  const auto server = web_authority(server_origin);
  // The scheme is not part of the comparison. A link to another host, or one that is not http or
  // https, is returned unchanged.
  if (!target || !server || *target != *server) return std::string(url);
  const Parts parts = split(url);
  if (!parts.has_query) return std::string(url);
  std::string kept;
  for_each_parameter(parts.query, [&](std::string_view parameter) {
    const std::string_view name = parameter.substr(0, parameter.find('='));
    // The name is decoded before the comparison, so "%66t=1" is removed just like "ft=1".
    if (percent_decoded(name) == kFileTokenParameter) return;
    if (!kept.empty()) kept.push_back('&');
    kept.append(parameter);
  });
  std::string out(parts.before_query);
  // "?a=1&ft=x&b=2" becomes "?a=1&b=2"; when nothing is kept, the "?" goes too.
  if (!kept.empty()) out.append("?").append(kept);
  out.append(parts.fragment);
  return out;
}

std::string url_for_log(std::string_view url) {
  const Parts parts = split(url);
  std::string out(parts.before_query);
  if (!parts.has_query) return out;
  out.push_back('?');
  bool first = true;
  for_each_parameter(parts.query, [&](std::string_view parameter) {
    if (!first) out.push_back('&');
    first = false;
    const auto equals = parameter.find('=');
    out.append(parameter.substr(0, equals));
    if (equals != std::string_view::npos) out.append("=*");
  });
  return out;
}

}  // namespace shell
