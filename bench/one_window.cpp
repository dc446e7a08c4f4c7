// The memory benchmark's baseline: the program's page in one window and one web view, with
// nothing else the program adds. Prints "loaded" once the page has mounted its view, then
// runs until SIGTERM.
//
//   plovet-bench-one-window [data-folder]   (default: $HOME)

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "config/asset_tables.h"
#include "shell/asset_lookup.h"
#include "shell/gtk/glib_ptr.h"

namespace {

using shell::gtk::GCharPtr;
using shell::gtk::GErrorPtr;
using shell::gtk::GObjectPtr;

constexpr const char* kScheme = "plovet";
constexpr const char* kPage = "plovet://localhost/index.html";
constexpr const char* kMountedCheck = "document.querySelector('[data-view]') !== null";

const shell::AssetStore& assets()
{
    static const shell::AssetStore store = plovet::config::compiled_assets();
    return store;
}

// Answered on the main thread: the page is small and the baseline should stay simple.
void serve_asset(WebKitURISchemeRequest* request, gpointer)
{
    auto found = shell::asset_lookup(assets(), webkit_uri_scheme_request_get_path(request));
    if (!found) {
        GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not stored",
                                    webkit_uri_scheme_request_get_path(request)));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    GBytes* bytes = g_bytes_new(found->body.data(), found->body.size());
    const gint64 length = gint64(g_bytes_get_size(bytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_content_type(response.get(), found->mime_type.c_str());
    // Module scripts are checked against the header, as in the program.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", found->mime_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void check_mounted(WebKitWebView* view);

void on_mounted_checked(GObject* source, GAsyncResult* result, gpointer)
{
    auto* view = WEBKIT_WEB_VIEW(source);
    GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(view, result, nullptr));
    if (value && jsc_value_to_boolean(value.get())) {
        std::fputs("loaded\n", stdout);
        std::fflush(stdout);
        return;
    }
    g_timeout_add(100, +[](gpointer data) {
        check_mounted(WEBKIT_WEB_VIEW(data));
        return G_SOURCE_REMOVE;
    }, view);
}

void check_mounted(WebKitWebView* view)
{
    webkit_web_view_evaluate_javascript(view, kMountedCheck, -1, nullptr, nullptr, nullptr,
                                        on_mounted_checked, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_FINISHED)
        check_mounted(view);
}

}  // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    const char* base = argc > 1 ? argv[1] : g_get_home_dir();

    GCharPtr data_dir(g_build_filename(base, "bench-data", nullptr));
    GCharPtr cache_dir(g_build_filename(base, "bench-cache", nullptr));
    GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    GObjectPtr<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(data.get()));
    // The program's cache model, so that the two differ only in their windows.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context.get(), kScheme, serve_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 760, 750);
    // The program's view settings too: no compositing.
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                              "settings", settings.get(), nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    // Closing only ends the loop, so the window is still ours to destroy below.
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
        gtk_main_quit();
        return TRUE;
    }), nullptr);
    g_unix_signal_add(SIGTERM, +[](gpointer) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kPage);
    gtk_widget_show_all(window);
    gtk_main();

    gtk_widget_destroy(window);
    return 0;
}
