/*
 * Finds, downloads and installs new versions of the running program. check() asks the feed through
 * query_feed() and parks a newer manifest in pending_; apply() takes it out, downloads the package
 * and lets install() verify it and swap the program file before the restart hook runs. The
 * background thread merely calls check() on a timer, so installing needs a separate apply().
 * pending_mutex_ guards the manifest shared by both paths, while task_mutex_ guards the stop flag;
 * neither is held during network work or events.
 */
#include "shell_update/updater.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/app.hpp"
#include "core/labels.hpp"
#include "core/semver.hpp"
#include "core/text.hpp"
#include "core/update_report.hpp"
#include "http.hpp"
#include "shell_update/minisign.hpp"

#ifndef BRINDLOW_UPDATE_ORIGIN
#define BRINDLOW_UPDATE_ORIGIN ""
#endif
#ifndef BRINDLOW_UPDATE_PUBKEY
#define BRINDLOW_UPDATE_PUBKEY ""
#endif

namespace shell::update {
namespace {

// 1 MiB for the manifest and, below, 512 MiB for the package. Both bodies are held in memory, so
// the caps also bound what a reply can take up.
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kMaxPackageBytes = std::size_t{512} << 20;

// Check errors are written as the variant name followed by its detail, the form the page's error
// classification reads (core::update_report).
std::string check_error(std::string_view kind, std::string_view detail) {
  // Kind "Network" and detail "timeout" become Network("timeout").
  return std::string(kind) + "(\"" + std::string(detail) + "\")";
}

std::string machine_arch() {
  // uname's machine name, such as "x86_64", becomes the arch part of the feed's file name, so the
  // published files must use the same spelling.
  utsname info{};
  if (::uname(&info) != 0) return "unknown";
  return info.machine;
}

std::string errno_text() {
  return std::strerror(errno);
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  // The mode carries the execute bits because this file becomes the program. O_TRUNC clears what
  // an interrupted earlier attempt may have left under the same name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return std::unexpected(path.filename().string() + ": " + errno_text());
  std::size_t done = 0;
  // write may take fewer bytes than asked, so done advances by what was accepted. An interrupted
  // call is simply repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The text is fetched before close, which may overwrite errno.
      const std::string error = errno_text();
      ::close(fd);
      return std::unexpected(path.filename().string() + ": " + error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The rename below must never expose a file whose bytes are still in flight.
  const bool synced = ::fsync(fd) == 0;
  const std::string error = synced ? std::string() : errno_text();
  ::close(fd);
  if (!synced) return std::unexpected(path.filename().string() + ": " + error);
  return {};
}

// A file that can't be opened reads as empty. For the package-manager marker that means no
// manager, and for a staged package it makes verification fail.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Replaces this process with the installed program, keeping its environment and its arguments but the
// deep links.
std::string exec_program(const std::filesystem::path& program) {
  // The kernel lists the arguments here with a NUL after each one.
  const std::string cmdline = read_file("/proc/self/cmdline");
  std::vector<std::string> command_line;
  // Steps from one NUL to the next: "a\0b\0" has 4 bytes and is read at offsets 0 and 2. Empty
  // arguments are kept, since each still moves the offset by one.
  for (std::size_t i = 0; i < cmdline.size(); i += std::strlen(cmdline.data() + i) + 1)
    command_line.emplace_back(cmdline.data() + i);
  if (command_line.empty()) command_line.push_back(program.string());
  std::vector<std::string> kept = restart_arguments(command_line);
  // These pointers lead into the strings of kept, which must stay alive and unchanged until execv;
  // the closing null pointer marks the end of the list.
  std::vector<char*> argv;
  for (auto& argument : kept) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed, as success replaces the process image.
  return "restart failed: " + errno_text();
}

}  // namespace

std::vector<std::string> restart_arguments(const std::vector<std::string>& command_line) {
  // The colon is part of the prefix, so an argument that merely begins with the scheme's letters
  // is kept. The comparison ignores ASCII case.
  const std::string prefix = std::string(core::kDeepLinkScheme) + ":";
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < command_line.size(); ++i) {
    const std::string_view argument = command_line[i];
    // The first word is the program itself, whatever it looks like.
    const bool link = i > 0 && argument.size() >= prefix.size() &&
                      core::iequals_ascii(argument.substr(0, prefix.size()), prefix);
    if (!link) kept.push_back(command_line[i]);
  }
  return kept;
}

// Splits the comment at spaces and tabs and takes the first matching word: "file:x version:0.2.0"
// gives "0.2.0". A word that only contains "version:" further in does not count.
std::string signed_version(std::string_view trusted_comment) {
  constexpr std::string_view kWord = "version:";
  std::size_t at = 0;
  while (at < trusted_comment.size()) {
    // The min turns npos into the text's length, so the last word needs no delimiter; end + 1 then
    // lies past the end and stops the loop.
    const std::size_t end = std::min(trusted_comment.find_first_of(" \t", at), trusted_comment.size());
    const std::string_view word = trusted_comment.substr(at, end - at);
    if (word.starts_with(kWord)) return std::string(word.substr(kWord.size()));
    at = end + 1;
  }
  return {};
}

std::string package_manager_of(const std::filesystem::path& program) {
  // Going up two levels from the program file reaches the install prefix, so the marker is found
  // under other prefixes than /usr as well.
  const auto marker = program.parent_path().parent_path() / "share" / "brindlow" / "package-manager";
  const std::string text = read_file(marker);
  const auto end = std::min(text.find_first_of("\r\n"), text.size());
  return core::clean(std::string_view(text).substr(0, end), 32);
}

UpdaterConfig UpdaterConfig::from_build_settings() {
  UpdaterConfig config;
  std::string origin = BRINDLOW_UPDATE_ORIGIN;
  config.public_key = BRINDLOW_UPDATE_PUBKEY;
#if BRINDLOW_TEST_HOOKS
  if (const char* test_origin = std::getenv("KESTRUNE_TEST_UPDATE_ORIGIN");
      test_origin != nullptr && *test_origin) {
    origin = test_origin;
    config.allow_loopback_http = true;
  }
  if (const char* test_key = std::getenv("KESTRUNE_TEST_UPDATE_PUBKEY"); test_key != nullptr && *test_key)
    config.public_key = test_key;
#endif
  config.feed_url =
      origin.empty() ? std::string() : update::feed_url(origin, core::kPlatform, machine_arch());
  config.current_version = core::kAppVersion;
  std::error_code error;
  // If the link can't be read, program stays empty and install() refuses to go on.
  config.program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) config.package_manager = package_manager_of(config.program);
  return config;
}

