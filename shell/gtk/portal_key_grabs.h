#pragma once

#include <gio/gio.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/x11_key_grabs.h"
#include "shell/key_grabs.h"
#include "shell/logic/portal_shortcuts.h"

namespace shell::gtk {

// One session of the desktop's GlobalShortcuts portal with the program's whole set bound in
// it. Its Activated and Deactivated signals become presses and releases on the main loop.
class PortalShortcuts {
public:
    // Creates the session and binds the set, waiting for the portal's answers; null when the
    // session bus has no such portal, or it refused the session or the set.
    // `available` hears of each shortcut the desktop binds after the answer (ShortcutsChanged,
    // or a first Activated of it).
    static std::unique_ptr<PortalShortcuts> bind(const std::vector<ShortcutDescription>& shortcuts,
                                                 KeyGrabs::Listener& listener,
                                                 KeyGrabs::AvailableListener& available);
    ~PortalShortcuts();
    PortalShortcuts(const PortalShortcuts&) = delete;
    PortalShortcuts& operator=(const PortalShortcuts&) = delete;

    bool none_bound() const { return m_none_bound; }
    // Whether the desktop has bound this shortcut, by the program's id.
    bool bound(std::uint32_t id) const;

private:
    PortalShortcuts(GObjectPtr<GDBusConnection> bus, std::string session, std::vector<ShortcutDescription> shortcuts,
                    KeyGrabs::Listener& listener, KeyGrabs::AvailableListener& available);
    static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                          GVariant* parameters, gpointer self);
    void signal(const char* name, GVariant* parameters);
    const ShortcutDescription* find(const char* name) const;
    void now_bound(const ShortcutDescription& shortcut);

    GObjectPtr<GDBusConnection> m_bus;  // the shared session connection
    std::string m_session;
    std::vector<ShortcutDescription> m_shortcuts;
    KeyGrabs::Listener& m_listener;
    KeyGrabs::AvailableListener& m_available;
    std::set<std::string> m_bound;
    bool m_none_bound = false;
    bool m_answered = false;  // the bind's answer is in: later bindings are news
    guint m_subscription = 0;
};

// The key grabs of the session: X11 grabs on an X11 display, and in a Wayland session the
// desktop's shortcut portal where it offers one, else the X11 grabs through XWayland, else
// none. The route is settled once, when the program describes its shortcuts or first grabs,
// and a Wayland session says on standard error what that route costs.
class SessionKeyGrabs final : public KeyGrabs {
public:
    void set_session(bool wayland) { m_wayland = wayland; }

    Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) override;
    Outcome ungrab(std::uint32_t id) override;
    void set_listener(Listener listener) override;
    void set_available_listener(AvailableListener listener) override { m_available = std::move(listener); }
    void describe(const std::vector<ShortcutDescription>& shortcuts) override;

private:
    void settle();

    X11KeyGrabs m_x11;
    std::unique_ptr<PortalShortcuts> m_portal;  // set: the portal binds the shortcuts
    std::vector<ShortcutDescription> m_described;
    Listener m_listener;
    AvailableListener m_available;
    bool m_wayland = false;
    bool m_settled = false;
};

}  // namespace shell::gtk
