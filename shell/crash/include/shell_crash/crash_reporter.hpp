#pragma once
// Crash and unclean-exit capture for the running shell: the crash directory, the native panic hook
// (uncaught C++ exceptions and fatal signals), the run marker with its heartbeat, and the drain the page
// calls through crash_take. The record formats and every text rule live in core/crash.hpp; this is the
// process wiring around them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "core/crash.hpp"

namespace shell::crash {

// What set-up needs to know about the process, gathered by from_environment() in the shell and by hand in
// tests.
struct CrashSetup {
  std::optional<std::string> crash_dir_env;           // KESTRUNE_CRASH_DIR
  std::optional<std::filesystem::path> app_data_dir;  // the shell's per-user data folder
  std::optional<std::string> userprofile;             // USERPROFILE, for redaction
  std::optional<std::string> home;                    // HOME, for redaction
  std::uint64_t now_ms = 0;                           // wall clock, Unix ms

  static CrashSetup from_environment(std::optional<std::filesystem::path> app_data_dir);
};

// KESTRUNE_CRASH_DIR when set and not empty (used unchanged), else "crash" under the app data folder; the
// error is the reason reports are off.
std::expected<std::filesystem::path, std::string> choose_crash_dir(
    const std::optional<std::string>& crash_dir_env,
    const std::optional<std::filesystem::path>& app_data_dir);

class CrashReporter {
 public:
  static constexpr std::chrono::milliseconds kHeartbeat{60'000};

  // `shutting_down` is the shell's process-wide flag; the heartbeat skips its rewrite while it is set.
  CrashReporter(std::atomic<bool>& shutting_down, core::LogSink log,
                std::chrono::milliseconds heartbeat = kHeartbeat);
  ~CrashReporter();
  CrashReporter(const CrashReporter&) = delete;
  CrashReporter& operator=(const CrashReporter&) = delete;

  // Set-up step 1: choose the directory (or turn reports off with a log line), install the panic hook,
  // turn a marker left by the previous run into an unclean-exit record, write this run's marker and start
  // the "run-marker" heartbeat. Call once, before anything else can crash.
  void setup(const CrashSetup& setup);

  bool reports_off() const { return !directory_.has_value(); }
  const std::optional<core::CrashDirectory>& directory() const { return directory_; }

  // The crash_take body: at most five records, oldest first; [] when reports are off. Drains the spool.
  nlohmann::ordered_json take() const;

  // Sets `shutting_down` and deletes the run marker (a missing one is fine). Runs on tray "quit", on the
  // host's exit and before an update installs; running it twice is harmless.
  void mark_clean_shutdown();
  // A failed update install: clear `shutting_down`, so the heartbeat writes the marker again.
  void resume_after_failed_install();

  // Stops the heartbeat thread and waits for it (the destructor does this too).
  void stop_heartbeat();

 private:
  void run_heartbeat();

  std::atomic<bool>& shutting_down_;
  core::LogSink log_;
  std::chrono::milliseconds heartbeat_;
  std::optional<core::CrashDirectory> directory_;
  std::uint64_t started_ms_ = 0;
  std::mutex heartbeat_mutex_;
  std::condition_variable heartbeat_wake_;
  bool heartbeat_stop_ = false;
  std::thread heartbeat_thread_;
};

}  // namespace shell::crash
