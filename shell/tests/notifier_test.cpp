// The notifier against a notification service on a private session bus: each click opens that
// notification's own link, only the service's own signals count, and a service that does not answer costs
// the caller nothing.
#include "shell/platform/notifier.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace shell::platform {
namespace {

using namespace std::chrono_literals;
using Link = std::optional<std::string>;

// Describes the interface FakeService registers. GDBus checks incoming calls against it, so the
// Notify arguments must stay in step with the format string in on_call.
constexpr const char* kIntrospection = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

// No main loop runs in these tests, so this iterates the default context by hand, which is also
// what dispatches FakeService::on_call. The iteration does not block, so the deadline is checked
// about once a millisecond and a missing event ends in false rather than a hang.
template <typename Done>
bool pump_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Opens a separate connection instead of the shared session one, so each caller gets its own
// unique bus name. That is what makes the service and the imposter different senders. The caller
// owns the returned reference.
GDBusConnection* connect_to(GTestDBus* bus) {
  return g_dbus_connection_new_for_address_sync(
      g_test_dbus_get_bus_address(bus),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

// Broadcasts the signal, as no destination is named, and takes over the floating parameters. The
// flush sends it before returning, which matters for the imposter, whose connection is dropped
// right afterwards.
void emit(GDBusConnection* from, const char* member, GVariant* parameters) {
  g_dbus_connection_emit_signal(from, nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", member, parameters, nullptr);
  g_dbus_connection_flush_sync(from, nullptr, nullptr);
}

// Owns org.freedesktop.Notifications and answers Notify with ids 100, 101, … unless told to hold the calls.
class FakeService {
 public:
  struct Call {
    std::uint32_t replaces;
    std::string title, body;
    std::vector<std::string> actions;
  };

  explicit FakeService(GTestDBus* bus) : connection_(connect_to(bus)) {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&FakeService::on_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications", node->interfaces[0],
                                      &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The name is requested only after the object is registered, so a call sent to the name finds
    // its handler in place.
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
  }
  ~FakeService() {
    // An invocation belongs to the handler until it is answered, and answering releases it. Calls
    // still held are therefore completed with id 0 before the connection closes.
    for (auto* held : held_) g_dbus_method_invocation_return_value(held, g_variant_new("(u)", 0u));
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  void hold(bool on) { hold_ = on; }
  void answer_held() {
    // Answers go out in arrival order with consecutive ids, so eight calls held from the start get
    // 100 to 107.
    for (auto* held : held_) g_dbus_method_invocation_return_value(held, g_variant_new("(u)", next_id_++));
    held_.clear();
  }
  void click(std::uint32_t id) { emit(connection_, "ActionInvoked", g_variant_new("(us)", id, "default")); }
  void close(std::uint32_t id) { emit(connection_, "NotificationClosed", g_variant_new("(uu)", id, 2u)); }

  std::vector<Call> calls;
  std::size_t held() const { return held_.size(); }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self_ptr) {
    auto* self = static_cast<FakeService*>(self_ptr);
    const gchar *app, *icon, *title, *body;
    std::uint32_t replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The "&s" strings are borrowed from parameters and get copied into Call below; the actions
    // iterator and the hints are owned here and must be released.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &title, &body, &actions, &hints,
                  &timeout);
    Call call{replaces, title, body, {}};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) call.actions.emplace_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    self->calls.push_back(std::move(call));
    // The call is recorded in either mode. Keeping the invocation without replying leaves the
    // sender's Notify pending, as with a hung service.
    if (self->hold_) {
      self->held_.push_back(invocation);
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", self->next_id_++));
    }
  }

  GDBusConnection* connection_;
  bool hold_ = false;
  std::uint32_t next_id_ = 100;
  std::vector<GDBusMethodInvocation*> held_;
};

// The bus is shared by the suite, while googletest builds a new fixture for each test, so clicks_
// and log_ start empty.
class NotifierTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);  // our session bus from here on, before anything connects to one
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  // Both callbacks capture this, so the notifier must not outlive the fixture; the tests keep it
  // in a local variable.
  std::unique_ptr<Notifier> notifier() {
    return make_notifier(
        "Brindlow", [this](Link link) { clicks_.push_back(std::move(link)); },
        [this](std::string_view line) { log_.emplace_back(line); });
  }
  static NotificationRequest request(std::string body, Link link) {
    return {"Bob", std::move(body), "Open Brindlow", "", std::move(link)};
  }

