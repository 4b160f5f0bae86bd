// Cleaning, shortening and redaction of crash record fields.
#include "core/text.hpp"

#include "core/crash.hpp"

namespace core {
namespace {

// Characters that can continue a name. Both replacement functions below use this to tell a whole
// path component from part of a longer one.
bool is_name_char(char32_t c) {
  return c == '-' || c == '.' || c == '_' || is_letter_or_digit(c);
}

struct UserDirMarker {
  std::string_view text;
  bool windows_style;
};
// Each text ends in a separator, so whatever follows is the user name itself. The comparison
// ignores ASCII case, so "/Users/" matches as well.
constexpr UserDirMarker kUserDirMarkers[] = {{"/users/", false}, {"/home/", false}, {"\\users\\", true}};

bool ends_user_segment(char32_t c, bool windows_style) {
  // Windows user names may contain spaces, commas and parentheses, so these do not end the
  // segment: in "C:\Users\Ann Lee\x" all of "Ann Lee" is replaced.
  if (windows_style) return c == '"' || c == '\'' || c == '/' || c == '\\' || c == '`' || c == '\n';
  // Here white space and punctuation do end the name, so "/home/ann: denied" becomes
  // "/home/<user>: denied" and keeps the rest of the message.
  switch (c) {
    case '"':
    case '\'':
    case ')':
    case ',':
    case '/':
    case ':':
    case ';':
    case '\\':
    case ']':
    case '`':
    case '}':
      return true;
    default:
      return is_white_space(c);
  }
}

const UserDirMarker* user_dir_marker_at(std::string_view text) {
  for (const UserDirMarker& marker : kUserDirMarkers)
    if (text.size() >= marker.text.size() && iequals_ascii(text.substr(0, marker.text.size()), marker.text))
      return &marker;
  return nullptr;
}

// home must not be empty: an empty match would leave i where it is and the loop could run forever.
// redact guarantees this with its length check.
std::string replace_home(std::string_view text, std::string_view home) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t found = text.find(home, i);
    if (found == std::string_view::npos) break;
    const std::size_t after = found + home.size();
    // "/home/ann" must not swallow the start of "/home/anna".
    if (after == text.size() || !is_name_char(decode_utf8_at(text, after).value)) {
      out.append(text.substr(i, found - i)).append("~");
      i = after;
    } else {
      // Copies only the first byte of the rejected match and searches again from the next one, so
      // a real match that overlaps it is still found.
      out.append(text.substr(i, found + 1 - i));
      i = found + 1;
    }
  }
  return out.append(text.substr(i));
}

// A marker counts only when the character before it is not a name character. "src/home/x" stays as
// it is, because "/home/" follows the "c", while the colon in "C:\Users\ann" lets the marker
// match.
std::string replace_user_segments(std::string_view text) {
  std::string out;
  bool after_name_char = false;
  for (std::size_t i = 0; i < text.size();) {
    if (!after_name_char) {
      if (const UserDirMarker* marker = user_dir_marker_at(text.substr(i))) {
        out.append(text.substr(i, marker->text.size()));
        i += marker->text.size();
        std::size_t end = i;
        while (end < text.size()) {
          const DecodedChar c = decode_utf8_at(text, end);
          if (ends_user_segment(c.value, marker->windows_style)) break;
          end += c.length;
        }
        // An empty name, as in "/home/" at the end of the text or "/home//x", gets no placeholder.
        if (end > i) out.append("<user>");
        // The character that ended the name is not consumed. It may begin another marker:
        // "/home/ann/home/bob" becomes "/home/<user>/home/<user>".
        i = end;
        after_name_char = false;  // both the marker and "<user>" end in a non-name character
        continue;
      }
    }
    const DecodedChar c = decode_utf8_at(text, i);
    out.append(text.substr(i, c.length));
    after_name_char = is_name_char(c.value);
    i += c.length;
  }
  return out;
}

}  // namespace

