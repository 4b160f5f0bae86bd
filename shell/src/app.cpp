#include "shell/app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/app.hpp"
#include "core/external.hpp"
#include "core/labels.hpp"
#include "core/text.hpp"
#include "shell/asset_store.hpp"
#include "shell/blocking_call.hpp"
#include "shell/bridge_args.hpp"
#include "shell/external_link.hpp"
#include "shell/log.hpp"
#include "shell/platform/main_loop.hpp"
#include "shell/platform/paths.hpp"
#include "shell/platform/scheme_registration.hpp"
#include "shell/platform/url_opener.hpp"
#include "shell/platform/vault.hpp"
#include "shell/test_switches.hpp"

#ifndef BRINDLOW_DEFAULT_SERVER
#define BRINDLOW_DEFAULT_SERVER "http://localhost:8787"
#endif
#ifndef BRINDLOW_DEV_ORIGIN
#define BRINDLOW_DEV_ORIGIN ""
#endif

namespace shell {
namespace {

using json = nlohmann::ordered_json;
using platform::CommandResult;

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

std::vector<std::string> system_locales() {
  return core::system_locales_from_env({env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"), env("LANG")});
}

// gcc 12's std::expected has no transform(); this is the one conversion the commands need.
CommandResult null_or_error(const std::expected<void, std::string>& outcome) {
  if (!outcome) return std::unexpected(outcome.error());
  return json(nullptr);
}

// Arguments that name our scheme are deep links; anything else on the command line (toolkit options) is
// not ours to interpret.
bool is_link_argument(std::string_view argument) {
  const auto prefix = std::string(core::kDeepLinkScheme) + ":";
  return argument.size() >= prefix.size() && core::iequals_ascii(argument.substr(0, prefix.size()), prefix);
}

}  // namespace

App::App(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)),
      shell_(core::resolve_server_config(env("KESTRUNE_SERVER"), std::string_view(BRINDLOW_DEFAULT_SERVER)),
             platform::make_os_vault(core::kAppId)),
      crash_(shell_.shutting_down, [](std::string_view line) { log_line(line); }),
      updater_(
          update::UpdaterConfig::from_build_settings(),
          [this](std::string_view event, const json& payload) { emit(event, payload); },
          [](std::string_view line) { log_line(line); },
          {.before_install = [this] { crash_.mark_clean_shutdown(); },
           .after_failed_install = [this] { crash_.resume_after_failed_install(); },
           .restart = {}}) {
  if (std::string_view(BRINDLOW_DEV_ORIGIN).size() > 0) dev_origin_ = BRINDLOW_DEV_ORIGIN;
}

int App::run() {
  // Everything that posts to the main loop compares against this thread, so it is recorded before any
  // other thread (the instance listener, command workers, the update task) can start.
  platform::mark_main_thread();
  // The single-instance claim comes first: a second start hands its arguments over and ends before it
  // builds anything.
  auto claim = platform::claim_instance(arguments_, [this](platform::Arguments arguments) {
    take_arguments(arguments);
    show_main_window();
  });
  if (claim && claim->handed_over) return 0;
  if (claim && claim->refused) {
    log_line("another instance is running but did not take the hand-over; exiting");
    return 2;
  }
  if (claim) {
    instance_ = std::move(claim->owner);
  } else {
    log_line("single instance unavailable: " + claim.error());
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    log_line("error while building the kestrune shell");
    return 1;
  }
  // The session ending the program (logout, a service manager) is the host's exit event: a clean shutdown.
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  set_up();
  gtk_main();
  // The loop ends on "quit" or the session's request to exit; both are clean shutdowns.
  mark_clean_shutdown();
  return 0;
}

void App::set_up() {
  // 1. Crash machinery first, so that anything later that crashes is recorded.
  crash_.setup(crash::CrashSetup::from_environment(platform::app_data_folder()));

  // 2. Which server account this run serves (the vault entry's name, never a secret).
  log_line("starting; account=" +
           (shell_.config ? shell_.config->account : std::string("<no server configured>")));

  // 3. A failed registration leaves links working for the running instance; nothing else depends on it.
  if (auto registered = platform::register_url_scheme(core::kDeepLinkScheme); !registered)
    log_line("deep-link scheme not registered: " + registered.error());

  // 4. URLs opened while running arrive through the single-instance hand-over claimed in run().
  // 5. Links from the command line wait in the gate until the page says it is ready.
  take_arguments(arguments_);

  // 6.
  const auto& row = core::label_table()[tray_language()];
  const auto web_root = test_web_root();
  platform::WindowOptions options{std::string(core::kProductName),
                                  1200,
                                  800,
                                  800,
                                  560,
                                  std::string(start_page_url),
                                  web_root ? &read_test_web_root : &get_asset,
                                  automation_allowed()};
  platform::WindowHooks hooks{
      [this](std::string command, json args, platform::CommandReply reply) {
        handle_command(command, args, std::move(reply));
      },
      [this](std::string_view url) { return decide_navigation(url); },
      [this](std::string_view url) {
        log_line("new window blocked");
        (void)open_external_url(url);
      },
      [this](std::string_view url, std::string_view suggested) {
        return download_destination(url, suggested);
      },
  };
  window_ = platform::make_window_host(std::move(options), std::move(hooks));
  tray_ = platform::make_tray(row.open_label, row.quit_label, core::kProductName,
                              {[this] { show_main_window(); },
                               [this] {
                                 mark_clean_shutdown();
                                 quit();
                               },
                               [this] { show_main_window(); }});
  // A window focus opens nothing: a notification's click arrives as its own signal with its own link, and
  // treating focus as a click would turn an Alt-Tab after a notification into an unwanted jump.
  notifier_ = platform::make_notifier(
      core::kProductName,
      [this](std::optional<std::string> link) { on_notification_clicked(std::move(link)); },
      [](std::string_view line) { log_line(line); });
  badge_ = platform::make_badge();

  // 7. The update task: its first check comes 10 s from now, then every 6 hours.
  updater_.start();
}

void App::take_arguments(const std::vector<std::string>& arguments) {
  bool any_parsed = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (is_link_argument(arguments[i])) any_parsed = intake(arguments[i]) || any_parsed;
  }
  if (any_parsed) show_main_window();
}

bool App::intake(std::string_view text) {
  const auto now = shell_.ms_since_start();
  auto result = shell_.gate.with([&](core::DeepLinkGate& gate) { return core::intake(gate, text, now); });
  if (!result.log_line.empty()) log_line(result.log_line);
  if (result.link && result.offer == core::Offer::Deliver) deliver(*result.link);
  return result.link.has_value();
}

void App::deliver(const core::DeepLink& link) {
  log_line(core::delivered_log_line(link));
  emit("shell://link", json{{"url", core::canonical(link)}});
}

void App::emit(std::string_view event, const json& payload) {
  // Events leave from the main loop; the updater emits from its own threads.
  if (!platform::on_main_thread()) {
    platform::post_to_main_loop([this, name = std::string(event), payload] { emit(name, payload); });
    return;
  }
  if (window_) window_->emit(event, payload);
}

void App::show_main_window() {
  if (window_) window_->show();
}

void App::on_notification_clicked(std::optional<std::string> link) {
  if (link) (void)intake(*link);
  show_main_window();
}

void App::mark_clean_shutdown() {
  // Sets shutting_down and removes the run marker; running it twice is harmless.
  crash_.mark_clean_shutdown();
}

void App::quit() {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  } else {
    std::exit(0);
  }
}

