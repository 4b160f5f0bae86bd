/*
 * Ties crash capture to the life of one shell run. Set-up settles on a directory, hooks panics,
 * examines the marker of the run before and then writes its own, which a background thread keeps
 * rewriting with a fresh time. The optional directory is the on/off switch: while it is empty,
 * taking records and marking a clean shutdown touch no files. The shutdown flag, owned by the
 * caller, coordinates the thread with a quit.
 */
#include "shell_crash/crash_reporter.hpp"

#include <pthread.h>

#include <cstdlib>

#include "core/app.hpp"
#include "shell_crash/panic_hook.hpp"
#include "test_trigger.hpp"

namespace shell::crash {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::uint64_t wall_clock_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

CrashSetup CrashSetup::from_environment(std::optional<std::filesystem::path> app_data_dir) {
  return CrashSetup{env("KESTRUNE_CRASH_DIR"), std::move(app_data_dir), env("USERPROFILE"), env("HOME"),
                    wall_clock_ms()};
}

std::expected<std::filesystem::path, std::string> choose_crash_dir(
    const std::optional<std::string>& crash_dir_env,
    const std::optional<std::filesystem::path>& app_data_dir) {
  // A variable that is set but empty counts as unset: with "" and a data folder of /data the
  // result is /data/crash.
  if (crash_dir_env && !crash_dir_env->empty()) return std::filesystem::path(*crash_dir_env);
  if (app_data_dir && !app_data_dir->empty()) return *app_data_dir / "crash";
  return std::unexpected(std::string("neither KESTRUNE_CRASH_DIR nor a user data folder is set"));
}

CrashReporter::CrashReporter(std::atomic<bool>& shutting_down, core::LogSink log,
                             std::chrono::milliseconds heartbeat)
    : shutting_down_(shutting_down), log_(std::move(log)), heartbeat_(heartbeat) {}

CrashReporter::~CrashReporter() {
  // The thread works on this object's members, and destroying a std::thread that is still joinable
  // would call std::terminate.
  stop_heartbeat();
}

void CrashReporter::setup(const CrashSetup& setup) {
  auto dir = choose_crash_dir(setup.crash_dir_env, setup.app_data_dir);
  if (!dir) {
    if (log_) log_("native panic reports off: no app data directory (" + dir.error() + ")");
    return;
  }
  directory_.emplace(*dir, log_);

  const auto home = core::home_for_redaction(setup.userprofile, setup.home);
  if (auto hooked =
          install_panic_hook({*dir, std::string(core::kAppVersion), std::string(core::kPlatform), home});
      !hooked && log_)
    log_("native panic hook not installed: " + hooked.error());

  // Must come before write_marker below, or this run's own marker would be taken for one left
  // behind by the previous run.
  directory_->check_previous_run(setup.now_ms);

  started_ms_ = setup.now_ms;
  // A failed write is retried by the heartbeat.
  (void)directory_->write_marker(
      {started_ms_, started_ms_, std::string(core::kAppVersion), std::string(core::kPlatform)});

  try {
    heartbeat_thread_ = std::thread([this] { run_heartbeat(); });
    pthread_setname_np(heartbeat_thread_.native_handle(), "run-marker");
  } catch (const std::system_error& e) {
    if (log_) log_(std::string("run marker heartbeat not started: ") + e.what());
  }

  start_test_trigger_if_requested();
}

void CrashReporter::run_heartbeat() {
  std::unique_lock lock(heartbeat_mutex_);
  // Each timeout returns false and enters the body, so the first rewrite comes one full interval
  // after the start; a stop request returns true and ends the loop.
  while (!heartbeat_wake_.wait_for(lock, heartbeat_, [this] { return heartbeat_stop_; })) {
    if (shutting_down_.load()) continue;
    // The file work runs unlocked so that stop_heartbeat can set its flag meanwhile; the wait
    // tests the flag before sleeping, so that stop is not missed.
    lock.unlock();
    (void)directory_->write_marker(
        {started_ms_, wall_clock_ms(), std::string(core::kAppVersion), std::string(core::kPlatform)});
    // A clean quit may have removed the marker between the check above and the rename inside write_marker;
    // the fresh marker would then read as an unclean exit on the next start. The quit sets the flag before
    // it removes the marker, so seeing the flag here means ours may be the file left behind.
    if (shutting_down_.load()) directory_->remove_marker();
    lock.lock();
  }
}

void CrashReporter::stop_heartbeat() {
  {
    std::lock_guard lock(heartbeat_mutex_);
    heartbeat_stop_ = true;
  }
  heartbeat_wake_.notify_all();
  // Not joinable when set-up started no thread or an earlier call already joined it, so repeated
  // calls do nothing here.
  if (heartbeat_thread_.joinable()) heartbeat_thread_.join();
}

nlohmann::ordered_json CrashReporter::take() const {
  if (!directory_) return nlohmann::ordered_json::array();
  return core::to_json(directory_->take());
}

void CrashReporter::mark_clean_shutdown() {
  shutting_down_.store(true);
  if (directory_) directory_->remove_marker();
}

void CrashReporter::resume_after_failed_install() {
  // Writes nothing itself: the marker returns at the next heartbeat, up to 60 seconds later with
  // the default interval.
  shutting_down_.store(false);
}

}  // namespace shell::crash
