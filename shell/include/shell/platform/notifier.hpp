#pragma once
// OS notifications with title, body and a default action (the click). Each shown notification keeps its own
// link until it is clicked, closed or replaced; its click reports that link back through on_click.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace shell::platform {

struct NotificationRequest {
  std::string title;
  std::string body;
  std::string action_label;  // the default action's label in the user's language; may be empty
  std::string tag;           // a later notification with the same tag replaces this one; empty for none
  std::optional<std::string> link;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Hands the notification to the OS service and returns at once: nothing here waits for the service, so a
  // stalled service costs the window nothing. An error means it was not even sent; later failures are logged.
  virtual std::expected<void, std::string> show(NotificationRequest request) = 0;
};

using NotificationClick = std::function<void(std::optional<std::string> link)>;

// Main thread only; on_click runs on the main thread for a click on one of this notifier's notifications.
std::unique_ptr<Notifier> make_notifier(std::string_view app_name, NotificationClick on_click,
                                        std::function<void(std::string_view)> log);

}  // namespace shell::platform
