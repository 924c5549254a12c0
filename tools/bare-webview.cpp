// The yardstick for the host's idle cost: a bare GTK window with a WebKitGTK view showing the
// same page from the same files, and nothing else (no tray, no task pool, no bridge).
// Usage: lark-bare-webview <folder of the web build>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace {

// Maps a file's extension to the content type handed to WebKit; the match is exact and
// case-sensitive, so ".HTML" or any unlisted extension gets the generic byte type.
std::string content_type(const std::filesystem::path& file) {
  const auto ext = file.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

// Answers every request to the larkspiral scheme from the folder passed as data; an empty path or
// "/" becomes /index.html, and the leading slash is dropped so the path joins under the root
// instead of replacing it.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& root = *static_cast<const std::filesystem::path*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const auto file = root / path.substr(1);
  gchar* body = nullptr;
  gsize size = 0;
  // A path containing ".." is refused before any read, as is a file that cannot be read; both
  // finish the request with a not-found error and send no body.
  if (path.find("..") != std::string::npos ||
      !g_file_get_contents(file.c_str(), &body, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream takes over the file contents and releases them with g_free, so body is not freed
  // here; the local reference is dropped once finish has been handed the stream.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(body, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                   content_type(file).c_str());
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the web build folder, is required; a wrong count or a failed GTK start
  // exits with 2.
  if (argc != 2 || !gtk_init_check(&argc, &argv)) return 2;
  // Static so that its address, given to serve as callback data, stays valid for the whole main
  // loop.
  static const std::filesystem::path root = argv[1];
  // Data and cache go under per-user folders named after this tool.
  const std::string data = std::string(g_get_user_data_dir()) + "/lark-bare-webview";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/lark-bare-webview";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, "larkspiral", serve,
                                         const_cast<std::filesystem::path*>(&root), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "larkspiral");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "larkspiral");
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 760);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, so main then returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The page loads through the registered scheme, so every file the view asks for comes from serve
  // and the root folder.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "larkspiral://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
