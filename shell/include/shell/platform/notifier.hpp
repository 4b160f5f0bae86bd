#pragma once
// OS notifications with title and body; a click on one reports back through on_click.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace shell::platform {

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual std::expected<void, std::string> show(std::string_view title, std::string_view body) = 0;
};

// Main thread only; on_click runs on the main thread.
std::unique_ptr<Notifier> make_notifier(std::string_view app_name, std::function<void()> on_click);

}  // namespace shell::platform
