#pragma once
// Crash and unclean-exit records on disk. A panic appends one line to "panic.spool"; a run marker that is
// refreshed while the program runs and deleted on a clean shutdown reveals a previous run that died
// without one. The next page drains both through take(). Everything written is cleaned, redacted (no
// user names or home paths) and capped, so a crash loop can neither fill the disk nor leak who the user is.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr std::string_view kSpoolFileName = "panic.spool";
inline constexpr std::string_view kMarkerFileName = "running.marker";
inline constexpr std::string_view kMarkerTempFileName = "running.marker.tmp";
// Appends stop once the spool is larger than this, until the page takes it.
inline constexpr std::uintmax_t kSpoolAppendLimit = 65535;
// A spool larger than this when taken was not written by us and is discarded unread.
inline constexpr std::uintmax_t kSpoolTakeLimit = 262144;
inline constexpr std::size_t kMaxTakenRecords = 5;

// Field caps in characters.
inline constexpr std::size_t kMaxShortField = 64;  // version, platform, thread
inline constexpr std::size_t kMaxLocation = 200;
inline constexpr std::size_t kMaxMessage = 1000;
inline constexpr std::size_t kMaxStack = 6000;

inline constexpr std::string_view kUncleanExitLocation = "unclean-exit";
inline constexpr std::string_view kUnknownLocation = "<unknown>";
inline constexpr std::string_view kUnnamedThread = "<unnamed>";
inline constexpr std::string_view kNonStringPayload = "<non-string panic payload>";

// One spool line in memory: six texts and the wall-clock time in Unix milliseconds.
struct SpoolRecord {
  std::uint64_t at_ms = 0;
  std::string version;
  std::string platform;
  std::string thread;
  std::string location;
  std::string message;
  std::string stack;
  bool operator==(const SpoolRecord&) const = default;
};

// The wire form handed to the page by crash_take. to_json keeps the member order name, message, stack, atMs.
struct CrashRecord {
  std::string name;  // "NativePanic" or "UncleanExit"
  std::string message;
  std::string stack;
  std::uint64_t at_ms = 0;
  bool operator==(const CrashRecord&) const = default;
};
nlohmann::ordered_json to_json(const CrashRecord& record);
nlohmann::ordered_json to_json(const std::vector<CrashRecord>& records);
CrashRecord to_crash_record(const SpoolRecord& record);

// --- cleaning, shortening, redaction ---------------------------------------------------------------------

enum class LineBreaks { ToSpace, Keep };
// Removes CR, controls other than TAB and LF, and U+007F-U+009F; TAB becomes a space; LF becomes a space
// unless kept (message and stack keep theirs).
std::string clean_crash_text(std::string_view text, LineBreaks line_breaks);
// More than `max_chars` characters: the first max_chars - 1 followed by "…".
std::string shorten(std::string_view text, std::size_t max_chars);

// The home directory used for redaction: the first of USERPROFILE, HOME that is non-blank after trimming.
std::optional<std::string> home_for_redaction(std::optional<std::string_view> userprofile,
                                              std::optional<std::string_view> home);
// Replaces the home directory by "~" and the user-name segment after "/home/", "/users/" or "\users\"
// by "<user>".
std::string redact(std::string_view text, std::optional<std::string_view> home);
// The redacted source path cut to its last three parts, then ":" line ":" column.
std::string panic_location(std::string_view path, std::uint32_t line, std::uint32_t column,
                           std::optional<std::string_view> home);

struct SourcePosition {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};
// What a panic hook knows. Absent parts get their fixed texts ("<unnamed>", "<unknown>",
// "<non-string panic payload>").
struct PanicInfo {
  std::string_view version;
  std::string_view platform;
  std::optional<std::string_view> thread_name;
  std::optional<SourcePosition> position;
  std::optional<std::string_view> message;
  std::string_view stack;
  std::uint64_t at_ms = 0;
};
SpoolRecord make_panic_record(const PanicInfo& panic, std::optional<std::string_view> home);

// --- file formats ----------------------------------------------------------------------------------------

// TAB, LF, CR and "%" become %09, %0A, %0D, %25; nothing else is touched.
std::string escape_field(std::string_view text);
// nullopt for a "%" without two hex digits after it, or a result that is not valid UTF-8.
std::optional<std::string> unescape_field(std::string_view text);

// "v1\t<at_ms>\t<version>\t<platform>\t<thread>\t<location>\t<message>\t<stack>\t.\n"
std::string format_spool_line(const SpoolRecord& record);
// One line without its LF (a trailing CR is tolerated); nullopt when it is not a valid record.
std::optional<SpoolRecord> parse_spool_line(std::string_view line);
// Valid lines of a spool, de-duplicated by (message, location) keeping the first, then the newest five.
std::vector<SpoolRecord> select_spool_records(std::string_view content);

struct RunMarker {
  std::uint64_t start_ms = 0;
  std::uint64_t last_alive_ms = 0;
  std::string version;
  std::string platform;
  bool operator==(const RunMarker&) const = default;
};
// "m1\t<start>\t<last alive>\t<version>\t<platform>\t.\n"
std::string format_marker(const RunMarker& marker);
std::optional<RunMarker> parse_marker(std::string_view content);

// The record for a previous run that left its marker behind: ran about R s, last alive about S s before
// `now_ms` (whole seconds, 0 when the clock went backwards).
SpoolRecord make_unclean_exit_record(const RunMarker& previous, std::uint64_t now_ms);

// --- the crash directory ---------------------------------------------------------------------------------

// Receives diagnostic lines without the "[kestrune] " prefix; the shell adds it.
using LogSink = std::function<void(std::string_view message)>;

enum class PreviousRun { NoMarker, ExplainedByPanic, Recorded, RecordFailed };

// File operations over one crash directory. Every call opens, writes and closes its files and keeps no
// shared in-memory state, so calls from different threads (a panic racing a take) are safe; a panic
// racing take() lands either before or after the deletion.
class CrashDirectory {
 public:
  explicit CrashDirectory(std::filesystem::path dir, LogSink log = {});

  const std::filesystem::path& path() const { return dir_; }

  // Creates the directory if needed; a spool over kSpoolAppendLimit silently drops the record.
  std::expected<void, std::string> append(const SpoolRecord& record) const;
  // Drains the spool (deleted in any case) into at most five records, oldest first.
  std::vector<CrashRecord> take() const;
  // Writes through running.marker.tmp and a rename, so readers never see half a marker.
  std::expected<void, std::string> write_marker(const RunMarker& marker) const;
  // Missing file is fine; clean shutdown may run twice.
  void remove_marker() const;
  // Turns a marker left by the previous run into an unclean-exit record unless a panic explains it.
  PreviousRun check_previous_run(std::uint64_t now_ms) const;

 private:
  void log(std::string_view message) const;
  std::filesystem::path dir_;
  LogSink log_;
};

}  // namespace core
