// OS notifications on Linux: the freedesktop Notifications service through libnotify. The default action
// is what a click on the notification triggers.
#include <libnotify/notify.h>

#include <string>

#include "shell/gobject_ptr.hpp"
#include "shell/platform/notifier.hpp"

namespace shell::platform {
namespace {

class LibnotifyNotifier final : public Notifier {
 public:
  LibnotifyNotifier(std::string_view app_name, std::function<void()> on_click)
      : on_click_(std::move(on_click)) {
    notify_init(std::string(app_name).c_str());
  }
  ~LibnotifyNotifier() override {
    last_.reset();
    notify_uninit();
  }

  std::expected<void, std::string> show(std::string_view title, std::string_view body) override {
    if (!notify_is_initted()) return std::unexpected(std::string("notifications not available"));
    GObjectPtr<NotifyNotification> note(
        notify_notification_new(std::string(title).c_str(), std::string(body).c_str(), nullptr));
    notify_notification_add_action(note.get(), "default", "Open", &LibnotifyNotifier::on_default_action, this,
                                   nullptr);
    GError* raw = nullptr;
    if (!notify_notification_show(note.get(), &raw)) {
      GErrorPtr error(raw);
      return std::unexpected(error ? std::string(error->message) : std::string("not shown"));
    }
    // Kept alive so that its click can still be reported; only the last one is clickable into a link anyway.
    last_ = std::move(note);
    return {};
  }

 private:
  static void on_default_action(NotifyNotification*, char*, gpointer self_ptr) {
    auto* self = static_cast<LibnotifyNotifier*>(self_ptr);
    if (self->on_click_) self->on_click_();
  }

  std::function<void()> on_click_;
  GObjectPtr<NotifyNotification> last_;
};

}  // namespace

std::unique_ptr<Notifier> make_notifier(std::string_view app_name, std::function<void()> on_click) {
  return std::make_unique<LibnotifyNotifier>(app_name, std::move(on_click));
}

}  // namespace shell::platform
