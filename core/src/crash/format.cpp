// The on-disk forms: panic.spool lines and the running.marker line.
#include <algorithm>
#include <set>
#include <utility>

#include "core/crash.hpp"
#include "core/text.hpp"

namespace core {
namespace {

// Tags and the end mark are compared exactly on reading, so changing one makes lines already on
// disk unreadable to the parsers below.
constexpr std::string_view kSpoolTag = "v1";
constexpr std::string_view kMarkerTag = "m1";
// Stands as the last field of both forms, so a line cut short by an interrupted write fails to
// parse instead of passing with a truncated value.
constexpr std::string_view kEndMark = ".";
// Tag, time, six text fields and the end mark. A marker has the tag, two times, two text fields
// and the end mark.
constexpr std::size_t kSpoolFields = 9;
constexpr std::size_t kMarkerFields = 6;

// The views point into the caller's text, which must outlive them. There is one more field than
// there are tabs: "a\t\tb" gives "a", "" and "b", and empty input gives one empty field.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Unsigned decimal that fits 64 bits, one leading "+" tolerated.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the next line cannot wrap. With value at 1844674407370955161,
    // a digit of 5 reaches UINT64_MAX exactly and passes, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Keeps tabs and line breaks out of a field, since they separate fields and lines. The percent
// sign must be escaped too, or a literal "%09" in the text would come back as a tab: "50%" is
// written as "50%25".
std::string escape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "%09";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\r':
        out += "%0D";
        break;
      case '%':
        out += "%25";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> unescape_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The percent sign and both digits must lie inside the text. For "ab%4", i is 2 and 4 - 2 is
    // below 3, so the reads below stay in bounds.
    if (text.size() - i < 3) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Checked after decoding, because an escape such as %FF can produce bytes that the escaped text
  // did not contain.
  if (!is_valid_utf8(out)) return std::nullopt;
  return out;
}

std::string format_spool_line(const SpoolRecord& record) {
  std::string line;
  line.append(kSpoolTag).append("\t").append(std::to_string(record.at_ms));
  // Fields are known only by position, so this order must match the targets in parse_spool_line.
  for (const std::string* field :
       {&record.version, &record.platform, &record.thread, &record.location, &record.message, &record.stack})
    line.append("\t").append(escape_field(*field));
  line.append("\t").append(kEndMark).append("\n");
  return line;
}

std::optional<SpoolRecord> parse_spool_line(std::string_view line) {
  // escape_field writes a carriage return as %0D, so a raw one at the end belongs to the line
  // ending and not to a field.
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::vector<std::string_view> fields = split_tabs(line);
  // The count is tested first, which keeps every index used here and below in range.
  if (fields.size() != kSpoolFields || fields[0] != kSpoolTag || fields[8] != kEndMark) return std::nullopt;
  SpoolRecord record;
  const auto at_ms = parse_u64(fields[1]);
  if (!at_ms) return std::nullopt;
  record.at_ms = *at_ms;
  std::string* targets[] = {&record.version,  &record.platform, &record.thread,
                            &record.location, &record.message,  &record.stack};
  for (std::size_t i = 0; i < std::size(targets); ++i) {
    // Text fields follow the tag and the time, so the last target, i = 5, reads fields[7], just
    // before the end mark at 8.
    auto value = unescape_field(fields[i + 2]);
    if (!value) return std::nullopt;
    *targets[i] = std::move(*value);
  }
  return record;
}

std::vector<SpoolRecord> select_spool_records(std::string_view content) {
  std::vector<SpoolRecord> records;
  std::set<std::pair<std::string, std::string>> seen;
  while (!content.empty()) {
    const std::size_t lf = content.find('\n');
    const std::string_view line = content.substr(0, lf);
    // Without a line feed this was the last line. npos + 1 wraps to 0, so substr(lf + 1) would
    // return the same text again and the loop would not end.
    content = lf == std::string_view::npos ? std::string_view{} : content.substr(lf + 1);
    auto record = parse_spool_line(line);
    if (!record) continue;
    // The first record with a given message and location wins; a later one is dropped even if its
    // time, thread or stack differs. The key copies both strings, so the record can be moved
    // afterwards.
    if (!seen.emplace(record->message, record->location).second) continue;
    records.push_back(std::move(*record));
  }
  // Lines are appended to the spool, so the front holds the oldest and is what gets cut. Doing
  // this after removing repeats keeps them from using up places.
  if (records.size() > kMaxTakenRecords)
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(kMaxTakenRecords));
  return records;
}

std::string format_marker(const RunMarker& marker) {
  std::string line;
  line.append(kMarkerTag)
      .append("\t")
      .append(std::to_string(marker.start_ms))
      .append("\t")
      .append(std::to_string(marker.last_alive_ms))
      .append("\t")
      .append(escape_field(marker.version))
      .append("\t")
      .append(escape_field(marker.platform))
      .append("\t")
      .append(kEndMark)
      .append("\n");
  return line;
}

std::optional<RunMarker> parse_marker(std::string_view content) {
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
  const std::vector<std::string_view> fields = split_tabs(content);
  if (fields.size() != kMarkerFields || fields[0] != kMarkerTag || fields[5] != kEndMark) return std::nullopt;
  const auto start = parse_u64(fields[1]);
  const auto last_alive = parse_u64(fields[2]);
  auto version = unescape_field(fields[3]);
  auto platform = unescape_field(fields[4]);
  // One bad field rejects the whole marker. The order of the two times is not checked here;
  // make_unclean_exit_record copes with a last sign of life before the start.
  if (!start || !last_alive || !version || !platform) return std::nullopt;
  return RunMarker{*start, *last_alive, std::move(*version), std::move(*platform)};
}

// The location alone decides the kind, by the fixed value that make_unclean_exit_record stores.
// Version, platform, thread and location have no field of their own in the result, so the first
// stack line carries them.
CrashRecord to_crash_record(const SpoolRecord& record) {
  const bool unclean = record.location == kUncleanExitLocation;
  std::string stack = unclean ? "native unclean exit " + record.version + " (" + record.platform + ")"
                              : "native panic " + record.version + " (" + record.platform + ") thread '" +
                                    record.thread + "' at " + record.location;
  if (!record.stack.empty()) stack.append("\n").append(record.stack);
  return CrashRecord{unclean ? "UncleanExit" : "NativePanic", record.message, std::move(stack), record.at_ms};
}

nlohmann::ordered_json to_json(const CrashRecord& record) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["name"] = record.name;
  json["message"] = record.message;
  json["stack"] = record.stack;
  json["atMs"] = record.at_ms;
  return json;
}

// Starting from an array makes an empty list come out as [] and not as null.
nlohmann::ordered_json to_json(const std::vector<CrashRecord>& records) {
  nlohmann::ordered_json json = nlohmann::ordered_json::array();
  for (const CrashRecord& record : records) json.push_back(to_json(record));
  return json;
}

}  // namespace core
