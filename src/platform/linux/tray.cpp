/*
 * Publishes a tray icon on the session D-Bus under the StatusNotifierItem protocol, with a
 * two-entry dbusmenu menu. It also offers a watch that reports whether a tray host is present. The
 * Tray constructor parses the introspection XML and asks to own a per-process bus name. Once the
 * connection arrives, on_bus registers the item and menu objects. Once the name is owned, on_name
 * watches the watcher's name and registers the item each time a watcher appears. Incoming calls
 * are answered from the fields in Impl, and menu clicks or a left click run the caller's handlers,
 * while label changes raise the menu revision and emit update signals.
 */
#include "platform/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace lark::platform {
namespace {

// Object paths where the item and its menu are registered. The Menu property hands kMenuPath to
// tray hosts.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Bus name and path of the watcher that a tray host runs. The item registers there by its own bus
// name.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kTitle = "Larkspiral";
constexpr const char* kTrayId = "main";

// The two interfaces as the tray protocol describes them.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

// Menu entries: 0 is the root, then the show and the quit item.
constexpr int kRootId = 0;
// These ids name the entries in every menu reply and in the Event calls that come back from the
// host.
constexpr int kShowId = 1;
constexpr int kQuitId = 2;

// An empty a(iiay) array, used for each pixmap property that has no image and inside ToolTip.
GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// An absent or empty name list means every property is wanted; otherwise the list is searched in
// order. g_variant_get_strv returns a shallow array whose strings point into the variant, so only
// the array is freed.
bool wanted(GVariant* names, const char* name) {
  if (names == nullptr || g_variant_n_children(names) == 0) return true;
  const gchar** list = g_variant_get_strv(names, nullptr);
  bool found = false;
  for (const gchar** n = list; *n != nullptr && !found; ++n) found = g_strcmp0(*n, name) == 0;
  g_free(list);
  return found;
}

// Counts the Trays created in this process from 1 upward, so each one asks for a different bus
// name.
unsigned next_item_number() {
  static std::atomic<unsigned> number{0};
  return ++number;
}

}  // namespace

// Reorders each RGBA pixel into the ARGB order that IconPixmap carries. Example: bytes 10 20 30
// 255 become 255 10 20 30. A trailing group of fewer than four bytes is dropped, and width and
// height are stored as given, without checking them against the data size.
TrayIcon tray_icon_from_rgba(std::span<const std::uint8_t> rgba, int width, int height) {
  TrayIcon icon{width, height, {}};
  icon.argb.reserve(rgba.size());
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    icon.argb.insert(icon.argb.end(), {rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]});
  }
  return icon;
}

struct Tray::Impl {
  Handlers handlers;
  std::string show_text;
  std::string quit_text;
  std::optional<TrayIcon> icon;
  // Unique per process and per Tray. The same name is sent to the watcher.
  std::string bus_name;
  // Parsed once in the constructor. Both registered interfaces point into it, so it is released
  // only in the destructor.
  GDBusNodeInfo* node = nullptr;
  // Null until on_bus runs. Until then, labels_changed and register_with_watcher do nothing.
  GDBusConnection* connection = nullptr;
  guint own_id = 0;
  // Set once by on_name. A nonzero value stops a later on_name from adding a second watch.
  guint watch_id = 0;
  // Registration ids of the two objects; zero means the object is not registered.
  guint item_object = 0;
  guint menu_object = 0;
  // The layout revision sent in GetLayout replies and in LayoutUpdated. It rises with every label
  // change.
  guint32 revision = 1;

  // The item identifiers are compared byte for byte; anything else does nothing.
  void on_menu_event(std::string_view id) {
    // A missing handler is skipped, so a Tray built without one ignores that item.
    if (id == "show") {
      if (handlers.on_show) handlers.on_show();
    } else if (id == "quit") {
      if (handlers.on_quit) handlers.on_quit();
    }
  }

  // Maps a menu id to its item identifier. The root, or any unknown id, becomes an empty string,
  // which on_menu_event ignores.
  void on_menu_entry(int entry) {
    on_menu_event(entry == kShowId ? "show" : entry == kQuitId ? "quit" : "");
  }

