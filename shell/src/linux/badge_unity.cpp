// The launcher badge on Linux: the com.canonical.Unity.LauncherEntry signal on the session bus, which docks
// and launchers that show counts listen for.
#include <gio/gio.h>

#include "shell/gobject_ptr.hpp"
#include "shell/platform/badge.hpp"

namespace shell::platform {
namespace {

constexpr const char* kDesktopEntryUri = "application://brindlow.desktop";
constexpr const char* kObjectPath = "/com/canonical/unity/launcherentry/brindlow";

class UnityLauncherBadge final : public Badge {
 public:
  // Without a session bus this leaves bus_ null and drops the error; set_count then does nothing.
  UnityLauncherBadge() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}

  void set_count(std::uint32_t count) override {
    if (!bus_) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    // The count is sent at zero too, and this flag hides the badge: 0 sends false, 3 sends true.
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    // g_variant_new consumes the builder and the emit call takes the floating variant, so nothing
    // is left to free. The null destination makes it a broadcast.
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kObjectPath, "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(sa{sv})", kDesktopEntryUri, &properties),
                                  nullptr);
  }

 private:
  GObjectPtr<GDBusConnection> bus_;
};

}  // namespace

std::unique_ptr<Badge> make_badge() {
  return std::make_unique<UnityLauncherBadge>();
}

}  // namespace shell::platform
