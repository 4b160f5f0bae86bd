/*
 * Checks and normalises text that arrives in requests, and derives short forms of text such as
 * previews and slugs. The field readers take a JSON body and a key, and throw an ApiError with
 * status 400 naming the field when the value doesn't fit. They build on each other: email_field
 * calls text_field, which calls optional_text_field, which relies on the UTF-8 helpers. The
 * functions keep no state between calls.
 */
#include "server/app/validate.hpp"

#include <cctype>
#include <charconv>

namespace brindlow::server {

// Strips just these four ASCII characters; text made up of them alone becomes empty.
std::string trim(const std::string& text) {
  auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = text.find_last_not_of(" \t\r\n");
  return text.substr(b, e - b + 1);
}

// Strict decoding: the first bad byte rejects the whole text. Empty text is valid and gives an
// empty sequence, not nullopt.
std::optional<std::u32string> utf8_code_points(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // n is the number of continuation bytes the lead byte announces. 99 marks a byte that can't
    // start a character, such as a stray continuation byte or 0xF8 and above.
    std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
    if (n == 99) return std::nullopt;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, n is 2 and E2 & 0x0F gives
    // 2; the loop then makes 0x82 and finally 0x20AC, the euro sign.
    char32_t cp = n == 0 ? c : c & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 2) return std::nullopt;
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
    // below the 0x80 that two bytes must reach, so a NUL can't hide in a longer form.
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out += cp;
    i += n + 1;
  }
  return out;
}

// Encodes without checking, so the caller must pass a valid code point. U+00E9 takes the second
// branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool valid_utf8(const std::string& text) {
  return utf8_code_points(text).has_value();
}

namespace {

// Code points that draw as an emoji on their own (the blocks emoji come from; letters are in none).
bool is_emoji_base(char32_t cp) {
  return cp == 0xA9 || cp == 0xAE || cp == 0x203C || cp == 0x2049 || (cp >= 0x2100 && cp <= 0x2BFF) ||
         cp == 0x3030 || cp == 0x303D || cp == 0x3297 || cp == 0x3299 || (cp >= 0x1F000 && cp <= 0x1FAFF);
}

// What may follow a base inside one emoji: joiner, variation selectors, keycap, skin tones (in the base
// range above), tag letters of subdivision flags.
bool is_emoji_component(char32_t cp) {
  return cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0x20E3 || (cp >= 0xE0020 && cp <= 0xE007F);
}

bool is_keycap_base(char32_t cp) {
  return (cp >= '0' && cp <= '9') || cp == '#' || cp == '*';
}

}  // namespace

// Accepts text built solely from emoji parts, including several emoji in a row. A thumbs-up with a
// skin tone passes as two bases; "a" and a bare "1" fail.
bool is_reaction_emoji(const std::string& text) {
  auto cps = utf8_code_points(text);
  if (!cps || cps->empty()) return false;
  bool has_base = false;
  for (std::size_t i = 0; i < cps->size(); ++i) {
    auto cp = (*cps)[i];
    if (is_emoji_base(cp)) {
      has_base = true;
    } else if (is_keycap_base(cp)) {
      // "1️⃣": a digit, '#' or '*' only as the start of a keycap sequence.
      if (i + 1 >= cps->size() || !is_emoji_component((*cps)[i + 1])) return false;
      has_base = true;
    } else if (!is_emoji_component(cp)) {
      return false;
    }
  }
  // Joiners and variation selectors alone draw nothing, so at least one base is needed.
  return has_base;
}

std::int64_t integer_query(const Request& req, const char* name, std::int64_t min, std::int64_t max,
                           std::int64_t fallback) {
  auto text = req.query_param(name);
  // The fallback is returned as given, without a check against min and max.
  if (!text || text->empty()) return fallback;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars must consume the whole text: "12x" stops early, " 5" and "+5" don't parse, and a
  // number too large for 64 bits sets ec.
  if (ec != std::errc{} || end != text->data() + text->size() || value < min || value > max)
    throw ApiError(400, "validation", {{"field", name}});
  return value;
}

// Counts the bytes that start a character, so a two-byte "é" counts once. The result is exact only
// for valid UTF-8, which callers check separately.
std::size_t utf8_length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c >> 6) != 2) ++n;
  return n;
}

// A missing key and null both give nullopt, while a blank string gives an empty one, so callers
// can tell a field left out from one cleared. The limit counts code points after trimming, not
// bytes.
std::optional<std::string> optional_text_field(const json& body, const char* key, std::size_t max_chars) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw ApiError(400, "validation", {{"field", key}});
  auto value = trim(it->get<std::string>());
  // NUL ends text on one of the engines: stored, it would be cut there silently.
  if (!valid_utf8(value) || utf8_length(value) > max_chars || value.find('\0') != std::string::npos)
    throw ApiError(400, "validation", {{"field", key}});
  return value;
}