  // Returns one (width, height, bytes) entry when an icon with data is set, and an empty array
  // otherwise. IconName stays empty, so this is the only image the item offers.
  GVariant* pixmaps() const {
    if (!icon || icon->argb.empty()) return empty_pixmaps();
    GVariant* data =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon->argb.data(), icon->argb.size(), 1);
    GVariant* one = g_variant_new("(ii@ay)", icon->width, icon->height, data);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
  }

  // Each property in the introspection gets a fixed value, except IconPixmap. A null return makes
  // the vtable getter report an invalid-argument error.
  GVariant* item_property(const char* name) const {
    const std::string_view p(name);
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(kTrayId);
    if (p == "Title") return g_variant_new_string(kTitle);
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconPixmap") return pixmaps();
    if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return empty_pixmaps();
    // The tooltip has an empty icon name, no pixmaps, the title and an empty description.
    if (p == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), kTitle, "");
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(kMenuPath);
    if (p == "IconThemePath" || p == "IconName" || p == "OverlayIconName" ||
        p == "AttentionIconName" || p == "AttentionMovieName") {
      return g_variant_new_string("");
    }
    return nullptr;
  }

  // The dbusmenu interface's own properties are fixed. Unknown names return null, which the getter
  // turns into an error.
  GVariant* menu_property(const char* name) const {
    const std::string_view p(name);
    if (p == "Version") return g_variant_new_uint32(3);
    if (p == "TextDirection") return g_variant_new_string("ltr");
    if (p == "Status") return g_variant_new_string("normal");
    if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }

  // One entry's properties, limited to `names` when that list is not empty.
  GVariant* entry_properties(int entry, GVariant* names) const {
    // The root only asks hosts to show its children as a submenu. The show and quit entries carry
    // their current label and are always enabled and visible. Any non-root entry other than the
    // show one gets the quit label, so callers filter with known() first.
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (entry == kRootId) {
      if (wanted(names, "children-display")) {
        g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
      }
    } else {
      const std::string& label = entry == kShowId ? show_text : quit_text;
      if (wanted(names, "label")) {
        g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label.c_str()));
      }
      if (wanted(names, "enabled")) {
        g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
      }
      if (wanted(names, "visible")) {
        g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
      }
    }
    return g_variant_builder_end(&props);
  }

  // Builds the (id, properties, children) tuple recursively. Only the root has children, and only
  // when depth is not zero, so a negative depth includes them too. Example: GetLayout(0, 1)
  // returns the root with entries 1 and 2, each without children, and GetLayout(0, 0) returns the
  // root alone.
  GVariant* layout(int entry, int depth, GVariant* names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (entry == kRootId && depth != 0) {
      for (int child : {kShowId, kQuitId}) {
        g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
      }
    }
    return g_variant_new("(i@a{sv}av)", entry, entry_properties(entry, names), &children);
  }

  // Only ids 0, 1 and 2 exist, and every menu method checks against this.
  static bool known(int entry) { return entry == kRootId || entry == kShowId || entry == kQuitId; }

  // Dispatches the dbusmenu methods by name. Each branch answers the invocation exactly once and
  // then returns.
  void menu_method(const gchar* method, GVariant* params, GDBusMethodInvocation* call) {
    const std::string_view m(method);
    if (m == "GetLayout") {
      gint32 parent = 0, depth = 0;
      GVariant* names = nullptr;
      // With @as, names arrives as a referenced variant, so it must be unreferenced on every path,
      // including the error return.
      g_variant_get(params, "(ii@as)", &parent, &depth, &names);
      if (!known(parent)) {
        g_variant_unref(names);
        return g_dbus_method_invocation_return_dbus_error(
            call, "com.canonical.dbusmenu.Error.UnknownId", "no such menu entry");
      }
      // The tree is floating, and the reply tuple takes ownership of it.
      GVariant* tree = layout(parent, depth, names);
      g_variant_unref(names);
      return g_dbus_method_invocation_return_value(call,
                                                   g_variant_new("(u@(ia{sv}av))", revision, tree));
    }
    if (m == "GetGroupProperties") {
      GVariant* ids = nullptr;
      GVariant* names = nullptr;
      g_variant_get(params, "(@ai@as)", &ids, &names);
      GVariantBuilder out;
      g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
      gsize count = 0;
      // An empty id list means all three entries. Unknown ids are skipped rather than reported.
      const gint32* list =
          static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
      const std::array<int, 3> all{kRootId, kShowId, kQuitId};
      // Example: ids [2, 7] give one result, for entry 2, and ids [] give entries 0, 1 and 2.
      for (gsize i = 0; i < (count ? count : all.size()); ++i) {
        const int entry = count ? list[i] : all[i];
        if (!known(entry)) continue;
        g_variant_builder_add(&out, "(i@a{sv})", entry, entry_properties(entry, names));
      }
      g_variant_unref(ids);
      g_variant_unref(names);
      return g_dbus_method_invocation_return_value(call, g_variant_new("(a(ia{sv}))", &out));
    }
    if (m == "GetProperty") {
      gint32 entry = 0;
      const gchar* name = nullptr;
      g_variant_get(params, "(i&s)", &entry, &name);
      // Builds the entry's full property set and picks one name from it. The ref_sink and unref
      // pair frees the floating dictionary, while value keeps its own reference.
      GVariant* props = known(entry) ? entry_properties(entry, nullptr) : nullptr;
      GVariant* value = props ? g_variant_lookup_value(props, name, nullptr) : nullptr;
      if (props) g_variant_unref(g_variant_ref_sink(props));
      // An unknown entry and a name the entry lacks both give UnknownProperty. The root has only
      // children-display.
      if (value == nullptr) {
        return g_dbus_method_invocation_return_dbus_error(
            call, "com.canonical.dbusmenu.Error.UnknownProperty", "no such property");
      }
      GVariant* reply = g_variant_new("(v)", value);
      g_variant_unref(value);
      return g_dbus_method_invocation_return_value(call, reply);
    }
    if (m == "Event") {
      gint32 entry = 0;
      const gchar* event = nullptr;
      // Null pointers skip the data and timestamp fields.
      g_variant_get(params, "(i&svu)", &entry, &event, nullptr, nullptr);
      const bool clicked = g_strcmp0(event, "clicked") == 0;
      // Answer first: the quit item ends the loop.
      g_dbus_method_invocation_return_value(call, nullptr);
      // Only clicked events on show or quit reach the handlers. Other events are acknowledged and
      // ignored.
      if (clicked) on_menu_entry(entry);
      return;
    }
    if (m == "EventGroup") {
      GVariantIter* events = nullptr;
      g_variant_get(params, "(a(isvu))", &events);
      // Clicks are collected while reading and run only after the reply is sent, as for Event.
      // Unknown ids go back in idErrors.
      std::vector<int> clicked;
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 entry = 0;
      const gchar* event = nullptr;
      GVariant* data = nullptr;
      guint32 time = 0;
      while (g_variant_iter_next(events, "(i&svu)", &entry, &event, &data, &time)) {
        if (!known(entry)) {
          g_variant_builder_add(&errors, "i", entry);
        } else if (g_strcmp0(event, "clicked") == 0) {
          clicked.push_back(entry);
        }
        // Each event's data variant comes out with its own reference, which must be dropped here.
        g_variant_unref(data);
      }
      g_variant_iter_free(events);
      g_dbus_method_invocation_return_value(call, g_variant_new("(ai)", &errors));
      for (int c : clicked) on_menu_entry(c);
      return;
    }
    if (m == "AboutToShow") {
      // Always false, because the menu never changes just before it opens.
      return g_dbus_method_invocation_return_value(call, g_variant_new("(b)", FALSE));
    }
    if (m == "AboutToShowGroup") {
      GVariantIter* ids = nullptr;
      g_variant_get(params, "(ai)", &ids);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      gint32 entry = 0;
      while (g_variant_iter_next(ids, "i", &entry)) {
        if (!known(entry)) g_variant_builder_add(&errors, "i", entry);
      }
      g_variant_iter_free(ids);
      // No entry ever needs an update, so the first array is always empty and only unknown ids
      // come back, in the second.
      return g_dbus_method_invocation_return_value(
          call,
          g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), &errors));
    }
    g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.UnknownMethod",
                                               "no such method");
  }

  // Every item method gets an empty reply, whatever its name, before any handler runs.
  void item_method(const gchar* method, GDBusMethodInvocation* call) {
    const std::string_view m(method);
    g_dbus_method_invocation_return_value(call, nullptr);
    // A left click; the tray host calls it once the button is released.
    if (m == "Activate" && handlers.on_activate) handlers.on_activate();
    // ContextMenu, SecondaryActivate and Scroll do nothing: tray hosts show the menu from the
    // Menu property themselves.
  }

  // Does nothing before the menu object is registered. After that, each call raises the revision,
  // sends both entries' new labels and then sends LayoutUpdated for the root with the new
  // revision.
  void labels_changed() {
    if (connection == nullptr || menu_object == 0) return;
    ++revision;
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    for (int entry : {kShowId, kQuitId}) {
      GVariantBuilder props;
      g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
      const std::string& label = entry == kShowId ? show_text : quit_text;
      g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label.c_str()));
      // Passing the builder by pointer ends it into this array element.
      g_variant_builder_add(&updated, "(ia{sv})", entry, &props);
    }
    // A null destination broadcasts the signal. The removed-properties list is always empty.
    g_dbus_connection_emit_signal(
        connection, nullptr, kMenuPath, kMenuInterface, "ItemsPropertiesUpdated",
        g_variant_new("(a(ia{sv})@a(ias))", &updated,
                      g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)),
        nullptr);
    g_dbus_connection_emit_signal(connection, nullptr, kMenuPath, kMenuInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", revision, kRootId), nullptr);
  }

  // The call has no reply callback, so a failing or missing watcher goes unnoticed. It runs again
  // whenever the watcher name reappears.
  void register_with_watcher() {
    if (connection == nullptr) return;
    g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  // The first callback of g_bus_own_name. It takes its own reference to the connection and
  // registers both objects with self as user data. The vtables are static, so they outlive the
  // registrations. Registration errors are not collected; a failed registration leaves its id at
  // zero.
  static void on_bus(GDBusConnection* bus, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->connection = G_DBUS_CONNECTION(g_object_ref(bus));
    static const GDBusInterfaceVTable item_table = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant*, GDBusMethodInvocation* call,
            gpointer d) { static_cast<Impl*>(d)->item_method(method, call); },
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
            GError** error, gpointer d) -> GVariant* {
          GVariant* v = static_cast<Impl*>(d)->item_property(name);
          if (v == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s", name);
          return v;
        },
        nullptr,
        {}};
    static const GDBusInterfaceVTable menu_table = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* params, GDBusMethodInvocation* call,
            gpointer d) { static_cast<Impl*>(d)->menu_method(method, params, call); },
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
            GError** error, gpointer d) -> GVariant* {
          GVariant* v = static_cast<Impl*>(d)->menu_property(name);
          if (v == nullptr) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s", name);
          return v;
        },
        nullptr,
        {}};
    self->item_object = g_dbus_connection_register_object(
        bus, kItemPath, g_dbus_node_info_lookup_interface(self->node, kItemInterface), &item_table,
        self, nullptr, nullptr);
    self->menu_object = g_dbus_connection_register_object(
        bus, kMenuPath, g_dbus_node_info_lookup_interface(self->node, kMenuInterface), &menu_table,
        self, nullptr, nullptr);
  }

  // Runs each time the name is acquired. The watch_id check keeps it to a single watch. The
  // watch's appeared callback registers the item at once if a watcher already exists, and again
  // each time one appears.
  static void on_name(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->watch_id != 0) return;
    // Register now, and again whenever a tray host (re)starts.
    self->watch_id = g_bus_watch_name_on_connection(
        self->connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer d) {
          static_cast<Impl*>(d)->register_with_watcher();
        },
        nullptr, self, nullptr);
  }
};

