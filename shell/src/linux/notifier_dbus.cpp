// OS notifications on Linux: the freedesktop Notifications service, spoken to directly over the session bus.
// Notify is sent asynchronously (a service that hangs would otherwise freeze the window for the call's whole
// timeout), and the service's ActionInvoked and NotificationClosed signals tell which notification was
// clicked or went away. Those signals reach every program on the bus, so only signals from the service
// that answered our Notify, about ids it gave us, count.
#include <gio/gio.h>

#include <memory>
#include <string>

#include "core/notification_links.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/platform/notifier.hpp"

namespace shell::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// When this time runs out the call ends with an error, which also reaches on_reply and frees its
// in-flight slot.
constexpr int kNotifyTimeoutMs = 25'000;
// A service that stops answering must not make calls pile up without end.
constexpr std::size_t kMaxInFlight = 8;

// Shared between the notifier and its callbacks. The notifier owns it, while callbacks hold weak
// references, so a reply or signal that arrives after the notifier is destroyed finds no state and
// does nothing. There is no lock: GLib delivers the callbacks on the main context of the thread
// that subscribed or sent, so construction and show belong on that same thread.
struct State {
  std::string app_name;
  NotificationClick on_click;
  std::function<void(std::string_view)> log;
  core::NotificationLinks links;
  std::string service_owner;  // the unique bus name that answered our last Notify
  // Notify calls sent but not yet completed: raised in show, lowered in on_reply.
  std::size_t in_flight = 0;

  void say(std::string_view line) const {
    if (log) log(line);
  }
};

// Carries the tag and link from show to on_reply, because the id they belong to is known only once
// the service answers.
struct PendingShow {
  std::weak_ptr<State> state;
  std::string tag;
  std::optional<std::string> link;
};

class DbusNotifier final : public Notifier {
 public:
  DbusNotifier(std::string_view app_name, NotificationClick on_click,
               std::function<void(std::string_view)> log)
      : state_(std::make_shared<State>()) {
    state_->app_name = app_name;
    state_->on_click = std::move(on_click);
    state_->log = std::move(log);
    GError* raw = nullptr;
    // The session bus connection is shared with the toolkit and the tray, so it is normally open already.
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr error(raw);
    // The object stays usable without a bus; show then returns an error on every call.
    if (!bus_) {
      state_->say(std::string("notifications unavailable: ") + (error ? error->message : "no session bus"));
      return;
    }
    subscribe("ActionInvoked", &DbusNotifier::on_action_invoked, action_subscription_);
    subscribe("NotificationClosed", &DbusNotifier::on_closed, closed_subscription_);
  }

