#pragma once
// The desktop program: start-up in order, the window and tray wiring, the bridge commands, deep-link intake
// and clean shutdown. Platform services are reached only through the interfaces in shell/platform/.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/deeplink.hpp"
#include "shell/platform/badge.hpp"
#include "shell/platform/notifier.hpp"
#include "shell/platform/single_instance.hpp"
#include "shell/platform/tray.hpp"
#include "shell/platform/window_host.hpp"
#include "shell/shell_state.hpp"
#include "shell_crash/crash_reporter.hpp"
#include "shell_update/updater.hpp"

namespace shell {

// The program's entry after the process start; answers the exit code.
int run(int argc, char** argv);

class App {
 public:
  explicit App(std::vector<std::string> arguments);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  int run();

  // Every deep link, whatever its source, comes in here; answers whether the text parsed.
  bool intake(std::string_view text);
  void show_main_window();
  // A click on one of our notifications: its own link (if it had one) goes through the intake like every
  // link, and the window comes forward either way.
  void on_notification_clicked(std::optional<std::string> link);
  void mark_clean_shutdown();

 private:
  void set_up();
  void take_arguments(const std::vector<std::string>& arguments);
  void deliver(const core::DeepLink& link);
  void emit(std::string_view event, const platform::Json& payload);
  void quit();

  void handle_command(const std::string& command, const platform::Json& args, platform::CommandReply reply);
  platform::CommandResult shell_ready();
  platform::CommandResult notify_show(const platform::Json& args);
  platform::CommandResult badge_set(const platform::Json& args);
  platform::CommandResult language_set(const platform::Json& args);
  // Runs a command that blocks (vault, network) on its own thread and answers on the main loop. A failure
  // of the worker itself is answered as `area` + ": " + what went wrong.
  void run_blocking_command(std::string area, std::function<platform::CommandResult()> body,
                            platform::CommandReply reply);

  std::expected<void, std::string> open_external_url(std::string_view url);
  platform::NavigationDecision decide_navigation(std::string_view url);
  std::optional<std::string> download_destination(std::string_view url, std::string_view suggested_name);
  std::size_t tray_language();

  std::vector<std::string> arguments_;
  std::optional<std::string> dev_origin_;
  Shell shell_;
  crash::CrashReporter crash_;
  update::Updater updater_;
  std::unique_ptr<platform::InstanceOwner> instance_;
  std::unique_ptr<platform::WindowHost> window_;
  std::unique_ptr<platform::Tray> tray_;
  std::unique_ptr<platform::Notifier> notifier_;
  std::unique_ptr<platform::Badge> badge_;
};

}  // namespace shell
