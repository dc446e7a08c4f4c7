#pragma once

#include <gio/gio.h>

#include <string>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/result.h"

namespace shell::gtk {

// The test host's channel: a Unix socket that takes one JSON request a line,
// {"window": label, "script": function body}, runs the body as an async function in that
// window's page and answers one line, {"ok": true, "value": ...} or {"ok": false, "error": ...}.
// {"emit": event, "payload": ...} raises a native event for the pages instead, and
// {"context-menu": label} gives what the window's last right click showed:
// {"requests": count, "items": [names]}.
class ScriptChannel final : public PlatformExtension {
public:
    explicit ScriptChannel(GtkPlatform& platform) : m_platform(platform) {}
    ~ScriptChannel() override;

    Outcome listen(const std::string& socket_path);

private:
    static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                gpointer self);

    GtkPlatform& m_platform;
    GObjectPtr<GSocketService> m_service;
    std::string m_path;
};

}  // namespace shell::gtk