std::size_t App::tray_language() {
  return core::current_language(shell_.language_override.get(), system_locales());
}

// ---- bridge commands --------------------------------------------------------------------------------------

void App::handle_command(const std::string& command, const json& args, platform::CommandReply reply) {
  // Nothing may escape into the host's callback: every failure becomes the command's error string.
  try {
    if (!args.is_object()) return reply(std::unexpected(bad_args(command, "arguments must be an object")));
    if (command == "shell_config") {
      return reply(
          core::shell_config_payload(shell_.config, core::kAppVersion, core::kPlatform, system_locales()));
    }
    if (command == "shell_ready") return reply(shell_ready());
    if (command == "secret_get") {
      return run_blocking_command(
          "secret",
          [this]() -> CommandResult {
            auto value = shell_.secrets.get();
            if (!value) return std::unexpected(value.error());
            return *value ? json(**value) : json(nullptr);
          },
          std::move(reply));
    }
    if (command == "secret_set") {
      auto value = string_arg(args, "value", command);
      if (!value) return reply(std::unexpected(value.error()));
      return run_blocking_command(
          "secret",
          [this, value = std::move(*value)]() -> CommandResult {
            return null_or_error(shell_.secrets.set(value));
          },
          std::move(reply));
    }
    if (command == "secret_delete") {
      return run_blocking_command(
          "secret", [this]() -> CommandResult { return null_or_error(shell_.secrets.erase()); },
          std::move(reply));
    }
    if (command == "notify_show") return reply(notify_show(args));
    if (command == "badge_set") return reply(badge_set(args));
    if (command == "language_set") return reply(language_set(args));
    if (command == "open_external") {
      // Launching the system handler can wait on the desktop's services: never on the window's thread.
      auto url = string_arg(args, "url", command);
      if (!url) return reply(std::unexpected(url.error()));
      return run_blocking_command(
          "open",
          [this, url = std::move(*url)]() -> CommandResult { return null_or_error(open_external_url(url)); },
          std::move(reply));
    }
    if (command == "update_check") {
      return run_blocking_command(
          "update",
          [this]() -> CommandResult {
            auto found = updater_.check();
            if (!found) return std::unexpected(found.error());
            return *found ? json(**found) : json(nullptr);
          },
          std::move(reply));
    }
    if (command == "update_apply") {
      return run_blocking_command(
          "update", [this]() -> CommandResult { return null_or_error(updater_.apply()); }, std::move(reply));
    }
    if (command == "crash_take") {
      // File reads on a slow or network home folder must not stall the window.
      return run_blocking_command(
          "crash", [this]() -> CommandResult { return crash_.take(); }, std::move(reply));
    }
    return reply(std::unexpected("unknown command: " + core::clean(command, 64)));
  } catch (const std::exception& e) {
    log_line(std::string("command failed: ") + e.what());
    return reply(std::unexpected(std::string("internal: ") + e.what()));
  }
}

