// The tray on Linux: a StatusNotifierItem through AppIndicator. Its title carries the tooltip text, since
// AppIndicator has no tooltip of its own. Trays open the menu on a click; a middle click (the item's
// secondary activation) shows the window.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "core/app.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/platform/tray.hpp"

namespace shell::platform {
namespace {

class AppIndicatorTray final : public Tray {
 public:
  AppIndicatorTray(std::string_view open_label, std::string_view quit_label, std::string_view tooltip,
                   TrayActions actions)
      : actions_(std::move(actions)) {
    const std::string id(core::kAppId);
    indicator_.reset(app_indicator_new(id.c_str(), "internet-chat", APP_INDICATOR_CATEGORY_COMMUNICATIONS));
    menu_ = GTK_MENU(g_object_ref_sink(gtk_menu_new()));
    open_item_ = add_item(open_label, "open");
    quit_item_ = add_item(quit_label, "quit");
    gtk_widget_show_all(GTK_WIDGET(menu_));
    app_indicator_set_menu(indicator_.get(), menu_);
    app_indicator_set_secondary_activate_target(indicator_.get(), open_item_);
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
    set_tooltip(tooltip);
  }

  ~AppIndicatorTray() override {
    if (menu_ != nullptr) g_object_unref(menu_);
  }

  bool set_labels(std::string_view open_label, std::string_view quit_label) override {
    if (open_item_ == nullptr || quit_item_ == nullptr) return false;
    gtk_menu_item_set_label(GTK_MENU_ITEM(open_item_), std::string(open_label).c_str());
    gtk_menu_item_set_label(GTK_MENU_ITEM(quit_item_), std::string(quit_label).c_str());
    // Handing the menu over again makes the indicator export the new texts.
    app_indicator_set_menu(indicator_.get(), menu_);
    return true;
  }

  void set_tooltip(std::string_view text) override {
    app_indicator_set_title(indicator_.get(), std::string(text).c_str());
  }

 private:
  GtkWidget* add_item(std::string_view label, const char* id) {
    GtkWidget* item = gtk_menu_item_new_with_label(std::string(label).c_str());
    gtk_widget_set_name(item, id);
    g_signal_connect(item, "activate", G_CALLBACK(&AppIndicatorTray::on_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    return item;
  }

  static void on_activate(GtkMenuItem* item, gpointer self_ptr) {
    auto* self = static_cast<AppIndicatorTray*>(self_ptr);
    const std::string_view name = gtk_widget_get_name(GTK_WIDGET(item));
    if (name == "quit") {
      if (self->actions_.on_quit) self->actions_.on_quit();
    } else if (self->actions_.on_open) {
      self->actions_.on_open();
    }
  }

  TrayActions actions_;
  GObjectPtr<AppIndicator> indicator_;
  GtkMenu* menu_ = nullptr;
  GtkWidget* open_item_ = nullptr;  // owned by the menu
  GtkWidget* quit_item_ = nullptr;
};

}  // namespace

std::unique_ptr<Tray> make_tray(std::string_view open_label, std::string_view quit_label,
                                std::string_view tooltip, TrayActions actions) {
  return std::make_unique<AppIndicatorTray>(open_label, quit_label, tooltip, std::move(actions));
}

}  // namespace shell::platform