  ~DbusNotifier() override {
    if (bus_) {
      // Id 0 means no subscription was made. Unsubscribing also frees the Subscriber through its
      // destroy function.
      if (action_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), action_subscription_);
      if (closed_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), closed_subscription_);
    }
  }

  // Success means only that the message was handed to the bus connection. A later refusal or
  // timeout goes to the log, not to the caller.
  std::expected<void, std::string> show(NotificationRequest request) override {
    if (!bus_) return std::unexpected(std::string("notifications not available"));
    if (state_->in_flight >= kMaxInFlight)
      return std::unexpected(std::string("the notification service is not answering"));

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    // Actions are pairs of key and label. on_action_invoked accepts only the key "default", so the
    // two places must agree.
    g_variant_builder_add(&actions, "s", "default");
    g_variant_builder_add(&actions, "s", request.action_label.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Sent as the replaces_id of Notify, where 0 asks for a new notification.
    const std::uint32_t replaces = state_->links.replaces(request.tag);

    GObjectPtr<GDBusMessage> message(g_dbus_message_new_method_call(kService, kPath, kInterface, "Notify"));
    // The variant copies the strings and consumes both builders, so the tag and link can be moved
    // out of the request afterwards. The -1 leaves the display time to the service.
    g_dbus_message_set_body(message.get(),
                            g_variant_new("(susssasa{sv}i)", state_->app_name.c_str(), replaces, "",
                                          request.title.c_str(), request.body.c_str(), &actions, &hints, -1));
    auto* pending = new PendingShow{state_, std::move(request.tag), std::move(request.link)};
    ++state_->in_flight;
    // on_reply takes ownership of pending, whatever the outcome.
    g_dbus_connection_send_message_with_reply(bus_.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                              kNotifyTimeoutMs, nullptr, nullptr, &DbusNotifier::on_reply,
                                              pending);
    return {};
  }

 private:
  using SignalHandler = void (*)(State&, const gchar* sender, GVariant* parameters);

  struct Subscriber {
    std::weak_ptr<State> state;
    SignalHandler handler;
  };

  void subscribe(const char* member, SignalHandler handler, guint& id) {
    // GDBus filters by service name, but the sender handed to the callback is a unique bus name
    // such as ":1.42". from_service compares that with the recorded owner.
    id = g_dbus_connection_signal_subscribe(
        bus_.get(), kService, kInterface, member, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer data) {
          auto* subscriber = static_cast<Subscriber*>(data);
          if (auto state = subscriber->state.lock()) subscriber->handler(*state, sender, parameters);
        },
        new Subscriber{state_, handler}, [](gpointer data) { delete static_cast<Subscriber*>(data); });
  }

  static void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingShow> pending(static_cast<PendingShow*>(data));
    GError* raw = nullptr;
    GObjectPtr<GDBusMessage> reply(
        g_dbus_connection_send_message_with_reply_finish(G_DBUS_CONNECTION(source), result, &raw));
    GErrorPtr error(raw);
    auto state = pending->state.lock();
    if (!state) return;  // the notifier is gone (the program is ending)
    // Lowered before the answer is examined, so failed calls give their slot back too.
    --state->in_flight;
    // An error answer from the service still arrives as a message with no GError set, so it has to
    // be converted here to be noticed.
    if (reply && g_dbus_message_to_gerror(reply.get(), &raw)) error.reset(raw);
    if (error || !reply) {
      state->say(std::string("notification not shown: ") + (error ? error->message : "no answer"));
      return;
    }
    GVariant* body = g_dbus_message_get_body(reply.get());
    // g_variant_get requires a matching type, so the answer's shape is checked first.
    if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) {
      state->say("notification not shown: unexpected answer from the notification service");
      return;
    }
    std::uint32_t id = 0;
    g_variant_get(body, "(u)", &id);
    // Refreshed with each accepted answer, so a restarted service with a new unique name is
    // recognised after the next Notify.
    if (const char* sender = g_dbus_message_get_sender(reply.get())) state->service_owner = sender;
    state->links.shown(id, std::move(pending->tag), std::move(pending->link));
  }

  // Before the first answer service_owner is empty and every signal is refused.
  static bool from_service(const State& state, const gchar* sender) {
    return sender != nullptr && !state.service_owner.empty() && state.service_owner == sender;
  }

  static void on_action_invoked(State& state, const gchar* sender, GVariant* parameters) {
    if (!from_service(state, sender) || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    std::uint32_t id = 0;
    const gchar* action = nullptr;
    // "&s" borrows the text from parameters, so action must not be freed or kept after this call.
    g_variant_get(parameters, "(u&s)", &id, &action);
    if (std::string_view(action) != "default") return;
    auto click = state.links.clicked(id);
    // An empty result from clicked reports nothing. The link itself may be absent, and on_click is
    // still called.
    if (click && state.on_click) state.on_click(std::move(click->link));
  }

  static void on_closed(State& state, const gchar* sender, GVariant* parameters) {
    if (!from_service(state, sender) || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
    std::uint32_t id = 0;
    std::uint32_t reason = 0;
    // The reason is read only because the signature demands it; every kind of closing is treated
    // alike.
    g_variant_get(parameters, "(uu)", &id, &reason);
    state.links.closed(id);
  }

  std::shared_ptr<State> state_;
  // The destructor body unsubscribes before the members are released, so the connection is still
  // held at that point.
  GObjectPtr<GDBusConnection> bus_;
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
};

}  // namespace

std::unique_ptr<Notifier> make_notifier(std::string_view app_name, NotificationClick on_click,
                                        std::function<void(std::string_view)> log) {
  return std::make_unique<DbusNotifier>(app_name, std::move(on_click), std::move(log));
}

}  // namespace shell::platform