Updater::Updater(UpdaterConfig config, Emit emit, core::LogSink log, InstallHooks hooks)
    : config_(std::move(config)), emit_(std::move(emit)), log_(std::move(log)), hooks_(std::move(hooks)) {
  if (!hooks_.restart) hooks_.restart = exec_program;
}

Updater::~Updater() {
  // The thread uses this object's members, so it must be joined before they are destroyed.
  stop();
}

void Updater::log(const std::string& line) const {
  if (log_) log_(line);
}

void Updater::start() {
  std::lock_guard lock(task_mutex_);
  // A second start() while the thread exists does nothing; after stop() has joined it, a new one
  // can be started.
  if (task_.joinable()) return;
  task_stop_ = false;
  task_ = std::thread([this] { run_background(); });
  pthread_setname_np(task_.native_handle(), "update-check");
}

void Updater::stop() {
  {
    // The flag is set under the mutex so the thread can't miss it between testing it and going to
    // sleep. The lock must be gone before the join, because the thread needs it to wake up and
    // leave.
    std::lock_guard lock(task_mutex_);
    task_stop_ = true;
  }
  task_wake_.notify_all();
  // Waits for a check in progress, so this can block for as long as the request does. It must not
  // be called from the updater's own thread, for example inside an event callback, as a thread
  // can't join itself.
  if (task_.joinable()) task_.join();
}

