// File operations on the crash directory. Each call opens, writes and closes its own files, so a panic
// hook on one thread and a take on another never share state.
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/crash.hpp"

namespace core {
namespace {

namespace fs = std::filesystem;

// Markers are one short line; anything larger was not written by us.
constexpr std::uintmax_t kMarkerReadLimit = 65536;

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Writes all bytes, retrying writes cut short by a signal.
std::expected<void, std::string> write_all(std::FILE* file, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file);
    bytes.remove_prefix(written);
    if (written == 0) {
      if (errno == EINTR) {
        std::clearerr(file);
        continue;
      }
      return std::unexpected(errno_text(errno == 0 ? EIO : errno));
    }
  }
  return {};
}

std::expected<void, std::string> write_file(const fs::path& path, const char* mode, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) return std::unexpected(path.filename().string() + ": " + errno_text(errno));
  auto written = write_all(file, bytes);
  if (std::fclose(file) != 0 && written) written = std::unexpected(errno_text(errno));
  if (!written) return std::unexpected(path.filename().string() + ": " + written.error());
  return {};
}

// The whole file when it exists, is readable and is at most `limit` bytes.
std::optional<std::string> read_small_file(const fs::path& path, std::uintmax_t limit) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string content;
  char buffer[8192];
  bool ok = true;
  while (true) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    content.append(buffer, got);
    if (content.size() > limit) ok = false;
    if (got < sizeof buffer || !ok) break;
  }
  if (std::ferror(file) != 0) ok = false;
  std::fclose(file);
  if (!ok) return std::nullopt;
  return content;
}

std::expected<void, std::string> ensure_directory(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return std::unexpected(dir.string() + ": " + error.message());
  return {};
}

}  // namespace

CrashDirectory::CrashDirectory(std::filesystem::path dir, LogSink log)
    : dir_(std::move(dir)), log_(std::move(log)) {}

void CrashDirectory::log(std::string_view message) const {
  if (log_) log_(message);
}

std::expected<void, std::string> CrashDirectory::append(const SpoolRecord& record) const {
  if (auto made = ensure_directory(dir_); !made) return made;
  const fs::path spool = dir_ / kSpoolFileName;
  std::error_code error;
  if (fs::exists(spool, error) && fs::file_size(spool, error) > kSpoolAppendLimit && !error) return {};
  return write_file(spool, "ab", format_spool_line(record));
}

std::vector<CrashRecord> CrashDirectory::take() const {
  // Moving the spool aside first means a panic recorded while we read lands in a fresh spool for the
  // next take instead of being deleted unread.
  // A take interrupted after its move leaves ".taking" behind: its records are older than the spool's, so
  // they are read first instead of being overwritten by this take's move.
  const fs::path spool = dir_ / kSpoolFileName;
  const fs::path taking = dir_ / (std::string(kSpoolFileName) + ".taking");
  std::error_code error;
  std::string content;
  if (fs::exists(taking, error)) {
    content = read_small_file(taking, kSpoolTakeLimit).value_or(std::string());
    if (!content.empty() && content.back() != '\n') content.push_back('\n');
    fs::remove(taking, error);
  }
  fs::rename(spool, taking, error);
  const fs::path& source = error ? spool : taking;
  content += read_small_file(source, kSpoolTakeLimit).value_or(std::string());
  fs::remove(source, error);

  std::vector<CrashRecord> records;
  for (const SpoolRecord& record : select_spool_records(content)) records.push_back(to_crash_record(record));
  log("native panic reports handed to the page: " + std::to_string(records.size()));
  return records;
}

std::expected<void, std::string> CrashDirectory::write_marker(const RunMarker& marker) const {
  if (auto made = ensure_directory(dir_); !made) return made;
  const fs::path temp = dir_ / kMarkerTempFileName;
  if (auto written = write_file(temp, "wb", format_marker(marker)); !written) return written;
  std::error_code error;
  fs::rename(temp, dir_ / kMarkerFileName, error);
  if (error) return std::unexpected(std::string(kMarkerFileName) + ": " + error.message());
  return {};
}

void CrashDirectory::remove_marker() const {
  std::error_code ignored;
  fs::remove(dir_ / kMarkerFileName, ignored);
}

PreviousRun CrashDirectory::check_previous_run(std::uint64_t now_ms) const {
  std::error_code error;
  const fs::path spool = dir_ / kSpoolFileName;
  const bool spool_has_records = fs::exists(spool, error) && fs::file_size(spool, error) > 0 && !error;

  const auto content = read_small_file(dir_ / kMarkerFileName, kMarkerReadLimit);
  if (!content) return PreviousRun::NoMarker;
  const auto marker = parse_marker(*content);
  if (!marker) return PreviousRun::NoMarker;

  if (spool_has_records) {
    log("previous run left a marker and a panic report: the panic explains it");
    return PreviousRun::ExplainedByPanic;
  }
  if (auto appended = append(make_unclean_exit_record(*marker, now_ms)); !appended) {
    log("could not record an unclean exit: " + appended.error());
    return PreviousRun::RecordFailed;
  }
  log("previous run ended without a clean shutdown: recorded for the next report");
  return PreviousRun::Recorded;
}

}  // namespace core
