/*
 * Builds the Linux WebKitGTK view that hosts the page. It sets up a web context with data and
 * cache folders, serves the larkspiral scheme from the asset provider, and injects a user script
 * that gives the page its message channel and invoke key. Requests for the scheme go through
 * Impl::on_scheme_request to answer_asset_request and back out through finish_with. Text the page
 * posts goes through Impl::on_script_message to the MessageHandler, together with the page URI.
 * Scripts go the other way through run_script, or through evaluate when a JSON result is wanted.
 */
#include "platform/web_view.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "platform/main_loop.hpp"

namespace lark::platform {
namespace {

// These names also appear as literals in the allow list and in the signal detail in the
// constructor, so a change here must be made there too.
constexpr const char* kScheme = "larkspiral";
constexpr const char* kHost = "localhost";
constexpr const char* kMessageChannel = "larkspiral";

// Joins an XDG base folder with the app identifier, e.g. a data dir /home/u/.local/share gives
// /home/u/.local/share followed by a kAppIdentifier folder.
std::filesystem::path xdg_folder(const char* base) {
  return std::filesystem::path(base) / std::string(kAppIdentifier);
}

void finish_with(WebKitURISchemeRequest* request, const AssetResponse& asset) {
  // g_bytes_new copies the body, so the asset need not outlive this call. The local references to
  // the bytes, stream and response are dropped once the request is finished.
  GBytes* bytes = g_bytes_new(asset.body.data(), asset.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  if (!asset.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  }
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers are appended, so repeated names in asset.headers all go out. A Content-Type among them
  // is then replaced by content_type when that is non-empty, so the header and the response's
  // content type agree.
  for (const auto& [name, value] : asset.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (!asset.content_type.empty()) {
    soup_message_headers_replace(headers, "Content-Type", asset.content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

// Dumping the key as JSON gives a quoted, escaped string literal, e.g. key abc becomes "abc" with
// its quotes, so the key cannot break out of the script. The flag is non-writable and
// non-configurable and the IPC object is frozen, so page code cannot overwrite either.
std::string host_user_script(std::string_view invoke_key) {
  const std::string key = nlohmann::json(std::string(invoke_key)).dump();
  return "(function(){"
         "Object.defineProperty(window,'__LARK_INSIDE_HOST__',"
         "{value:true,writable:false,configurable:false});"
         "var channel=window.webkit.messageHandlers." +
         std::string(kMessageChannel) +
         ";"
         "window.__LARK_IPC__=Object.freeze({key:" +
         key +
         ",post:function(text){channel.postMessage(text);}});"
         "})();";
}

// Fills only folders left empty, so a caller's own data_dir or cache_dir is kept as given.
WebViewOptions default_web_view_folders(WebViewOptions options) {
  if (options.data_dir.empty()) options.data_dir = xdg_folder(g_get_user_data_dir());
  if (options.cache_dir.empty()) options.cache_dir = xdg_folder(g_get_user_cache_dir());
  return options;
}

struct WebView::Impl {
  WebViewOptions options;
  MessageHandler on_message;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWidget* view = nullptr;
  // Zero until the script-message signal is connected; the destructor disconnects only when it is
  // set.
  gulong message_signal = 0;

  // Registered with the Impl pointer as user data and no destroy notify, so this Impl must outlive
  // the web context.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Only larkspiral://localhost/... is the host's own origin.
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    // A failed parse or any other host counts as foreign: answer_asset_request then gets no
    // provider. A missing path is passed on as an empty string.
    const bool own_host = parsed != nullptr && g_strcmp0(g_uri_get_host(parsed), kHost) == 0;
    if (parsed) g_uri_unref(parsed);
    finish_with(request, answer_asset_request(own_host ? self->options.assets.get() : nullptr,
                                              path == nullptr ? "" : path));
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer data) {
    auto* self = static_cast<Impl*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;  // the bridge only ever posts one JSON text
    char* text = jsc_value_to_string(value);
    // The view's current URI is reported as the sender page, or an empty string when there is
    // none. The text is freed after the handler returns, so the handler must copy what it keeps.
    const char* page = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(self->view));
    if (self->on_message) self->on_message(text ? text : "", page ? page : "");
    g_free(text);
  }
};

WebView::WebView(WebViewOptions options, MessageHandler on_message)
    : impl_(std::make_unique<Impl>()) {
  mark_main_thread();
  impl_->options = std::move(options);
  impl_->on_message = std::move(on_message);

  // Persistent website data: local storage and IndexedDB survive restarts.
  const auto data_dir = impl_->options.data_dir.string();
  const auto cache_dir = impl_->options.cache_dir.string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  impl_->context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(impl_->context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // The own scheme: a secure context (crypto.subtle) whose requests may carry CORS (module
  // scripts and lazy chunks).
  webkit_web_context_register_uri_scheme(impl_->context, kScheme, &Impl::on_scheme_request,
                                         impl_.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  impl_->content = webkit_user_content_manager_new();
  const char* const allow_list[] = {"larkspiral://localhost/*", nullptr};
  const std::string source = host_user_script(impl_->options.invoke_key);
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(impl_->content, script);
  webkit_user_script_unref(script);
  // The detail after "::" must equal kMessageChannel, or no message reaches on_script_message.
  impl_->message_signal =
      g_signal_connect(impl_->content, "script-message-received::larkspiral",
                       G_CALLBACK(&Impl::on_script_message), impl_.get());
  webkit_user_content_manager_register_script_message_handler(impl_->content, kMessageChannel);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, impl_->options.developer_tools);
  // Drawn without GPU acceleration, as the window's browser arguments ask.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  impl_->view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context,
                                        "user-content-manager", impl_->content, "settings",
                                        settings, nullptr));
  g_object_unref(settings);
  // Sinks the floating reference so this object owns the view whatever container it is put in; the
  // destructor both destroys and unrefs it.
  g_object_ref_sink(impl_->view);
}

WebView::~WebView() {
  // Disconnects first, so no message reaches on_script_message during teardown. The content
  // manager and context are released only after the view that uses them.
  if (impl_->message_signal) g_signal_handler_disconnect(impl_->content, impl_->message_signal);
  webkit_user_content_manager_unregister_script_message_handler(impl_->content, kMessageChannel);
  if (impl_->view) {
    gtk_widget_destroy(impl_->view);
    g_object_unref(impl_->view);
  }
  g_object_unref(impl_->content);
  g_object_unref(impl_->context);
}

void* WebView::widget() const { return impl_->view; }

void WebView::load(std::string_view url) {
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(impl_->view), std::string(url).c_str());
}

void WebView::load_html(const std::string& html, const std::string& base_uri) {
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(impl_->view), html.c_str(), base_uri.c_str());
}

std::string WebView::uri() const {
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(impl_->view));
  return uri ? uri : "";
}

void WebView::run_script(const std::string& script) {
  // Every answer and event reaches the page through here.
  expect_main_thread("WebView::run_script");
  // No cancellable and no callback are passed, so the script's result and any error are discarded.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(impl_->view), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebView::evaluate(const std::string& script,
                       std::function<void(std::optional<std::string>)> done) {
  // The callback goes on the heap to travel through the C API as user data. The completion lambda
  // takes it back into a unique_ptr, so it is freed on every path.
  auto* boxed = new std::function<void(std::optional<std::string>)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      WEBKIT_WEB_VIEW(impl_->view), script.c_str(), static_cast<gssize>(script.size()), nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::optional<std::string>)>> cb(
            static_cast<std::function<void(std::optional<std::string>)>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A failed or throwing script yields std::nullopt once the GError is cleared.
        if (value == nullptr) {
          g_clear_error(&error);
          (*cb)(std::nullopt);
          return;
        }
        std::optional<std::string> out;
        if (jsc_value_is_undefined(value)) {
          // undefined has no JSON form, so it is reported as the text null. When jsc_value_to_json
          // returns nothing, out stays empty and the callback gets std::nullopt.
          out = "null";
        } else {
          char* json = jsc_value_to_json(value, 0);
          if (json) out = json;
          g_free(json);
        }
        g_object_unref(value);
        (*cb)(out);
      },
      boxed);
}

}  // namespace lark::platform