void Updater::run_background() {
  std::unique_lock lock(task_mutex_);
  auto wait = config_.first_check;
  // wait_for returns false on timeout, which means a check is due, and true once a stop is
  // requested. The flag is tested before sleeping, so a stop that came during a check ends the
  // loop at once.
  while (!task_wake_.wait_for(lock, wait, [this] { return task_stop_; })) {
    // Released during the network call so that stop() can set the flag meanwhile.
    lock.unlock();
    (void)check();  // used only for its log lines and events
    lock.lock();
    wait = config_.interval;
  }
}

// Settings are tested before any traffic, and the result separates three cases: an error, no newer
// version, or the manifest to offer. Nothing is stored here; that is left to check().
std::expected<std::optional<Manifest>, std::string> Updater::query_feed() {
  if (config_.feed_url.empty())
    return std::unexpected(std::string("Setup(endpoint: no download origin in this build)"));
  // The key is parsed again in install(). Testing it here reports an unusable key at the first
  // check instead of after a full download.
  if (auto key = parse_public_key(config_.public_key); !key)
    return std::unexpected("Setup(pubkey: " + key.error() + ")");
  const auto current = core::parse_semver(config_.current_version);
  if (!current)
    return std::unexpected("Setup(version: " + config_.current_version + " is not a semantic version)");

  auto response =
      http_get(config_.feed_url, "application/json", kMaxManifestBytes, config_.allow_loopback_http);
  if (!response) {
    // An oversized reply did come from a server, so it is filed as a bad manifest and not as a
    // transport error.
    if (response.error().too_large) return std::unexpected(check_error("BadManifest", response.error().text));
    return std::unexpected(check_error(core::kTransportErrorKind, response.error().text));
  }
  if (response->status < 200 || response->status > 299)
    return std::unexpected(
        check_error("Network", "Download request failed with status: " + std::to_string(response->status)));
  auto manifest = parse_manifest(response->body);
  if (!manifest) return std::unexpected(check_error("BadManifest", manifest.error()));
  const auto offered = core::parse_semver(manifest->version);
  if (!offered)
    return std::unexpected(check_error("BadVersion", manifest->version + " is not a semantic version"));
  // With 0.1.33 running, an offer of 0.1.33 or 0.1.32 counts as up to date and 0.1.34 is returned.
  // The feed therefore can't announce a downgrade.
  if (core::compare(*offered, *current) <= 0) return std::optional<Manifest>();
  return std::optional<Manifest>(std::move(*manifest));
}

std::expected<std::optional<std::string>, std::string> Updater::check() {
  // A build without an update origin (anything but a release build) has nothing to check: not an error.
  if (config_.feed_url.empty()) return std::optional<std::string>();
  auto found = query_feed();
  if (!found) {
    log("update check failed: " + found.error());
    // An event goes out only if core::update_report yields a report for the error; the log line
    // above is written either way.
    if (auto report = core::update_report(found.error()); report && emit_)
      emit_("shell://update-error", {{"stage", "check"}, {"kind", report->kind}, {"detail", report->detail}});
    return std::unexpected(std::string("update: check failed"));
  }
  if (!*found) return std::optional<std::string>();
  // Copied before the manifest is moved away, as the log line, the event and the return value
  // still need it.
  const std::string version = (*found)->version;
  {
    std::lock_guard lock(pending_mutex_);
    // A later find replaces an earlier one. A failed or up-to-date check does not get here and
    // leaves a pending update in place.
    pending_ = std::move(**found);
  }
  log("update available: " + version);
  if (emit_) {
    nlohmann::ordered_json found_event = {{"version", version}};
    if (!config_.package_manager.empty()) found_event["packageManager"] = config_.package_manager;
    emit_("shell://update", found_event);
  }
  return std::optional<std::string>(version);
}

