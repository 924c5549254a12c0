/*
 * Builds the tray icon with libayatana-appindicator and a two-item GTK menu, and follows whether a
 * StatusNotifierWatcher owns its name on the session bus. Each menu item carries its identifier as
 * object data, so a click or a call to choose goes through on_activate to on_menu_event, which
 * calls the matching handler. The constructor makes both items before the menu, takes ownership of
 * the menu, then hands it to the indicator; the destructor releases them in reverse.
 */
#include "platform/tray.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace lark::platform {

struct Tray::Impl {
  Handlers handlers;
  GtkWidget* menu = nullptr;
  GtkWidget* show_item = nullptr;
  GtkWidget* quit_item = nullptr;
  AppIndicator* indicator = nullptr;

  // The item identifiers are compared byte for byte; anything else does nothing.
  void on_menu_event(const std::string& id) {
    if (id == "show") {
      // A handler left empty is skipped, so a Tray built without one just ignores that item.
      if (handlers.on_show) handlers.on_show();
    } else if (id == "quit") {
      if (handlers.on_quit) handlers.on_quit();
    }
  }

  static void on_activate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The identifier string belongs to the item and is freed with it; an item without one becomes
    // "" and matches no handler.
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lark-item-id"));
    self->on_menu_event(id ? id : "");
  }

  GtkWidget* make_item(const char* id, const std::string& text) {
    GtkWidget* item = gtk_menu_item_new_with_label(text.c_str());
    if (item == nullptr) throw TrayError(std::string("cannot create the menu item ") + id);
    g_object_set_data_full(G_OBJECT(item), "lark-item-id", g_strdup(id), g_free);
    // The Impl pointer is the signal's data; on_activate reaches the handlers through it.
    g_signal_connect(item, "activate", G_CALLBACK(&Impl::on_activate), this);
    // Menu items start hidden, and a hidden item would not appear when the menu is shown.
    gtk_widget_show(item);
    return item;
  }
};

Tray::Tray(const std::string& show_text, const std::string& quit_text,
           std::optional<std::string> icon_path, Handlers handlers)
    : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->show_item = impl_->make_item("show", show_text);
  impl_->quit_item = impl_->make_item("quit", quit_text);
  impl_->menu = gtk_menu_new();
  if (impl_->menu == nullptr) throw TrayError("cannot create the tray menu");
  // gtk_menu_new returns a floating reference; sinking it makes it Impl's, which the destructor's
  // g_object_unref balances.
  g_object_ref_sink(impl_->menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(impl_->menu), impl_->show_item);
  gtk_menu_shell_append(GTK_MENU_SHELL(impl_->menu), impl_->quit_item);

  // Without an icon path the indicator gets an empty icon name.
  impl_->indicator = app_indicator_new("main", icon_path ? icon_path->c_str() : "",
                                       APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (impl_->indicator == nullptr) throw TrayError("cannot create the tray icon");
  app_indicator_set_title(impl_->indicator, "Larkspiral");
  app_indicator_set_menu(impl_->indicator, GTK_MENU(impl_->menu));
  app_indicator_set_status(impl_->indicator, APP_INDICATOR_STATUS_ACTIVE);
}

Tray::~Tray() {
  if (impl_->indicator) g_object_unref(impl_->indicator);
  if (impl_->menu) {
    // Destroyed first so the menu's children and connections go, then the reference taken in the
    // constructor is dropped.
    gtk_widget_destroy(impl_->menu);
    g_object_unref(impl_->menu);
  }
}

void Tray::set_show_text(const std::string& text) {
  gtk_menu_item_set_label(GTK_MENU_ITEM(impl_->show_item), text.c_str());
}

void Tray::set_quit_text(const std::string& text) {
  gtk_menu_item_set_label(GTK_MENU_ITEM(impl_->quit_item), text.c_str());
}

void Tray::choose(const std::string& item_id) {
  // Activation emits the same signal as a click, so choose runs the handlers through on_activate;
  // any other identifier does nothing.
  if (item_id == "show") gtk_menu_item_activate(GTK_MENU_ITEM(impl_->show_item));
  if (item_id == "quit") gtk_menu_item_activate(GTK_MENU_ITEM(impl_->quit_item));
}

std::string Tray::show_text() const {
  return gtk_menu_item_get_label(GTK_MENU_ITEM(impl_->show_item));
}

std::string Tray::quit_text() const {
  return gtk_menu_item_get_label(GTK_MENU_ITEM(impl_->quit_item));
}

TrayHostWatch::TrayHostWatch() {
  // A heap copy of the shared flag is the watch's data; GLib deletes it through the last callback
  // once the watch is removed, so the flag outlives any late name callback.
  auto* flag = new std::shared_ptr<std::atomic<bool>>(present_);
  // The first callback stores true when the name gains an owner, the second false when it has
  // none.
  watch_id_ = g_bus_watch_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
        (*static_cast<std::shared_ptr<std::atomic<bool>>*>(data))->store(true);
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        (*static_cast<std::shared_ptr<std::atomic<bool>>*>(data))->store(false);
      },
      flag, [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
}

TrayHostWatch::~TrayHostWatch() {
  // A zero id means no watch was set up, so there is nothing to remove.
  if (watch_id_) g_bus_unwatch_name(watch_id_);
}

}  // namespace lark::platform
