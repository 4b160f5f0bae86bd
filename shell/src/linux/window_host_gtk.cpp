// The main window on Linux: a GTK window with a WebKitGTK view, the internal origin served from the
// embedded store, the navigation, new-window and download policies, and the page bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "core/app.hpp"
#include "shell/bridge_scripts.hpp"
#include "shell/gobject_ptr.hpp"
#include "shell/log.hpp"
#include "shell/platform/paths.hpp"
#include "shell/platform/window_host.hpp"

namespace shell::platform {
namespace {

// The slash closes the host part, so a prefix test cannot match a longer host name that merely
// starts with the same letters.
std::string internal_page_prefix() {
  return std::string(internal_origin) + "/";
}

// A bridge call waiting for its command. Whatever happens to the command, the page's promise settles:
// dropping an unanswered call answers it with an error.
class PendingReply {
 public:
  // The signal handler only borrows the reply, and the command may answer after it has returned,
  // so this object takes its own reference and drops it in answer or in the destructor.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (reply_ != nullptr) {
      webkit_script_message_reply_return_error_message(reply_, "internal: the command gave no answer");
      webkit_script_message_reply_unref(reply_);
    }
  }

  // The first answer wins. It leaves reply_ null, so a later call returns at once and the
  // destructor has nothing to settle; a command that answers and then throws keeps its first
  // answer.
  void answer(const CommandResult& result) {
    if (reply_ == nullptr) return;
    if (result) {
      // The result crosses to the page as JSON text: WebKit's own conversion of a reply object does not keep
      // member order, which the page relies on (ShellConfig).
      const std::string text = result->dump(-1, ' ', false, Json::error_handler_t::replace);
      GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), text.c_str()));
      webkit_script_message_reply_return_value(reply_, value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
    }
    webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

// Callbacks are static functions that get the host back as their last argument, so the object must
// stay at one address. The callbacks ask hooks_ about navigation, downloads and new windows and
// turn the results into WebKit calls.
class GtkWindowHost final : public WindowHost {
 public:
  // The order matters: the view is created with the context, the window takes the view in, and
  // loading starts last, when the scheme handler, policies and bridge scripts are in place for the
  // first page.
  GtkWindowHost(WindowOptions options, WindowHooks hooks)
      : options_(std::move(options)), hooks_(std::move(hooks)) {
    build_context();
    build_view();
    build_window();
    webkit_web_view_load_uri(view_, options_.start_url.c_str());
  }

