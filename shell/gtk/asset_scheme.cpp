/*
 * Serves page requests on the program's scheme from the asset store. Each request gets a Lookup
 * owned by a GTask; a worker thread decodes the asset into it, and the task's callback, run in the
 * main context of the thread that made the task, answers with the body and content type or a
 * not-found error.
 */
#include "shell/gtk/asset_scheme.h"

#include <optional>
#include <string>

#include "shell/asset_lookup.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {

namespace {

// Per-request state: the worker writes response and the callback reads it; an empty response is
// answered as not found.
struct Lookup {
    const AssetStore* assets;
    std::string path;
    std::optional<AssetResponse> response;
};

void lookup_on_worker(GTask* task, gpointer, gpointer data, GCancellable*)
{
    auto* lookup = static_cast<Lookup*>(data);
    lookup->response = asset_lookup(*lookup->assets, lookup->path);
    // The boolean carries nothing; the answer travels in the task data.
    g_task_return_boolean(task, TRUE);
}

// Back on the main thread: hand the decoded file to the web view.
void finish_request(GObject* source, GAsyncResult* result, gpointer)
{
    auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
    // The Lookup is still owned by the task here.
    auto* lookup = static_cast<Lookup*>(g_task_get_task_data(G_TASK(result)));
    if (!lookup->response) {
        GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s is not stored",
                                    lookup->path.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // The stream shares the decoded buffer; it is freed with the last reference.
    const GBytesPtr bytes = bytes_of(std::move(lookup->response->body));
    const gint64 length = gint64(g_bytes_get_size(bytes.get()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    const char* mime_type = lookup->response->mime_type.c_str();
    webkit_uri_scheme_response_set_content_type(response.get(), mime_type);
    // Pages read the type from the headers; the response's own content type is not one.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", mime_type);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void handle_request(WebKitURISchemeRequest* request, gpointer data)
{
    // The path is copied into the Lookup, so the worker never touches the request.
    auto lookup = std::make_unique<Lookup>(Lookup{static_cast<const AssetStore*>(data),
                                                  webkit_uri_scheme_request_get_path(request), std::nullopt});
    // The request becomes the task's source object, which finish_request gets back;
    // g_task_run_in_thread holds its own reference until the callback has run, so this one can
    // drop on return.
    GObjectPtr<GTask> task(g_task_new(request, nullptr, finish_request, nullptr));
    g_task_set_task_data(task.get(), to_user_data(std::move(lookup)), delete_user_data<Lookup>);
    g_task_run_in_thread(task.get(), lookup_on_worker);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetStore& assets)
{
    // The store is passed as user data with no destroy function, so it must outlive the context;
    // the const_cast only fits the gpointer parameter, as handle_request reads through a const
    // pointer.
    webkit_web_context_register_uri_scheme(context, page_scheme, handle_request,
                                           const_cast<AssetStore*>(&assets),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

}  // namespace shell::gtk