// Throws TrayError when the introspection XML cannot be parsed. Owning the name is asynchronous,
// so on_bus and on_name run later from the main loop.
Tray::Tray(const std::string& show_text, const std::string& quit_text, std::optional<TrayIcon> icon,
           Handlers handlers)
    : impl_(std::make_unique<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->show_text = show_text;
  impl_->quit_text = quit_text;
  impl_->icon = std::move(icon);
  GError* error = nullptr;
  impl_->node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (impl_->node == nullptr) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw TrayError("cannot describe the tray icon: " + text);
  }
  // Example: the first Tray in process 4242 gets a name ending in -4242-1.
  impl_->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
                    std::to_string(next_item_number());
  impl_->own_id =
      g_bus_own_name(G_BUS_TYPE_SESSION, impl_->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                     &Impl::on_bus, &Impl::on_name, nullptr, impl_.get(), nullptr);
}

// Undoes the setup in reverse order: it stops the watch, unregisters both objects while the
// connection is still held, gives up the name, and then drops the connection reference and the
// parsed node.
Tray::~Tray() {
  if (impl_->watch_id) g_bus_unwatch_name(impl_->watch_id);
  if (impl_->connection) {
    if (impl_->item_object)
      g_dbus_connection_unregister_object(impl_->connection, impl_->item_object);
    if (impl_->menu_object)
      g_dbus_connection_unregister_object(impl_->connection, impl_->menu_object);
  }
  if (impl_->own_id) g_bus_unown_name(impl_->own_id);
  if (impl_->connection) g_object_unref(impl_->connection);
  g_dbus_node_info_unref(impl_->node);
}

