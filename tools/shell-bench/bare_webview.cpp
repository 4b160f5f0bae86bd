// brindlow-bare-webview: the baseline for the shell's start-up and memory figures. One GTK window with a
// WebKitGTK view drawn with the shell's own rendering settings (website data kept on disk, sandbox, the
// document-viewer cache model, no GPU compositing, the same window size), and nothing else: no bridge,
// tray, notifications, vault or single instance. Prints "loaded ms=N" when the page has loaded.
//
//   brindlow-bare-webview [URL] [--cookie NAME=VALUE] [--automation]
//
// Without a URL it loads the embedded client from the internal origin. --cookie puts one session cookie
// for the URL's host into the jar before the first load (the browser's way of being signed in);
// --automation lets WebKitWebDriver drive the window, as the shell's test switch does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/asset_store.hpp"
#include "shell/internal_origin.hpp"

namespace {

const auto started = std::chrono::steady_clock::now();

struct Options {
  std::string url{shell::start_page_url};
  std::string cookie;
  bool automation = false;
};

Options options;
WebKitWebView* view = nullptr;
WebKitWebContext* context = nullptr;

void serve(WebKitURISchemeRequest* request, gpointer) {
  const auto response = shell::serve_internal(webkit_uri_scheme_request_get_path(request), &shell::get_asset);
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : response.headers)
    soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
  webkit_uri_scheme_response_set_http_headers(reply, headers);
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count();
  std::fprintf(stderr, "loaded ms=%lld\n", static_cast<long long>(ms));
}

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer) {
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "brindlow-bare-webview");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_view), nullptr);
}

// The same data manager, sandbox and cache model as the shell's window host, in this program's own folders.
void build_context() {
  gchar* data = g_build_filename(g_get_user_data_dir(), "brindlow-bare-webview", "webkit", nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "brindlow-bare-webview", "webkit", nullptr);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme(shell::internal_scheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve, nullptr, nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(&on_automation_started), nullptr);
  }
}

void build_view() {
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                      nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), nullptr);
}

void build_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GdkGeometry hints{};
  hints.min_width = 800;
  hints.min_height = 560;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
}

void load() {
  webkit_web_view_load_uri(view, options.url.c_str());
}

void on_cookie_added(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error)) {
    std::fprintf(stderr, "cookie not set: %s\n", error->message);
    g_error_free(error);
  }
  load();
}

// Loads once the cookie is in the jar, so that the first request is already signed in.
void load_signed_in() {
  const auto equals = options.cookie.find('=');
  GUri* uri = g_uri_parse(options.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (equals == std::string::npos || uri == nullptr) {
    std::fprintf(stderr, "bare-webview: --cookie needs NAME=VALUE and an http URL\n");
    if (uri != nullptr) g_uri_unref(uri);
    load();
    return;
  }
  SoupCookie* cookie =
      soup_cookie_new(options.cookie.substr(0, equals).c_str(), options.cookie.substr(equals + 1).c_str(),
                      g_uri_get_host(uri), "/", -1);
  g_uri_unref(uri);
  WebKitCookieManager* jar =
      webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
  webkit_cookie_manager_add_cookie(jar, cookie, nullptr, &on_cookie_added, nullptr);
  soup_cookie_free(cookie);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0)
      options.automation = true;
    else if (std::strcmp(argv[i], "--cookie") == 0 && i + 1 < argc)
      options.cookie = argv[++i];
    else
      options.url = argv[i];
  }
  build_context();
  build_view();
  build_window();
  if (options.cookie.empty())
    load();
  else
    load_signed_in();
  gtk_main();
  return 0;
}
