#pragma once
// The tray icon with its two-item menu ("open", "quit") and the tooltip that carries the unread count.
#include <functional>
#include <memory>
#include <string_view>

namespace shell::platform {

struct TrayActions {
  std::function<void()> on_open;
  std::function<void()> on_quit;
  std::function<void()> on_activate;  // the platform's click on the icon itself
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Answers whether the labels could be set; the menu is then handed to the tray again.
  virtual bool set_labels(std::string_view open_label, std::string_view quit_label) = 0;
  virtual void set_tooltip(std::string_view text) = 0;
};

// Main thread only.
std::unique_ptr<Tray> make_tray(std::string_view open_label, std::string_view quit_label,
                                std::string_view tooltip, TrayActions actions);

}  // namespace shell::platform