  ~GtkWindowHost() override {
    // Signal connections go first so no callback reaches a half-destroyed host.
    connections_.clear();
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  void show() override {
    gtk_widget_show(window_);
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
  }

  // Passes two string arguments to a function run in the isolated world; a payload of {"id":7}
  // travels as its JSON text. The call returns before the script has run, and a failure is only
  // logged.
  void emit(std::string_view event, const Json& payload) override {
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    const std::string name(event);
    // Invalid UTF-8 is replaced here because the default handler of dump would throw, and
    // g_variant_new_string accepts valid UTF-8 only.
    const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    g_variant_dict_insert_value(&args, "event", g_variant_new_string(name.c_str()));
    g_variant_dict_insert_value(&args, "payload", g_variant_new_string(text.c_str()));
    const std::string world(kBridgeWorld);
    const std::string body(emit_function_body());
    // Arguments travel as values, never spliced into script text.
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, g_variant_dict_end(&args), world.c_str(), "kestrune://localhost/bridge",
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
          GError* raw = nullptr;
          GObjectPtr<JSCValue> value(
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw));
          GErrorPtr error(raw);
          if (error) log_line(std::string("event not delivered: ") + error->message);
        },
        nullptr);
  }

 private:
  // Connections made here are kept in connections_ and so end with the host. The callback's last
  // parameter must be the gpointer that receives this; G_CALLBACK hides the real signature from
  // the compiler.
  void connect(gpointer instance, const char* signal, GCallback callback) {
    connections_.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
  }

  void build_context() {
    const auto data = app_data_folder() / "webkit";
    const auto cache = app_cache_folder() / "webkit";
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    // WebKit demands this setting before the first web process exists, so it has to stay ahead of
    // the creation of the view.
    webkit_web_context_set_sandbox_enabled(context_.get(), TRUE);
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const std::string scheme(internal_scheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(),
                                           &GtkWindowHost::on_internal_request, this, nullptr);
    connect(context_.get(), "download-started", G_CALLBACK(&GtkWindowHost::on_download_started));
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      connect(context_.get(), "automation-started", G_CALLBACK(&GtkWindowHost::on_automation_started));
    }
  }

  void build_view() {
    content_.reset(webkit_user_content_manager_new());
    const std::string world(kBridgeWorld);
    const std::string handler(kBridgeHandler);
    // The handler name is the signal's detail, so only messages to this handler arrive. Connecting
    // before registering leaves no moment in which a message could come in unheard.
    connect(content_.get(), ("script-message-with-reply-received::" + handler).c_str(),
            G_CALLBACK(&GtkWindowHost::on_bridge_message));
    // Registered for the isolated world only, so the page's own scripts do not see this handler
    // and cannot post to it directly.
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), handler.c_str(),
                                                                           world.c_str());
    // Limits both scripts to pages of the internal origin; the list ends with a null pointer. They
    // also run in the top frame only, so an embedded frame gets neither.
    const std::string allow = internal_page_prefix() + "*";
    const gchar* allow_list[] = {allow.c_str(), nullptr};
    const std::string page_script(page_bridge_script());
    const std::string isolated_script(isolated_bridge_script());
    WebKitUserScript* page =
        webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    WebKitUserScript* isolated = webkit_user_script_new_for_world(
        isolated_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow_list, nullptr);
    webkit_user_content_manager_add_script(content_.get(), isolated);
    webkit_user_content_manager_add_script(content_.get(), page);
    webkit_user_script_unref(isolated);
    webkit_user_script_unref(page);

    // These three properties can be set only at construction, hence g_object_new. The new view
    // carries a floating reference until build_window adds it to the window.
    view_ = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content_.get(),
        "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // A chat client gains nothing from GPU compositing here, and on these machines it runs on software GL:
    // drawing without it starts about 100 ms sooner and saves some 80 MB across the shell's processes.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    connect(view_, "decide-policy", G_CALLBACK(&GtkWindowHost::on_decide_policy));
    connect(view_, "create", G_CALLBACK(&GtkWindowHost::on_create));
    connect(view_, "web-process-terminated", G_CALLBACK(&GtkWindowHost::on_web_process_terminated));
  }

  void build_window() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
    GdkGeometry hints{};
    hints.min_width = options_.min_width;
    hints.min_height = options_.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_icon_name(GTK_WINDOW(window_), "internet-chat");
    gtk_widget_set_name(window_, "main");
    // The container takes over the view's floating reference, so from here view_ is valid as long
    // as the window is.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    connect(window_, "delete-event", G_CALLBACK(&GtkWindowHost::on_delete));
    gtk_widget_show_all(window_);
  }

  // Before any load the address is null, which counts as not internal.
  bool on_internal_page() const {
    const gchar* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr && std::string_view(uri).starts_with(internal_page_prefix());
  }

  // ---- callbacks ------------------------------------------------------------------------------------------

  static void on_internal_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    const gchar* raw_uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = g_uri_parse(raw_uri, G_URI_FLAGS_NONE, nullptr);
    // A URI that cannot be parsed leaves this false, and g_strcmp0 accepts a missing host; both
    // cases get the 404 below without reaching serve_internal.
    const bool ours = parsed != nullptr && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0;
    // The path is copied before parsed is released. It comes percent-decoded and without the
    // query: "/c/12%33?x=1" gives "/c/123".
    const std::string path = parsed != nullptr ? g_uri_get_path(parsed) : "";
    if (parsed != nullptr) g_uri_unref(parsed);
    InternalResponse response =
        ours ? serve_internal(path, self->options_.assets)
             : InternalResponse{404, "not found", {{"Content-Type", "text/plain; charset=utf-8"}}};

    // g_bytes_new copies the body and the stream keeps its own reference to the copy, so WebKit
    // can go on reading after this function has returned.
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> reply(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& header : response.headers)
      soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    // Takes ownership of the headers.
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    // The header alone types subresources, but a navigation takes its type from this field, and without it
    // WebKit guesses from the path: a client route such as "/c/123" would become a refused download and a
    // reload there would silently do nothing.
    for (const auto& header : response.headers) {
      if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0)
        webkit_uri_scheme_response_set_content_type(reply.get(), header.value.c_str());
    }
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
  }

  // A bridge call passes the page check, is parsed, goes to on_command and is settled through
  // pending, now or later. TRUE tells WebKit that the reply is taken care of, so each way out
  // returns it.
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    // Shared because the callback given to on_command may be copied and kept. When the last copy
    // goes without an answer, the destructor of PendingReply reports the error to the page.
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    if (!self->on_internal_page()) {
      log_line("bridge call refused: not from the app's page");
      pending->answer(std::unexpected(std::string("bridge: refused")));
      return TRUE;
    }
    GCharPtr text(jsc_value_to_json(message, 0));
    // With exceptions off, malformed text yields a discarded value, which is not an object, so it
    // fails the test below just as an array does.
    Json call = Json::parse(text ? text.get() : "", nullptr, false);
    if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
      pending->answer(std::unexpected(std::string("bridge: malformed call")));
      return TRUE;
    }
    // Commands can rely on args not being null: a missing "args" and "args": null both become {}.
    // Other types are passed on as they are.
    Json args = call.contains("args") ? call["args"] : Json::object();
    if (args.is_null()) args = Json::object();
    try {
      self->hooks_.on_command(call["command"].get<std::string>(), std::move(args),
                              [pending](CommandResult result) { pending->answer(result); });
    } catch (const std::exception& e) {
      pending->answer(std::unexpected(std::string("internal: ") + e.what()));
    }
    return TRUE;
  }

  // TRUE means the decision was settled here, FALSE leaves it to WebKit's default. Each branch
  // that returns TRUE first uses, downloads or ignores the decision.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        switch (uri != nullptr ? self->hooks_.decide_navigation(uri) : NavigationDecision::Deny) {
          case NavigationDecision::Allow:
            webkit_policy_decision_use(decision);
            break;
          case NavigationDecision::Download:
            webkit_policy_decision_download(decision);
            break;
          case NavigationDecision::Deny:
            webkit_policy_decision_ignore(decision);
            break;
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // The request is dropped whatever the URI, and the hook decides what becomes of it. A
        // missing URI reaches the hook as an empty string.
        webkit_policy_decision_ignore(decision);
        self->hooks_.on_new_window(uri != nullptr ? uri : "");
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Content the view cannot display, such as a zip archive, becomes a download and goes on
        // to on_decide_destination.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
          webkit_policy_decision_download(decision);
          return TRUE;
        }
        return FALSE;
      }
      default:
        return FALSE;
    }
  }

  // Requests such as window.open come here and go to the same hook as new-window navigations.
  // Returning null means no new view is made.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    self->hooks_.on_new_window(uri != nullptr ? uri : "");
    return nullptr;
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkWindowHost::on_decide_destination), self);
  }

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    std::optional<std::string> destination;
    // The context can carry downloads that do not belong to this view. Those, and ones without a
    // URI, leave destination empty and are cancelled without asking the hook.
    if (webkit_download_get_web_view(download) == self->view_ && uri != nullptr) {
      destination = self->hooks_.download_destination(uri, suggested != nullptr ? suggested : "");
    }
    if (!destination) {
      webkit_download_cancel(download);
      return TRUE;
    }
    // With overwriting off, a download to a name already taken fails and leaves the existing file
    // alone, so the hook has to supply a free name.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination->c_str());
    return TRUE;
  }

  static gboolean on_delete(GtkWidget* window, GdkEvent*, gpointer) {
    // Closing only hides: the process, the tray and the page keep running.
    gtk_widget_hide(window);
    // TRUE stops GTK's default handling, which would destroy the window and the view with it.
    return TRUE;
  }

  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    log_line("web content process ended; reloading the page");
    webkit_web_view_reload(view);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
    auto* self = static_cast<GtkWindowHost*>(self_ptr);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(core::kProductName).c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkWindowHost::on_automation_view), self);
  }

  // WebKit expects a view built with "is-controlled-by-automation", which build_view sets under
  // the same option that enables this signal.
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self_ptr) {
    // The suite drives the one main window; no second view is ever made.
    return static_cast<GtkWindowHost*>(self_ptr)->view_;
  }

  WindowOptions options_;
  WindowHooks hooks_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by the window
  GtkWidget* window_ = nullptr;
  // Has to stay last: members are destroyed in reverse order, so if the constructor throws and the
  // destructor body does not run, the signals are still disconnected first.
  std::vector<SignalConnection> connections_;
};

}  // namespace

std::unique_ptr<WindowHost> make_window_host(WindowOptions options, WindowHooks hooks) {
  return std::make_unique<GtkWindowHost>(std::move(options), std::move(hooks));
}

}  // namespace shell::platform
