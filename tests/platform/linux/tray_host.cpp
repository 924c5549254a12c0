/*
 * Acts as a minimal StatusNotifierWatcher for tests, on a session-bus connection of its own. It
 * takes the watcher's well-known name, records each item that registers, and answers the watcher's
 * properties from that list. The same connection also works as a client: it activates an item,
 * reads its properties, and reads or clicks its dbusmenu. Each of these goes through `call`, which
 * issues an asynchronous D-Bus call and pumps the default main context until the reply arrives.
 * The GUI tests create the host and wait for `owned()` before starting a shell, so the shell's
 * item has a watcher to register with.
 */
#include "tray_host.hpp"

#include <chrono>
#include <functional>
#include <stdexcept>

namespace lark::test {
namespace {

// Introspection data for the watcher interface; only its first interface is exported.
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

}  // namespace

// `done` is checked before the deadline, so it always runs at least once, even with a zero
// timeout.
bool TestTrayHost::wait_for(const std::function<bool()>& done, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // Non-blocking: it runs at most one pending dispatch and returns.
    g_main_context_iteration(nullptr, FALSE);
    // Sleeps 2 ms when nothing is pending, so waiting does not spin the CPU.
    if (!g_main_context_pending(nullptr)) g_usleep(2000);
  }
  return true;
}

TestTrayHost::TestTrayHost(bool serve) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address != nullptr) {
    // A private connection instead of the shared bus singleton, so closing it in the destructor
    // also drops the name on the bus.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  if (connection_ == nullptr) {
    std::string text = error ? error->message : "no session bus";
    g_clear_error(&error);
    throw std::runtime_error("tray host: " + text);
  }
  node_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  // A host built with `serve` false exports nothing and only makes calls.
  if (!serve) return;
  static const GDBusInterfaceVTable table = {
      +[](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
          GVariant* params, GDBusMethodInvocation* call, gpointer data) {
        auto* self = static_cast<TestTrayHost*>(data);
        if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
          const gchar* service = nullptr;
          g_variant_get(params, "(&s)", &service);
          // A service is a bus name (the item at the usual path) or a path on the caller's name.
          if (service[0] == '/') {
            self->items_.emplace_back(sender, service);
          } else {
            self->items_.emplace_back(service, "/StatusNotifierItem");
          }
        }
        // Every method, RegisterStatusNotifierHost included, gets an empty reply.
        g_dbus_method_invocation_return_value(call, nullptr);
      },
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
          gpointer data) -> GVariant* {
        auto* self = static_cast<TestTrayHost*>(data);
        if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) {
          return g_variant_new_boolean(TRUE);
        }
        if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        // Each entry is the bus name followed directly by the path, for example
        // ":1.5/StatusNotifierItem".
        for (const auto& item : self->items_) {
          g_variant_builder_add(&list, "s", (item.first + item.second).c_str());
        }
        return g_variant_builder_end(&list);
      },
      nullptr,
      {}};
  object_ = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                              node_->interfaces[0], &table, this, nullptr, nullptr);
  own_id_ = g_bus_own_name_on_connection(
      connection_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, gpointer data) {
        // Set only once the bus grants the name; tests poll `owned()` until then.
        static_cast<TestTrayHost*>(data)->owned_ = true;
      },
      nullptr, this, nullptr);
}

TestTrayHost::~TestTrayHost() {
  // Gives up the name and unexports the object before closing, then flushes so the release reaches
  // the bus.
  if (own_id_) g_bus_unown_name(own_id_);
  if (object_) g_dbus_connection_unregister_object(connection_, object_);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  g_dbus_node_info_unref(node_);
}

std::optional<GVariant*> TestTrayHost::call(const std::string& bus, const std::string& path,
                                            const char* interface, const char* method,
                                            GVariant* params) {
  struct Reply {
    bool done = false;
    GVariant* value = nullptr;
  } reply;
  // A 5 s D-Bus timeout, with a 10 s wait around it, so the callback has run before the stack-held
  // `reply` goes out of scope.
  g_dbus_connection_call(
      connection_, bus.c_str(), path.c_str(), interface, method, params, nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Reply*>(data);
        // Errors are dropped; a failure shows as a null value, which is returned as nothing.
        r->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        r->done = true;
      },
      &reply);
  // The call's own time limit ends it; the wait always sees it finish.
  wait_for([&] { return reply.done; }, 10000);
  if (!reply.done || reply.value == nullptr) return std::nullopt;
  // The caller owns the returned reply and must unref it.
  return reply.value;
}

bool TestTrayHost::activate(const std::string& bus, const std::string& path) {
  auto reply =
      call(bus, path, "org.kde.StatusNotifierItem", "Activate", g_variant_new("(ii)", 0, 0));
  if (!reply) return false;
  g_variant_unref(*reply);
  return true;
}

std::optional<GVariant*> TestTrayHost::property(const std::string& bus, const std::string& path,
                                                const char* name) {
  auto reply = call(bus, path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  if (!reply) return std::nullopt;
  GVariant* value = nullptr;
  // Properties.Get wraps the value in a variant; this unwraps it and hands the inner value to the
  // caller.
  g_variant_get(*reply, "(v)", &value);
  g_variant_unref(*reply);
  return value;
}

std::optional<std::vector<std::pair<int, std::string>>> TestTrayHost::menu(
    const std::string& bus, const std::string& menu_path) {
  auto reply = call(bus, menu_path, "com.canonical.dbusmenu", "GetLayout",
                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (!reply) return std::nullopt;
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(*reply, "(u@(ia{sv}av))", &revision, &root);
  std::vector<std::pair<int, std::string>> out;
  GVariantIter* children = nullptr;
  // Only the root's direct children are listed; deeper levels are not walked.
  g_variant_get(root, "(ia{sv}av)", nullptr, nullptr, &children);
  GVariant* child = nullptr;
  while (g_variant_iter_next(children, "v", &child)) {
    gint32 id = 0;
    GVariant* props = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &id, &props, nullptr);
    const gchar* label = "";
    // An item with no label appears with an empty string.
    g_variant_lookup(props, "label", "&s", &label);
    out.emplace_back(id, label);
    g_variant_unref(props);
    g_variant_unref(child);
  }
  g_variant_iter_free(children);
  g_variant_unref(root);
  g_variant_unref(*reply);
  return out;
}

bool TestTrayHost::click(const std::string& bus, const std::string& menu_path, int id) {
  auto reply = call(bus, menu_path, "com.canonical.dbusmenu", "Event",
                    g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  if (!reply) return false;
  g_variant_unref(*reply);
  return true;
}

}  // namespace lark::test
