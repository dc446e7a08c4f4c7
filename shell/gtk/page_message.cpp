#include "shell/gtk/page_message.h"

#include <nlohmann/json.hpp>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/page_bridge.h"
#include "shell/page_request.h"

namespace shell::gtk {

namespace {

// The length of a script text in UTF-16 units, read without copying the text.
std::size_t page_text_length(JSCValue* text)
{
    GObjectPtr<JSCValue> measure(jsc_context_evaluate(jsc_value_get_context(text), "(text) => text.length", -1));
    GObjectPtr<JSCValue> length(jsc_value_function_call(measure.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
    return length && jsc_value_is_number(length.get()) ? std::size_t(jsc_value_to_double(length.get())) : 0;
}

}  // namespace

void answer_page_message(PlatformEvents& events, WindowId id, const std::string& label, WebKitWebView* web_view,
                         JSCValue* message, WebKitScriptMessageReply* reply)
{
    const bool own_page = is_own_page(webkit_web_view_get_uri(web_view));

    // The bridge sends each call as one JSON text, so its size is known before anything
    // parses it; a message of any other shape is answered too, with a refusal.
    Result<PageRequest> request = Error{"Page call refused: the message is not JSON text", ErrorKind::Invalid};
    if (jsc_value_is_string(message)) {
        // Each character is at least one byte of UTF-8: a text longer than the limit is
        // refused before it is copied out of the script engine.
        const std::size_t length = page_text_length(message);
        if (length > page_request_size_limit) {
            request = oversized_page_request();
        } else {
            // Copied out with its length: a NUL inside the text does not end it here.
            GBytesPtr text(jsc_value_to_string_as_bytes(message));
            request = parse_page_request(bytes_view(text.get()));
        }
    }

    // Every call is answered before this handler returns; the responder holds its own
    // references all the same, so they are let go however it ends.
    auto respond = [reply = ScriptReplyPtr(webkit_script_message_reply_ref(reply)),
                    context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))))](
                       CommandReply answer) {
        // The reply crosses to the web process as text: a value handed across by WebKit
        // loses its objects' key order. The body is compact JSON already.
        const std::string wrapped =
            answer.ok ? "{\"ok\":true,\"value\":" + answer.body + "}"
                      : nlohmann::json{{"ok", false}, {"error", answer.body}}.dump();
        GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), wrapped.c_str()));
        webkit_script_message_reply_return_value(reply.get(), value.get());
    };
    if (!request.ok()) {
        respond(CommandReply::error(request.error().text));
        return;
    }
    PageRequest& parts = request.value();
    CommandCall call(parts.name, std::move(parts.args), label, std::move(respond));
    events.page_call(id, parts.key, own_page, call);
    if (!call.answered())
        call.respond(CommandReply::error("Command " + parts.name + " was not answered"));
}

}  // namespace shell::gtk
