#pragma once
// Self-update: a background check 10 s after start and then every 6 hours, update_check and update_apply
// for the page, the shell://update and shell://update-error events. Packages are downloaded with libcurl
// (TLS verified), verified against the built-in minisign key, written beside the program, verified again,
// renamed over it, and the program is restarted. Error classification is core/update_report.hpp.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/crash.hpp"
#include "shell_update/manifest.hpp"

namespace shell::update {

struct UpdaterConfig {
  std::string feed_url;              // the manifest URL (see feed_url() and from_build_settings())
  std::string public_key;            // minisign public key, any form parse_public_key accepts
  std::string current_version;       // "0.1.33"
  std::filesystem::path program;     // the file an installed update replaces
  bool allow_loopback_http = false;  // plain http to 127.0.0.1/localhost (test builds only)
  // The package manager that installed the program ("apt"), empty for a copy the updater may replace.
  // A packaged program still learns of new versions but never writes over files the package owns.
  std::string package_manager;
  std::chrono::milliseconds first_check{10'000};
  std::chrono::milliseconds interval{6 * 3600 * 1000};

  // The build's settings (download origin, public key, version, linux and this machine's architecture,
  // /proc/self/exe, and the package manager named by share/brindlow/package-manager beside the program's
  // folder, e.g. /usr/share/brindlow/package-manager for /usr/bin/brindlow). Test builds let
  // KESTRUNE_TEST_UPDATE_ORIGIN and KESTRUNE_TEST_UPDATE_PUBKEY replace the origin and key and allow loopback
  // http; release builds ignore them.
  static UpdaterConfig from_build_settings();
};

// event name and payload; called from the updater's thread or the command's thread, never under a lock.
using Emit = std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

struct InstallHooks {
  std::function<void()> before_install;        // mark the clean shutdown (crash reporter)
  std::function<void()> after_failed_install;  // clear shutting_down again
  // Starts the installed program in place of this one; by default exec() of the program with this
  // process's arguments minus its deep links (restart_arguments). Answers only on failure.
  std::function<std::string(const std::filesystem::path& program)> restart;
};

// The command line the restarted program gets: this one without its deep links. The links were delivered
// by this run already; replaying them would open the same conversations again after every update.
std::vector<std::string> restart_arguments(const std::vector<std::string>& command_line);

// The package manager that installed PROGRAM, as its package says in share/brindlow/package-manager beside
// the program's folder (/usr/bin/brindlow -> /usr/share/brindlow/package-manager); empty when none did.
std::string package_manager_of(const std::filesystem::path& program);

// The version the release signer wrote into the signature's trusted comment (the "version:<v>" word), which
// the signature covers; empty when the comment names none.
std::string signed_version(std::string_view trusted_comment);

class Updater {
 public:
  Updater(UpdaterConfig config, Emit emit, core::LogSink log, InstallHooks hooks = {});
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // Starts the background task (first check after config.first_check, then every config.interval).
  void start();
  void stop();

  // One feed query: the offered version, nullopt when up to date, or "update: check failed". Blocks on
  // the network: run it off the event loop.
  std::expected<std::optional<std::string>, std::string> check();

  // Installs the pending update: "update: none pending", "update: <error>", or (on success) the process is
  // replaced and this does not return. Blocks on the network. A packaged program answers
  // "update: installed by <manager>; update it with <manager>" without downloading anything.
  std::expected<void, std::string> apply();

 private:
  std::expected<std::optional<Manifest>, std::string> query_feed();
  std::expected<void, std::string> install(const Manifest& manifest, const std::string& package);
  void run_background();
  void log(const std::string& line) const;

  UpdaterConfig config_;
  Emit emit_;
  core::LogSink log_;
  InstallHooks hooks_;

  std::mutex pending_mutex_;
  std::optional<Manifest> pending_;

  std::mutex task_mutex_;
  std::condition_variable task_wake_;
  bool task_stop_ = false;
  std::thread task_;
};

}  // namespace shell::update
