// The session's one instance on Linux: the identifier as a well-known name on the session bus,
// owned by the first start, which serves org.freedesktop.Application.Activate at the matching
// object path. A later start finds the name taken and calls Activate instead.
#include "platform/single_instance.hpp"

#include <gio/gio.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "host/shell_state.hpp"

namespace lark::platform {
namespace {

constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
// RequestName's flag and answers, as the bus daemon defines them.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// How long a later start waits for the running one's answer: it may still be starting.
constexpr int kActivateTimeoutMs = 25000;
// How long a later start keeps trying while owners end between its two calls.
constexpr auto kGiveUpAfter = std::chrono::seconds(30);

// "app.larkspiral.desktop" -> "/app/larkspiral/desktop", as the freedesktop convention has it.
std::string object_path(const std::string& name) {
  std::string path = "/";
  for (char c : name) path += c == '.' ? '/' : c == '-' ? '_' : c;
  return path;
}

std::string error_text(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

struct SingleInstance::Impl {
  GDBusConnection* bus = nullptr;  // null: the program runs without the check
  std::string name;
  guint registration = 0;
  ShowRequest show;
  bool pending = false;
  std::string pending_token;

  ~Impl() {
    if (bus == nullptr) return;
    if (registration != 0) g_dbus_connection_unregister_object(bus, registration);
    g_object_unref(bus);
  }

  // RequestName's answer, or nothing (with `error` set) when the bus refused the call.
  std::optional<guint32> request_name(std::string& error) const {
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure);
    if (reply == nullptr) {
      error = error_text(failure);
      return std::nullopt;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer;
  }

  void request(const std::string& token) {
    if (show) return show(token);
    pending = true;
    pending_token = token;
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
    if (g_strcmp0(method, "Activate") != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                 "only Activate is served");
      return;
    }
    GVariant* platform_data = g_variant_get_child_value(parameters, 0);
    const gchar* token = nullptr;
    if (!g_variant_lookup(platform_data, "activation-token", "&s", &token)) {
      g_variant_lookup(platform_data, "desktop-startup-id", "&s", &token);
    }
    const std::string held = token != nullptr ? token : "";
    g_variant_unref(platform_data);
    // Answered first: the later start ends as soon as it knows it was heard.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    static_cast<Impl*>(data)->request(held);
  }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SingleInstance::~SingleInstance() = default;

void SingleInstance::serve(ShowRequest show) {
  impl_->show = std::move(show);
  if (impl_->pending && impl_->show) {
    impl_->pending = false;
    impl_->show(impl_->pending_token);
  }
}

void SingleInstance::release() {
  if (impl_->bus == nullptr) return;
  g_dbus_connection_call_sync(impl_->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "ReleaseName",
                              g_variant_new("(s)", impl_->name.c_str()), nullptr,
                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
}

void SingleInstance::reclaim() {
  if (impl_->bus == nullptr) return;
  std::string ignored;
  impl_->request_name(ignored);
}

InstanceClaim claim_single_instance(const std::string& identifier,
                                    const std::vector<std::string>& args) {
  auto impl = std::make_unique<SingleInstance::Impl>();
  impl->name = identifier;
  const auto without_check = [&](const std::string& why) {
    std::cerr << "warning: cannot make sure Larkspiral runs only once in this session (" << why
              << "); starting anyway" << std::endl;
    impl = std::make_unique<SingleInstance::Impl>();
    return InstanceClaim{std::make_unique<SingleInstance>(std::move(impl)), 0};
  };

  GError* failure = nullptr;
  impl->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
  if (impl->bus == nullptr) return without_check("no session bus: " + error_text(failure));

  // Served before the name is taken, so no call to the new owner can find nothing there.
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable{&SingleInstance::Impl::on_method, nullptr, nullptr, {}};
  impl->registration = g_dbus_connection_register_object(
      impl->bus, object_path(identifier).c_str(), g_dbus_node_info_lookup_interface(node, kInterface),
      &vtable, impl.get(), nullptr, &failure);
  g_dbus_node_info_unref(node);
  if (impl->registration == 0) return without_check(error_text(failure));

  const bool show_running = !host::launched_minimized(args);
  std::string error;
  const auto give_up = std::chrono::steady_clock::now() + kGiveUpAfter;
  while (std::chrono::steady_clock::now() < give_up) {
    const auto answer = impl->request_name(error);
    if (!answer) return without_check(error);
    if (*answer == kPrimaryOwner || *answer == kAlreadyOwner) {
      return InstanceClaim{std::make_unique<SingleInstance>(std::move(impl)), 0};
    }
    if (!show_running) {
      std::cerr << "Larkspiral is already running in this session; a minimized start leaves it "
                   "as it is"
                << std::endl;
      return InstanceClaim{nullptr, 0};
    }
    GVariantBuilder platform_data;
    g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
    if (const char* id = g_getenv("DESKTOP_STARTUP_ID"); id != nullptr && *id != '\0') {
      g_variant_builder_add(&platform_data, "{sv}", "desktop-startup-id", g_variant_new_string(id));
    }
    if (const char* token = g_getenv("XDG_ACTIVATION_TOKEN"); token != nullptr && *token != '\0') {
      g_variant_builder_add(&platform_data, "{sv}", "activation-token", g_variant_new_string(token));
    }
    GVariant* reply = g_dbus_connection_call_sync(
        impl->bus, identifier.c_str(), object_path(identifier).c_str(), kInterface, "Activate",
        g_variant_new("(a{sv})", &platform_data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kActivateTimeoutMs, nullptr, &failure);
    if (reply != nullptr) {
      g_variant_unref(reply);
      std::cerr << "Larkspiral is already running in this session; its window was brought to "
                   "the front"
                << std::endl;
      return InstanceClaim{nullptr, 0};
    }
    // The owner ended between the two calls: the name is free again, or soon will be.
    const bool owner_gone = g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                            g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                            g_error_matches(failure, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
    error = error_text(failure);
    failure = nullptr;
    if (!owner_gone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::cerr << "Larkspiral is already running in this session but did not answer: " << error
            << std::endl;
  return InstanceClaim{nullptr, 1};
}

}  // namespace lark::platform