// The label is stored even before the bus is ready. labels_changed signals only once the menu is
// registered, and later GetLayout calls read the stored text.
void Tray::set_show_text(const std::string& text) {
  impl_->show_text = text;
  impl_->labels_changed();
}

void Tray::set_quit_text(const std::string& text) {
  impl_->quit_text = text;
  impl_->labels_changed();
}

// Takes the same path as a menu click, so "show" and "quit" reach the handlers and any other id is
// ignored.
void Tray::choose(const std::string& item_id) {
  impl_->on_menu_event(item_id);
}

std::string Tray::show_text() const {
  return impl_->show_text;
}

std::string Tray::quit_text() const {
  return impl_->quit_text;
}

const std::string& Tray::bus_name() const {
  return impl_->bus_name;
}

// Shared by the watch's appeared and vanished callbacks; held is the heap shared_ptr given as user
// data. The waiting list is moved out before the callbacks run. Because known is already set, a
// callback that calls when_known again is answered at once, without touching the list being
// walked.
void TrayHostWatch::on_answer(void* held, bool present) {
  auto& state = **static_cast<std::shared_ptr<State>*>(held);
  state.present = present;
  state.known = true;
  auto waiting = std::move(state.waiting);
  state.waiting.clear();
  for (auto& then : waiting) then(present);
}

// The watch gets its own heap copy of the shared_ptr, deleted through the destroy notify, so State
// stays alive while GLib can still call on_answer.
TrayHostWatch::TrayHostWatch() {
  watch_id_ = g_bus_watch_name(
      G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { on_answer(data, true); },
      [](GDBusConnection*, const gchar*, gpointer data) { on_answer(data, false); },
      new std::shared_ptr<State>(state_),
      [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
}

// Unwatching lets GLib release the watch's copy of the shared_ptr through the destroy notify.
TrayHostWatch::~TrayHostWatch() {
  if (watch_id_) g_bus_unwatch_name(watch_id_);
}

// Answers at once, with the latest answer, once any appeared or vanished callback has run. Before
// that, callbacks queue up and all run together on the first answer.
void TrayHostWatch::when_known(std::function<void(bool present)> then) {
  if (state_->known) return then(state_->present);
  state_->waiting.push_back(std::move(then));
}

}  // namespace lark::platform