std::string clean_crash_text(std::string_view text, LineBreaks line_breaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const DecodedChar c = decode_utf8_at(text, i);
    // Tab and line feed are control characters too, so they are handled before the test that drops
    // those; otherwise the words on either side would run together.
    if (c.value == '\t') {
      out += ' ';
    } else if (c.value == '\n') {
      out += line_breaks == LineBreaks::Keep ? '\n' : ' ';
    } else if (!is_control(c.value)) {
      out.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

// Limits count characters, not bytes, and leave one character of room for the ellipsis: with
// max_chars 5, "abcdefg" becomes "abcd" plus kEllipsis.
std::string shorten(std::string_view text, std::size_t max_chars) {
  if (char_count(text) <= max_chars) return std::string(text);
  // max_chars - 1 is unsigned and would wrap to a huge count for zero.
  if (max_chars == 0) return {};
  return std::string(first_chars(text, max_chars - 1)) + std::string(kEllipsis);
}

// userprofile wins when both are set. Trimming only tests for a blank value; the value itself is
// returned untrimmed.
std::optional<std::string> home_for_redaction(std::optional<std::string_view> userprofile,
                                              std::optional<std::string_view> home) {
  for (const auto& candidate : {userprofile, home})
    if (candidate && !trim_white_space(*candidate).empty()) return std::string(*candidate);
  return std::nullopt;
}

std::string redact(std::string_view text, std::optional<std::string_view> home) {
  // A home directory like "/" or "C:" would match almost anything, so only real paths are replaced.
  const bool usable_home =
      home && char_count(*home) >= 3 && home->find_first_of("/\\") != std::string_view::npos;
  // The home path goes first, since it could no longer be found once its user name had been
  // replaced. With home "/home/ann", "/home/ann/x" becomes "~/x" and "/home/bob/x" becomes
  // "/home/<user>/x".
  return replace_user_segments(usable_home ? replace_home(text, *home) : std::string(text));
}

std::string panic_location(std::string_view path, std::uint32_t line, std::uint32_t column,
                           std::optional<std::string_view> home) {
  // Redaction needs the whole path, so it comes before the split. The parts are views into this
  // string, which must live until the location is built.
  const std::string redacted_path = redact(path, home);
  std::vector<std::string_view> parts;
  std::string_view rest = redacted_path;
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("/\\");
    // A cut at 0 means a leading or doubled separator, which would add an empty part.
    if (cut != 0) parts.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  std::string location;
  for (std::size_t i = parts.size() > 3 ? parts.size() - 3 : 0; i < parts.size(); ++i) {
    if (!location.empty()) location += '/';
    location += parts[i];
  }
  return location + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// Shortening comes last for each field. Cutting before redaction could leave half of a home path,
// which would no longer match and would stay in the record.
SpoolRecord make_panic_record(const PanicInfo& panic, std::optional<std::string_view> home) {
  SpoolRecord record;
  record.at_ms = panic.at_ms;
  record.version = shorten(clean_crash_text(panic.version, LineBreaks::ToSpace), kMaxShortField);
  record.platform = shorten(clean_crash_text(panic.platform, LineBreaks::ToSpace), kMaxShortField);
  record.thread = shorten(clean_crash_text(panic.thread_name.value_or(kUnnamedThread), LineBreaks::ToSpace),
                          kMaxShortField);
  const std::string location = panic.position ? panic_location(panic.position->file, panic.position->line,
                                                               panic.position->column, home)
                                              : std::string(kUnknownLocation);
  record.location = shorten(clean_crash_text(location, LineBreaks::ToSpace), kMaxLocation);
  const std::string message = panic.message ? redact(*panic.message, home) : std::string(kNonStringPayload);
  record.message = shorten(clean_crash_text(message, LineBreaks::Keep), kMaxMessage);
  record.stack = shorten(clean_crash_text(redact(panic.stack, home), LineBreaks::Keep), kMaxStack);
  return record;
}

SpoolRecord make_unclean_exit_record(const RunMarker& previous, std::uint64_t now_ms) {
  // A clock that moved backwards gives 0 instead of a wrapped unsigned difference. Fractions are
  // dropped, so 5999 ms counts as 5 s.
  const auto whole_seconds = [](std::uint64_t later, std::uint64_t earlier) {
    return later > earlier ? (later - earlier) / 1000 : 0;
  };
  SpoolRecord record;
  record.at_ms = now_ms;
  record.version = shorten(clean_crash_text(previous.version, LineBreaks::ToSpace), kMaxShortField);
  record.platform = shorten(clean_crash_text(previous.platform, LineBreaks::ToSpace), kMaxShortField);
  record.thread = "<none>";
  // to_crash_record recognises an unclean exit by this exact value, so it is stored without
  // cleaning or shortening.
  record.location = kUncleanExitLocation;
  record.message =
      shorten(clean_crash_text("the previous run of " + record.version + " ended without a clean shutdown",
                               LineBreaks::Keep),
              kMaxMessage);
  // With start 1000, last alive 61000 and now 66500, this reads "ran about 60s; last alive about
  // 5s before this start".
  record.stack = "ran about " + std::to_string(whole_seconds(previous.last_alive_ms, previous.start_ms)) +
                 "s; last alive about " + std::to_string(whole_seconds(now_ms, previous.last_alive_ms)) +
                 "s before this start";
  return record;
}

}  // namespace core