CommandResult App::shell_ready() {
  auto drained = shell_.gate.with([](core::DeepLinkGate& gate) { return gate.mark_ready(); });
  log_line("ready ms=" + std::to_string(shell_.ms_since_start()) +
           " held_links=" + std::to_string(drained.size()));
  for (const auto& link : drained) deliver(link);
  return json{{"pendingLinks", drained.size()}};
}

CommandResult App::notify_show(const json& args) {
  auto title = string_arg(args, "title", "notify_show");
  if (!title) return std::unexpected(title.error());
  auto body = string_arg(args, "body", "notify_show");
  if (!body) return std::unexpected(body.error());
  auto link = optional_string_arg(args, "link", "notify_show");
  if (!link) return std::unexpected(link.error());
  auto tag = optional_string_arg(args, "tag", "notify_show");
  if (!tag) return std::unexpected(tag.error());

  if (env("KESTRUNE_NO_NOTIFY")) return false;
  auto prepared = core::prepare_notification(*title, *body, *link);
  if (!prepared) return false;
  bool shown = true;
  if (!env("KESTRUNE_NOTIFY_PRETEND")) {
    platform::NotificationRequest request{
        prepared->title, prepared->body, std::string(core::label_table()[tray_language()].open_label),
        tag->has_value() ? core::clean(**tag, 128) : std::string(), prepared->link};
    // Sent without waiting: true means handed to the notification service; its own failures are logged.
    shown = notifier_ && notifier_->show(std::move(request)).has_value();
  }
  log_line(core::notification_log_line(*prepared, shown));
  return shown;
}

CommandResult App::badge_set(const json& args) {
  auto count = count_arg(args, "count", "badge_set");
  if (!count) return std::unexpected(count.error());
  shell_.unread.set(*count);
  if (badge_) badge_->set_count(*count);
  const auto row = tray_language();
  if (tray_) tray_->set_tooltip(core::tooltip(row, *count));
  return nullptr;
}

