/*
 * Rewrites text so that control characters, backslashes, malformed UTF-8 and invisible or
 * direction-changing characters appear as visible escapes. log_safe handles ASCII itself and hands
 * other bytes to utf8_sequence, whose result decides between copying and escaping. Escaping the
 * backslash keeps real escapes distinct from text that merely looks like one.
 */
#include "server/http/log_text.hpp"

#include <cstdio>

namespace brindlow::server {
namespace {

void append_byte_escape(std::string& out, unsigned char c) {
  // Four characters and the terminating null.
  char buf[5];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  out += buf;
}

bool reorders_text(char32_t cp) {
  return cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF;
}

// Length of the well-formed UTF-8 sequence at `i` (0 when it is not one) and its code point.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b >> 6) != 2) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return n;
}

}  // namespace

std::string log_safe(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F || c == '\\')
        append_byte_escape(out, c);
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    auto n = utf8_sequence(value, i, cp);
    // Only one byte is consumed, so a valid character right after a bad byte survives.
    if (n == 0) {
      append_byte_escape(out, c);
      ++i;
    } else if (reorders_text(cp) || (cp >= 0x80 && cp <= 0x9F)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(cp));
      out += buf;
      i += n;
    } else {
      out.append(value.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace brindlow::server
