/*
 * Serves the test host's Unix socket, one request line and one answer line at a time. Each
 * accepted connection becomes a Session passed as user data through a chain of async calls:
 * read_next reads a line, line_read parses it and dispatches on emit, context-menu or
 * window/script. Those answered at once start the next read straight away; a script answers from
 * script_done, which then reads again. So a connection never has two requests in flight. When a
 * read gives no line, line_read takes the session back with from_user_data and the chain ends.
 */
#include "shell/gtk/script_channel.h"
#include "shell/gtk/enable_script_channel.h"

#include <gio/gunixsocketaddress.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_platform.h"

namespace shell::gtk {

namespace {

// One open connection; lives until the peer hangs up, carried from one read to the next as
// the user data of the calls.
struct Session {
    GtkPlatform* platform;
    GObjectPtr<GSocketConnection> connection;
    GObjectPtr<GDataInputStream> input;
};

void read_next(Session* session);

// Writes and flushes before returning, so each answer is on the socket before the next read of
// that connection starts.
void write_line(Session* session, const nlohmann::ordered_json& answer)
{
    std::string line = answer.dump() + "\n";
    GOutputStream* output = g_io_stream_get_output_stream(G_IO_STREAM(session->connection.get()));
    g_output_stream_write_all(output, line.data(), line.size(), nullptr, nullptr, nullptr);
    g_output_stream_flush(output, nullptr, nullptr);
}

void script_done(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* session = static_cast<Session*>(data);
    GErrorPtr error;
    GObjectPtr<JSCValue> value(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, out_error(error)));
    if (!value) {
        write_line(session, {{"ok", false}, {"error", error_text(error, "no value")}});
    } else {
        GCharPtr text(jsc_value_to_string(value.get()));
        // The page always sends JSON text, so ordered_json keeps its key order: '{"b":1,"a":2}'
        // answers with b before a. A null string parses as "null", and text that fails to parse
        // becomes a null value instead of throwing.
        auto parsed = nlohmann::ordered_json::parse(text ? text.get() : "null", nullptr, false);
        write_line(session, {{"ok", true}, {"value", parsed.is_discarded() ? nullptr : parsed}});
    }
    read_next(session);
}

void line_read(GObject*, GAsyncResult* result, gpointer data)
{
    auto* session = static_cast<Session*>(data);
    gsize length = 0;
    GCharPtr line(g_data_input_stream_read_line_finish_utf8(session->input.get(), result, &length, nullptr));
    // No line means end of stream or a read error; no further read is started, so the session ends
    // here.
    if (!line) {
        from_user_data<Session>(session);
        return;
    }
    // Parsed without exceptions: a malformed line comes back discarded, is not an object, and
    // falls through to the expected-shape error below.
    auto request = nlohmann::json::parse(line.get(), nullptr, false);
    if (request.is_object() && request.contains("emit") && request["emit"].is_string()) {
        session->platform->emit_native_event(request["emit"], request.value("payload", nlohmann::json()));
        write_line(session, {{"ok", true}, {"value", nullptr}});
        read_next(session);
        return;
    }
    if (request.is_object() && request.contains("context-menu") && request["context-menu"].is_string()) {
        const auto* menu = session->platform->last_context_menu(request["context-menu"]);
        if (menu)
            write_line(session, {{"ok", true}, {"value", {{"requests", menu->requests}, {"items", menu->items}}}});
        else
            write_line(session, {{"ok", false}, {"error", "no window " + request["context-menu"].dump()}});
        read_next(session);
        return;
    }
    if (!request.is_object() || !request.contains("window") || !request.contains("script") ||
        !request["window"].is_string() || !request["script"].is_string()) {
        write_line(session, {{"ok", false}, {"error", "expected {\"window\": ..., \"script\": ...}"}});
        read_next(session);
        return;
    }
    WebKitWebView* view = session->platform->web_view(request["window"].get<std::string>());
    if (!view) {
        write_line(session, {{"ok", false}, {"error", "no window " + request["window"].dump()}});
        read_next(session);
        return;
    }
    // The value travels as JSON text made in the page: a value handed across by WebKit
    // loses its objects' key order.
    std::string body = "const value = await (async () => {\n" + request["script"].get<std::string>() +
                       "\n})();\nreturn value === undefined ? 'null' : JSON.stringify(value);";
    // No read starts here: the connection waits until script_done has answered. The wrapping async
    // function awaits the body, and undefined is sent as 'null' since JSON.stringify(undefined)
    // gives no string.
    webkit_web_view_call_async_javascript_function(view, body.c_str(), gssize(body.size()), nullptr,
                                                   nullptr, nullptr, nullptr, script_done, session);
}

void read_next(Session* session)
{
    g_data_input_stream_read_line_async(session->input.get(), G_PRIORITY_DEFAULT, nullptr,
                                        line_read, session);
}

}  // namespace

ScriptChannel::~ScriptChannel()
{
    if (m_service)
        g_socket_service_stop(m_service.get());
    if (!m_path.empty())
        unlink(m_path.c_str());
}

Outcome ScriptChannel::listen(const std::string& socket_path)
{
    // A socket file left by an earlier run would make the bind fail, so any file at the path goes
    // first.
    unlink(socket_path.c_str());
    m_service.reset(g_socket_service_new());
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path.c_str()));
    GErrorPtr error;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(m_service.get()), address.get(),
                                       G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                       nullptr, out_error(error))) {
        return Error{"cannot open the script channel at " + socket_path + ": " + error->message};
    }
    // Set only after a successful bind, so the destructor unlinks only a path this channel opened.
    m_path = socket_path;
    // The handler gets this channel raw; the destructor stops the service before the channel goes
    // away.
    g_signal_connect(m_service.get(), "incoming", G_CALLBACK(on_incoming), this);
    g_socket_service_start(m_service.get());
    return Outcome::success();
}

gboolean ScriptChannel::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                    gpointer data)
{
    auto* self = static_cast<ScriptChannel*>(data);
    // The signal only lends the connection, so the session takes its own reference to keep it past
    // this handler.
    auto session = std::make_unique<Session>(
        Session{&self->m_platform, GObjectPtr<GSocketConnection>(G_SOCKET_CONNECTION(g_object_ref(connection))),
                GObjectPtr<GDataInputStream>(
                    g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))))});
    read_next(to_user_data(std::move(session)));
    // TRUE tells GIO the connection is taken, so no later handler runs for it.
    return TRUE;
}

void enable_script_channel(std::string socket_path)
{
    // The extension is made when the platform runs this factory; a failed listen becomes the
    // factory's error, and no channel is kept.
    add_platform_extension([path = std::move(socket_path)](GtkPlatform& platform)
                               -> Result<std::unique_ptr<PlatformExtension>> {
        auto channel = std::make_unique<ScriptChannel>(platform);
        if (Outcome listening = channel->listen(path); !listening.ok())
            return listening.error();
        return std::unique_ptr<PlatformExtension>(std::move(channel));
    });
}

}  // namespace shell::gtk
