/*
 * Gives handlers lookups on a request, builders for responses, and the text codecs for URLs, query
 * strings and HTML. Lookups go by name; cookie scans the raw header again on each call. The static
 * builders return a Response by value, which with_header can then extend in a chain. parse_query
 * relies on percent_decode for both keys and values.
 */
#include "server/http/message.hpp"

#include <filesystem>

namespace brindlow::server {

SpooledBody::~SpooledBody() {
  // The error_code overload reports failure without throwing, so a file that is already gone does
  // not disturb destruction.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::string Request::header(std::string_view name) const {
  auto it = headers.find(std::string(name));
  return it == headers.end() ? std::string() : it->second;
}

// Unlike header, this tells an absent name (nullopt) from an empty value, as in "?q=".
std::optional<std::string> Request::query_param(std::string_view name) const {
  auto it = query.find(std::string(name));
  if (it == query.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Request::cookie(std::string_view name) const {
  // header() returns a temporary string, so the view is taken from the map's own copy; a view of
  // the temporary would dangle. at() finds the key because the text was not empty.
  std::string_view all =
      header("cookie").empty() ? std::string_view() : std::string_view(headers.at("cookie"));
  while (!all.empty()) {
    auto end = all.find(';');
    auto part = all.substr(0, end);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    auto eq = part.find('=');
    // The first cookie of that name wins, and its value is returned without decoding.
    if (eq != std::string_view::npos && part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return std::nullopt;
}

Response Response::json_body(const json& value, unsigned status) {
  Response r;
  r.status = status;
  // With the default handler dump throws on invalid UTF-8; `replace` puts U+FFFD there instead, so
  // an answer can still be built.
  r.body = value.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

Response Response::no_content() {
  Response r;
  r.status = 204;
  r.content_type.clear();
  return r;
}

Response Response::error(unsigned status, std::string_view code, const json& extra) {
  json body = extra.is_object() ? extra : json::object();
  // Set last, so an "error" member in `extra` cannot displace the code.
  body["error"] = code;
  return json_body(body, status);
}

Response Response::html(std::string body, unsigned status) {
  Response r;
  r.status = status;
  r.content_type = "text/html; charset=utf-8";
  r.body = std::move(body);
  return r;
}

Response Response::redirect(std::string location) {
  Response r;
  r.status = 302;
  r.content_type.clear();
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

Response& Response::with_header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Needs two hex digits after the '%': "%41" becomes 4 * 16 + 1 = 65, 'A', while "%4" and "%zz"
    // are copied as they stand.
    if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string percent_encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so bytes from 0x80 up give valid indexes into `digits`: "é" is C3 A9 and becomes
  // "%C3%A9".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    auto end = query.find('&');
    auto part = query.substr(0, end);
    if (!part.empty()) {
      auto eq = part.find('=');
      // Decoded only after splitting, so an encoded '&' or '=' stays part of its key or value.
      // "a=1&&b" gives a = "1" and b = "".
      auto key = percent_decode(part.substr(0, eq), true);
      auto value = eq == std::string_view::npos ? std::string() : percent_decode(part.substr(eq + 1), true);
      out.emplace(std::move(key), std::move(value));  // the first occurrence wins
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return out;
}

std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Both quote characters are covered, so the result also fits inside quoted attribute values.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace brindlow::server
