/*
 * Extracts a title, description, site name and image link from the head of an HTML page, and
 * recognises image formats by their first bytes. parse_page_head walks the tags once and collects
 * raw values, with attributes splitting each meta tag. Text values then pass through
 * decode_entities and clean_text, in that order, so that characters written as entities are
 * cleaned too. The image link is decoded and either made absolute by absolute_https or dropped.
 * The results are plain text in which a decoded "&lt;" is a real '<', so they need escaping before
 * they go into HTML.
 */
#include "server/fetch/page_preview.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <vector>

#include "server/app/validate.hpp"

namespace brindlow::server::fetch {

std::optional<std::string> sniff_image_type(std::string_view b) {
  // substr clips on short input, so a file shorter than the prefix simply does not match.
  auto starts = [&](std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  // RIFF is a container shared with other formats, so the form type at byte 8 has to be checked as
  // well. The size test comes first because substr throws when it starts past the end.
  if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  return std::nullopt;
}

namespace {

// How much of a page is read for its head, and how many tags of it at most: a real head fits in both
// many times over, and neither grows with what a hostile page repeats.
constexpr std::size_t kHeadScanBytes = 1024 * 1024;
// Each '<' the scan stops at uses up one of these, not only the meta tags.
constexpr std::size_t kMaxHeadTags = 4096;

// Decodes UTF-8 into code points, skipping malformed sequences.
std::vector<std::uint32_t> code_points(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the sequence; 0 marks a stray continuation byte or an
    // invalid lead.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      // Skips one byte only, here and below, so a valid character right after a broken one is
      // still found.
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte. For 0xC3 0xA9 the mask is 0x1F, which leaves 3; the
    // next byte adds 0x29 and the result is 0xE9.
    std::uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects values written in more bytes than they need, such as 0xC0 0xAF for '/'.
    bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (!ok || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// Covers control characters and the marks that change text direction, which could reorder what a
// reader sees. Tab and newline fall in the range too, so clean_text has to test is_space first.
bool is_removed(std::uint32_t cp) {
  return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

bool is_space(std::uint32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == '\v' || cp == 0x85 ||
         cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
         cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Decodes in a single pass and never rescans its output, so "&amp;lt;" becomes "&lt;" and not '<'.
// A reference it does not know stays as written.
std::string decode_entities(std::string_view s) {
  static const std::map<std::string_view, std::uint32_t> named = {
      {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},
      {"apos", '\''},    {"nbsp", 0xA0},     {"#39", '\''},     {"mdash", 0x2014},
      {"ndash", 0x2013}, {"hellip", 0x2026}, {"middot", 0xB7},  {"rsquo", 0x2019},
      {"lsquo", 0x2018}, {"rdquo", 0x201D},  {"ldquo", 0x201C}, {"copy", 0xA9}};
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    auto semi = s.find(';', i);
    // Allows nine characters at most between '&' and ';', so a lone ampersand in running text is
    // kept as it is.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    auto name = s.substr(i + 1, semi - i - 1);
    std::uint32_t cp = 0;
    bool ok = false;
    if (name.size() > 1 && name[0] == '#') {
      // Both "#8217" and "#x2019" give 0x2019.
      bool hex = name[1] == 'x' || name[1] == 'X';
      auto digits = name.substr(hex ? 2 : 1);
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // The whole name must be digits, and zero, surrogates and values above 0x10FFFF are refused
      // because they cannot stand for a usable character.
      ok = error == std::errc{} && end == digits.data() + digits.size() && !digits.empty() &&
           cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0;
    } else if (auto it = named.find(name); it != named.end()) {
      cp = it->second;
      ok = true;
    }
    if (!ok) {
      out += '&';
      continue;
    }
    append_utf8(out, static_cast<char32_t>(cp));
    // Moves to the semicolon; the loop's own increment then steps past it.
    i = semi;
  }
  return out;
}

// Works byte by byte and keeps the length, so an offset found in the result also fits the
// original. parse_page_head depends on this.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Attributes of one tag ("<meta property=og:title content='x'>"), names lower-cased.
std::map<std::string, std::string> attributes(std::string_view tag) {
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;  // the tag name
  while (i < tag.size()) {
    while (i < tag.size() && (std::isspace(static_cast<unsigned char>(tag[i])) || tag[i] == '/')) ++i;
    auto name_start = i;
    while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '=' &&
           tag[i] != '/')
      ++i;
    auto name = lower(tag.substr(name_start, i - name_start));
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    std::string value;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      // A quoted value may contain blanks. An unquoted one runs to the next blank, so slashes in a
      // link stay part of it.
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        auto quote = tag[i++];
        auto end = tag.find(quote, i);
        // A missing closing quote takes the rest of the tag as the value, and i then lies past the
        // end, which stops the loop.
        if (end == std::string_view::npos) end = tag.size();
        value = tag.substr(i, end - i);
        i = end + 1;
      } else {
        auto start = i;
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        value = tag.substr(start, i - start);
      }
    }
    // The first of several attributes with the same name wins, as in HTML.
    if (!name.empty() && !out.contains(name)) out.emplace(name, value);
    if (name.empty()) ++i;
  }
  return out;
}

// Accepts a full https link, a "//host/a.png" form, or a path starting with '/' on an https page.
// Anything else, such as plain http or "a.png", returns an empty string, which means no image.
std::string absolute_https(std::string_view ref, std::string_view page_url) {
  auto r = std::string(ref);
  r.erase(0, r.find_first_not_of(" \t\r\n"));
  // If the text is all blanks, the line above has emptied it; npos + 1 is then 0 and this erases
  // nothing.
  r.erase(r.find_last_not_of(" \t\r\n") + 1);
  if (lower(r.substr(0, 8)) == "https://") return r;
  if (r.rfind("//", 0) == 0) return "https:" + r;
  // A path on the page's own host counts only when the page itself came over https.
  if (!r.empty() && r[0] == '/' && lower(page_url.substr(0, 8)) == "https://") {
    auto host_end = page_url.find('/', 8);
    return std::string(page_url.substr(0, host_end)) + r;
  }
  return {};
}

}  // namespace

// Turns each run of whitespace into one space and drops it at both ends: "  a \n b " becomes "a
// b". The space is written only once another kept character follows.
std::string clean_text(std::string_view text, std::size_t max_code_points) {
  std::vector<std::uint32_t> kept;
  bool pending_space = false;
  for (auto cp : code_points(text)) {
    if (is_space(cp)) {
      pending_space = !kept.empty();
      continue;
    }
    if (is_removed(cp)) continue;
    if (pending_space) kept.push_back(' ');
    pending_space = false;
    kept.push_back(cp);
  }
  // Cuts by code point, so no UTF-8 sequence is split. The cut may leave a space at the end, which
  // the next loop removes.
  if (kept.size() > max_code_points) kept.resize(max_code_points);
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  std::string out;
  for (auto cp : kept) append_utf8(out, static_cast<char32_t>(cp));
  return out;
}

PagePreview parse_page_head(std::string_view html, std::string_view page_url) {
  // Only the head matters; stop at the body so a huge page costs nothing more.
  auto lowered = lower(html.substr(0, std::min(html.size(), kHeadScanBytes)));
  auto head_end = lowered.find("<body");
  if (head_end != std::string::npos) lowered.resize(head_end);
  // Searches run on the lowered copy, while values are taken from here with their case intact.
  // Both have the same length, so offsets are shared.
  std::string_view source = html.substr(0, lowered.size());
  auto starts_at = [&](std::size_t at, std::string_view what) {
    return lowered.compare(at, what.size(), what) == 0;
  };

  // One pass from the front: every search starts where the previous one ended and the cursor moves past
  // what it found, so the cost is linear in the head whatever the page holds. A construct left open runs
  // to the end of what was read, and nothing after it can be a tag: the scan stops there.
  std::string og_title, og_description, og_site, og_image, meta_description, title;
  std::size_t at = 0;
  for (std::size_t tags = 0; tags < kMaxHeadTags; ++tags) {
    at = lowered.find('<', at);
    if (at == std::string::npos) break;
    // Stays npos when a construct is not closed, which ends the scan below.
    std::size_t next = std::string::npos;
    if (starts_at(at, "<!--")) {
      if (auto close = lowered.find("-->", at + 4); close != std::string::npos) next = close + 3;
    } else if (starts_at(at, "<script") || starts_at(at, "<style")) {
      // Raw text: a "<meta" inside a script is not a tag.
      auto closing = starts_at(at, "<script") ? "</script" : "</style";
      // Moves just past the '<' of the closing tag, so the next search finds the tag after it.
      if (auto close = lowered.find(closing, at + 1); close != std::string::npos) next = close + 1;
    } else if (starts_at(at, "<title")) {
      auto open_end = lowered.find('>', at);
      auto close = open_end == std::string::npos ? open_end : lowered.find("</title", open_end);
      if (close != std::string::npos) {
        if (title.empty()) title = std::string(source.substr(open_end + 1, close - open_end - 1));
        next = close + 1;
      }
    } else if (starts_at(at, "<meta")) {
      if (auto end = lowered.find('>', at); end != std::string::npos) {
        auto attrs = attributes(source.substr(at + 1, end - at - 1));
        // A tag without "property" falls back to "name". If both are missing, the lookup yields an
        // empty key, which matches none of the cases below.
        auto key = lower(attrs.contains("property") ? attrs["property"] : attrs["name"]);
        const auto& content = attrs["content"];
        // The first non-empty value for each field wins; later duplicates are ignored.
        if (key == "og:title" && og_title.empty())
          og_title = content;
        else if (key == "og:description" && og_description.empty())
          og_description = content;
        else if (key == "og:site_name" && og_site.empty())
          og_site = content;
        else if ((key == "og:image" || key == "og:image:secure_url") && og_image.empty())
          og_image = content;
        else if (key == "description" && meta_description.empty())
          meta_description = content;
        next = end + 1;
      }
    } else {
      next = at + 1;
    }
    if (next == std::string::npos) break;
    at = next;
  }
  PagePreview preview;
  // The og: value takes precedence, and the plain title or description fills in when it is empty.
  preview.title = clean_text(decode_entities(og_title.empty() ? title : og_title), 150);
  preview.description =
      clean_text(decode_entities(og_description.empty() ? meta_description : og_description), 300);
  preview.site_name = clean_text(decode_entities(og_site), 60);
  preview.image = absolute_https(decode_entities(og_image), page_url);
  // An overlong link is dropped rather than shortened, since a cut URL would point somewhere else.
  if (preview.image.size() > 2048) preview.image.clear();
  return preview;
}

}  // namespace brindlow::server::fetch