std::expected<void, std::string> Updater::apply() {
  std::optional<Manifest> manifest;
  {
    std::lock_guard lock(pending_mutex_);
    // Taking the manifest out under the lock lets just one of two simultaneous calls install it;
    // the other answers "none pending". After a failed attempt another check() has to find the
    // update again.
    manifest = std::exchange(pending_, std::nullopt);
  }
  if (!manifest) return std::unexpected(std::string("update: none pending"));
  // The package manager owns the program file and its neighbours (desktop entry, icons): replacing one
  // of them would leave the package database describing files that are no longer there.
  if (!config_.package_manager.empty())
    return std::unexpected("update: installed by " + config_.package_manager + "; update it with " +
                           config_.package_manager);

  auto package =
      http_get(manifest->url, "application/octet-stream", kMaxPackageBytes, config_.allow_loopback_http);
  if (!package) return std::unexpected("update: " + package.error().text);
  // http_get succeeds for any status, so without this test an error page would be passed on as the
  // package.
  if (package->status < 200 || package->status > 299)
    return std::unexpected("update: Download request failed with status: " + std::to_string(package->status));

  if (hooks_.before_install) hooks_.before_install();
  // The hook pair brackets the attempt: a failed install must undo the shutdown mark, since the
  // program keeps running.
  if (auto installed = install(*manifest, package->body); !installed) {
    if (hooks_.after_failed_install) hooks_.after_failed_install();
    log("update install failed: " + installed.error());
    return std::unexpected("update: " + installed.error());
  }
  // Logged before the restart, because a successful one does not return.
  log("update installed: " + manifest->version + "; restarting");
  if (hooks_.before_install) hooks_.before_install();
  const std::string failure = hooks_.restart(config_.program);
  // Still running the old code: keep the run marker alive, the new program starts next time.
  if (hooks_.after_failed_install) hooks_.after_failed_install();
  return std::unexpected("update: " + failure);
}

// The order matters: signature, signed version and target path are settled before anything touches
// the disk, and the program file changes only in the final rename. Each failure before that leaves
// the installed program as it was.
std::expected<void, std::string> Updater::install(const Manifest& manifest, const std::string& package) {
  auto key = parse_public_key(config_.public_key);
  if (!key) return std::unexpected(key.error());
  auto verified = verify(*key, manifest.signature, package);
  if (!verified) return std::unexpected(verified.error());
  // The signature covers the bytes, not the manifest's claim about them: without this an older package,
  // validly signed in its day, could be offered as a newer version and installed over this one.
  if (const auto version = signed_version(*verified); version != manifest.version)
    return std::unexpected(version.empty() ? std::string("the signature names no version")
                                           : "the signature is for version " + core::clean(version, 64) +
                                                 ", not " + core::clean(manifest.version, 64));
  // An empty path would put the staged file in the working directory.
  if (config_.program.empty()) return std::unexpected(std::string("the program's own path is unknown"));

  // Written beside the program so the final rename stays on one file system and is atomic.
  const std::filesystem::path staged =
      config_.program.parent_path() / ("." + config_.program.filename().string() + ".update");
  if (auto written = write_file(staged, package); !written) {
    // A full disk, for example, can leave a partial file behind, which is removed before the error
    // is passed on.
    std::filesystem::remove(staged);
    return written;
  }
  // What is on disk is what gets executed, so that is what must verify.
  if (auto staged_verified = verify(*key, manifest.signature, read_file(staged)); !staged_verified) {
    std::filesystem::remove(staged);
    return std::unexpected("staged package: " + staged_verified.error());
  }
  std::error_code error;
  // The rename swaps the directory entry, so the running process keeps its old file open and other
  // starts see either the old program or the complete new one. For a program named "brindlow" the
  // staged file is ".brindlow.update" in the same folder.
  std::filesystem::rename(staged, config_.program, error);
  if (error) {
    std::filesystem::remove(staged);
    return std::unexpected(config_.program.filename().string() + ": " + error.message());
  }
  return {};
}

}  // namespace shell::update
