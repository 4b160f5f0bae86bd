#pragma once
// The main window with its webview, the internal origin and the page <-> shell bridge.
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/internal_origin.hpp"

namespace shell::platform {

// Ordered: the page relies on the member order of some results (ShellConfig).
using Json = nlohmann::ordered_json;
using CommandResult = std::expected<Json, std::string>;
// Called exactly once, on the main thread.
using CommandReply = std::function<void(CommandResult)>;

enum class NavigationDecision { Allow, Deny, Download };

struct WindowHooks {
  // A bridge call from the app's own page (anything else never gets here).
  std::function<void(std::string command, Json args, CommandReply reply)> on_command;
  // A navigation of the page; Download turns it into a download (which then meets download_destination).
  std::function<NavigationDecision(std::string_view url)> decide_navigation;
  std::function<void(std::string_view url)> on_new_window;
  // A download the page started: the destination path, or none to refuse.
  std::function<std::optional<std::string>(std::string_view url, std::string_view suggested_name)>
      download_destination;
};

struct WindowOptions {
  std::string title;
  int width = 1200;
  int height = 800;
  int min_width = 800;
  int min_height = 560;
  std::string start_url;
  AssetSource assets;
  bool automation = false;  // test switch: let WebKit's WebDriver drive the page
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Show, un-minimise, focus; each step's failure is ignored.
  virtual void show() = 0;
  // Broadcasts an event to the page's listeners. Main thread only.
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

std::unique_ptr<WindowHost> make_window_host(WindowOptions options, WindowHooks hooks);

}  // namespace shell::platform