CommandResult App::language_set(const json& args) {
  auto language = string_arg(args, "language", "language_set");
  if (!language) return std::unexpected(language.error());
  const auto row = core::find_language(*language);
  if (!row) return std::unexpected(std::string("language: unknown"));
  shell_.language_override.set(*row);
  const auto unread = shell_.unread.get();
  if (tray_) {
    tray_->set_tooltip(core::tooltip(*row, unread));
    const auto& labels = core::label_table()[*row];
    tray_->set_labels(labels.open_label, labels.quit_label);
  }
  return nullptr;
}

void App::run_blocking_command(std::string area, std::function<CommandResult()> body,
                               platform::CommandReply reply) {
  auto finish = [this](platform::CommandReply done, CommandResult result) {
    platform::post_to_main_loop([this, done = std::move(done), result = std::move(result)]() mutable {
      done(std::move(result));
      // After the result, never before: the page learns of a vault outage once its call has settled.
      if (shell_.secrets.take_down_notice()) {
        log_line("keychain unavailable: session kept in memory for this run");
        emit("shell://secret-down", nullptr);
      }
    });
  };
  auto shared_reply = std::make_shared<platform::CommandReply>(std::move(reply));
  try {
    std::thread([area, body = std::move(body), shared_reply, finish]() mutable {
      name_current_thread((area + "-command").c_str());
      CommandResult result;
      try {
        result = body();
      } catch (const std::exception& e) {
        result = std::unexpected(area + ": " + e.what());
      } catch (...) {
        result = std::unexpected(area + ": worker failed");
      }
      finish(std::move(*shared_reply), std::move(result));
    }).detach();
  } catch (const std::system_error& e) {
    (*shared_reply)(std::unexpected(area + ": " + e.what()));
  }
}

// ---- what may leave the webview ---------------------------------------------------------------------------

std::expected<void, std::string> App::open_external_url(std::string_view url) {
  if (!core::is_allowed_external_url(url)) {
    log_line("external link refused");
    return std::unexpected(std::string(core::kExternalRefused));
  }
  // Whatever the page asked, a link back to the server leaves without the page's file token.
  const std::string handed_over = without_file_token(
      url, shell_.config ? std::string_view(shell_.config->server_origin) : std::string_view());
  if (env("KESTRUNE_NO_OPEN")) {
    log_line("external link allowed (KESTRUNE_NO_OPEN: not opened)");
    log_line("external link handed over: " + url_for_log(handed_over));
    return {};
  }
  if (auto opened = platform::open_with_system_handler(handed_over); !opened)
    return std::unexpected("open: " + opened.error());
  return {};
}

platform::NavigationDecision App::decide_navigation(std::string_view url) {
  if (core::is_app_url(url, dev_origin_)) return platform::NavigationDecision::Allow;
  // WebKit starts a page's own download (a link with a download name to one of its blob: URLs) as a
  // navigation; it becomes a download and meets the download policy instead of replacing the page.
  if (url.starts_with("blob:") && core::is_app_url(url.substr(5), dev_origin_))
    return platform::NavigationDecision::Download;
  log_line("navigation blocked");
  (void)open_external_url(url);
  return platform::NavigationDecision::Deny;
}

std::optional<std::string> App::download_destination(std::string_view url, std::string_view suggested_name) {
  const std::optional<std::string_view> server_origin =
      shell_.config ? std::optional<std::string_view>(shell_.config->server_origin) : std::nullopt;
  if (!core::is_allowed_download_source(url, server_origin, dev_origin_)) {
    log_line("download refused");
    return std::nullopt;
  }
  const auto folder = platform::downloads_folder();
  if (!folder) {
    log_line("download refused: no downloads folder");
    return std::nullopt;
  }
  const auto taken = [&](const std::string& candidate) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(*folder / candidate, ec));
  };
  const auto name = core::choose_download_name(suggested_name, taken);
  // With every numbered name taken the last one comes back taken too: never write over a user's file.
  if (taken(name)) {
    log_line("download refused: no free name");
    return std::nullopt;
  }
  return (*folder / name).string();
}

int run(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  // The application outlives every detached worker: it is never destroyed, so a vault call still running at
  // exit cannot reach freed state.
  auto* app = new App(std::move(arguments));
  return app->run();
}

}  // namespace shell