  static GTestDBus* bus_;
  std::vector<Link> clicks_;
  std::vector<std::string> log_;
};
GTestDBus* NotifierTest::bus_ = nullptr;

TEST_F(NotifierTest, EachClickOpensThatNotificationsOwnLinkAndOnlyTheServiceCanClick) {
  FakeService service(bus_);
  auto notes = notifier();
  ASSERT_TRUE(notes->show(request("first", "brindlow://d/alice?m=1")));     // id 100
  ASSERT_TRUE(notes->show(request("second", "brindlow://c/general?m=2")));  // id 101
  ASSERT_TRUE(notes->show(request("third", std::nullopt)));                 // id 102
  ASSERT_TRUE(pump_until([&] { return service.calls.size() == 3; }));
  EXPECT_EQ(service.calls[0].title, "Bob");
  // Actions travel as a flat list of key and label pairs; "default" is the key that click sends
  // back.
  EXPECT_EQ(service.calls[0].actions, (std::vector<std::string>{"default", "Open Brindlow"}));

  // Another program on the bus cannot make us open a conversation.
  GDBusConnection* imposter = connect_to(bus_);
  emit(imposter, "ActionInvoked", g_variant_new("(us)", 101u, "default"));
  g_object_unref(imposter);

  // The clicks come in a different order from the notifications, so remembering only the latest
  // link would fail. This one has no link, and its click must still be reported, as nullopt.
  service.click(102);
  ASSERT_TRUE(pump_until([&] { return clicks_.size() == 1; }));
  service.click(100);  // the older notification still opens its own link
  ASSERT_TRUE(pump_until([&] { return clicks_.size() == 2; }));
  service.click(100);  // taken already
  service.close(101);
  service.click(101);                                                 // closed: forgotten
  service.click(999);                                                 // never ours
  ASSERT_TRUE(notes->show(request("fourth", "brindlow://d/carol")));  // id 103
  // on_call assigns 103 only when the context is pumped, so the click has to wait for it. The
  // reply then precedes the signal on the same connection, and the notifier learns the id before
  // the click.
  ASSERT_TRUE(pump_until([&] { return service.calls.size() == 4; }));
  service.click(103);
  // Signals from one sender arrive in order, so once the click on 103 is reported, the earlier
  // ones on 100, 101 and 999 have been handled too. The exact list below then proves that they
  // added nothing.
  ASSERT_TRUE(pump_until([&] { return clicks_.size() == 3; }));
  EXPECT_EQ(clicks_, (std::vector<Link>{std::nullopt, "brindlow://d/alice?m=1", "brindlow://d/carol"}));
}

TEST_F(NotifierTest, AServiceThatDoesNotAnswerNeverHoldsTheCallerUp) {
  {
    // No service at all: the call still returns at once and the failure is logged when it comes.
    auto notes = notifier();
    // show succeeds although nobody owns the service name; the failure arrives later, through the
    // log callback, while the context is pumped.
    ASSERT_TRUE(notes->show(request("nobody", "brindlow://d/alice")));
    ASSERT_TRUE(pump_until([&] { return !log_.empty(); }));
    EXPECT_TRUE(log_[0].starts_with("notification not shown: ")) << log_[0];
  }

  FakeService service(bus_);
  service.hold(true);
  auto notes = notifier();
  // Each show returns while the service sits on the call; after a bounded number the rest are refused.
  std::size_t sent = 0;
  while (notes->show(request("held", "brindlow://d/alice")) && sent < 100) ++sent;
  // Eight unanswered calls are accepted and the ninth is refused, which ends the loop. The cap of
  // 100 only stops the loop if no limit applies.
  EXPECT_EQ(sent, 8u);
  ASSERT_TRUE(pump_until([&] { return service.held() == sent; }));

  // Once the service answers, its notifications are clickable and new ones go out again.
  service.answer_held();
  // The predicate itself calls show, retrying until a handled reply makes room, and pump_until
  // stops at the first success, so just one "later" is accepted.
  ASSERT_TRUE(pump_until([&] { return notes->show(request("later", "brindlow://d/bob")).has_value(); }));
  // Id 100 went to the first held call, hence alice's link. The service is still holding, so
  // "later" has no id yet.
  service.click(100);
  ASSERT_TRUE(pump_until([&] { return clicks_.size() == 1; }));
  EXPECT_EQ(clicks_[0], Link("brindlow://d/alice"));
}

}  // namespace
}  // namespace shell::platform
