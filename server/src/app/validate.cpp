#include "server/app/validate.hpp"

#include <cctype>
#include <charconv>

namespace brindlow::server {

std::string trim(const std::string& text) {
  auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

bool valid_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    if (n == 99) return false;
    for (std::size_t k = 1; k <= n; ++k)
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

std::int64_t integer_query(const Request& req, const char* name, std::int64_t min, std::int64_t max,
                           std::int64_t fallback) {
  auto text = req.query_param(name);
  if (!text || text->empty()) return fallback;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size() || value < min || value > max)
    throw ApiError(400, "validation", {{"field", name}});
  return value;
}

std::size_t utf8_length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c >> 6) != 2) ++n;
  return n;
}

std::optional<std::string> optional_text_field(const json& body, const char* key, std::size_t max_chars) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw ApiError(400, "validation", {{"field", key}});
  auto value = trim(it->get<std::string>());
  if (!valid_utf8(value) || utf8_length(value) > max_chars)
    throw ApiError(400, "validation", {{"field", key}});
  return value;
}

std::string text_field(const json& body, const char* key, std::size_t max_chars, bool required) {
  auto value = optional_text_field(body, key, max_chars);
  if (!value || (required && value->empty())) {
    if (required) throw ApiError(400, "validation", {{"field", key}});
    return {};
  }
  return *value;
}

std::string handle_field(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw ApiError(400, "invalid_handle", {{"field", key}});
  auto value = trim(it->get<std::string>());
  if (!value.empty() && value.front() == '@') value.erase(0, 1);
  if (value.size() < 2 || value.size() > 40) throw ApiError(400, "invalid_handle", {{"field", key}});
  for (auto& c : value) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
      throw ApiError(400, "invalid_handle", {{"field", key}});
  }
  return value;
}

std::string email_field(const json& body, const char* key) {
  auto value = text_field(body, key, 254);
  auto at = value.find('@');
  bool ok = at != std::string::npos && at > 0 && at + 1 < value.size() &&
            value.find('@', at + 1) == std::string::npos &&
            value.find_first_of(" \t<>\"(),;:") == std::string::npos &&
            value.find('.', at) != std::string::npos;
  if (!ok) throw ApiError(400, "validation", {{"field", key}});
  for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value;
}

std::string password_field(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw ApiError(400, "validation", {{"field", key}});
  auto value = it->get<std::string>();
  auto n = utf8_length(value);
  if (n < 8 || n > 256 || !valid_utf8(value)) throw ApiError(400, "validation", {{"field", key}});
  return value;
}

std::string slugify(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
    if (out.size() >= 32) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  if (out.size() < 2) out = "team";
  return out;
}

}  // namespace brindlow::server