std::string text_field(const json& body, const char* key, std::size_t max_chars, bool required) {
  auto value = optional_text_field(body, key, max_chars);
  // With required set, missing, null and blank all throw; without it, all three come back as an
  // empty string.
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
  // Drops a single leading '@', so "@Anna.B" becomes "anna.b" while "@@anna" fails on the second
  // one. The length limits apply after this.
  if (!value.empty() && value.front() == '@') value.erase(0, 1);
  if (value.size() < 2 || value.size() > 40) throw ApiError(400, "invalid_handle", {{"field", key}});
  for (auto& c : value) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
      throw ApiError(400, "invalid_handle", {{"field", key}});
  }
  return value;
}

namespace {

// Decodes the code point at `i` of valid UTF-8 and moves past it.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  auto c = static_cast<unsigned char>(text[i++]);
  if (c < 0x80) return c;
  // These thresholds are enough only because the text was validated before; a stray continuation
  // byte would be taken for a lead.
  std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> extra);
  for (std::size_t k = 0; k < extra && i < text.size(); ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return cp;
}

// Control characters, and the marks that reorder or hide text, would let an address forge log lines or
// mail headers, or read as something other than what it is.
bool unsafe_in_address(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

}  // namespace

// Lengths here are in bytes. UTF-8 validity is checked first because next_code_point depends on
// it. Letters beyond ASCII are allowed in both the local part and the domain.
bool valid_email(std::string_view value) {
  if (value.size() < 3 || value.size() > 254 || !valid_utf8(std::string(value))) return false;
  for (std::size_t i = 0; i < value.size();) {
    auto cp = next_code_point(value, i);
    if (unsafe_in_address(cp) ||
        (cp < 0x80 &&
         std::string_view(" <>\"(),;:[]\\").find(static_cast<char>(cp)) != std::string_view::npos))
      return false;
  }
  auto at = value.find('@');
  // Exactly one '@', with 1 to 64 bytes before it.
  if (at == std::string_view::npos || at == 0 || at > 64 || value.find('@', at + 1) != std::string_view::npos)
    return false;
  // The domain: two or more dot-separated labels, none empty or longer than 63 bytes.
  auto domain = value.substr(at + 1);
  if (domain.find('.') == std::string_view::npos) return false;
  // Walks "mail.example.org" as "mail", "example", "org"; the last label has no dot after it and
  // ends the loop. A doubled or trailing dot yields an empty label and fails.
  for (std::size_t start = 0;;) {
    auto dot = domain.find('.', start);
    auto label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::string email_field(const json& body, const char* key) {
  auto value = text_field(body, key, 254);
  if (!valid_email(value)) throw ApiError(400, "validation", {{"field", key}});
  // Lowercased last, so that spellings differing only in ASCII case give the same address.
  return ascii_lower(std::move(value));
}

std::string ascii_lower(std::string text) {
  // tolower needs a value in the unsigned char range; a negative char would be undefined
  // behaviour.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Unlike the other text fields, the password isn't trimmed: spaces at the ends belong to it and
// count towards the 8 to 256 code points.
std::string password_field(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw ApiError(400, "validation", {{"field", key}});
  auto value = it->get<std::string>();
  auto n = utf8_length(value);
  if (n < 8 || n > 256 || !valid_utf8(value)) throw ApiError(400, "validation", {{"field", key}});
  return value;
}

std::string shortened(const std::string& text, std::size_t max_chars) {
  if (utf8_length(text) <= max_chars) return text;
  std::size_t chars = 0, i = 0;
  // Stops one character early to leave room for the ellipsis: "abcdefgh" with a limit of 5 becomes
  // "abcd…". The inner loop steps over continuation bytes, so no character is cut in half.
  while (i < text.size() && chars + 1 < max_chars) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) >> 6) == 2) ++i;
    ++chars;
  }
  return text.substr(0, i) + "…";
}

// A run of other characters becomes one dash, and none is added at the start: "Ada & Bob's Team"
// gives "ada-bob-s-team". Uniqueness is left to the caller, since different names can give the
// same slug.
std::string slugify(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
    // The cut at 32 comes before trailing dashes are removed, so a dash left at the cut goes too.
    if (out.size() >= 32) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  if (out.size() < 2) out = "team";
  return out;
}

}  // namespace brindlow::server
