#pragma once

#include <gdk/gdk.h>

#include <map>
#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.h"
#include "shell/key_grabs.h"
#include "shell/services/key_grab_keymap.h"

struct _XDisplay;
union _XEvent;

namespace shell::gtk {

// System-wide shortcuts as passive X11 key grabs on the root window of GDK's display, by
// physical key: a code's XKB key name gives the keycode on the server's keymap, and Command is
// Super wherever the modifier map puts it. The grabs follow the keymap when it changes. Key
// events come through a GDK filter on the root window, so they are delivered on the thread of
// GDK's main loop.
class X11KeyGrabs final : public KeyGrabs {
public:
    X11KeyGrabs() = default;
    X11KeyGrabs(const X11KeyGrabs&) = delete;
    X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;
    ~X11KeyGrabs() override;

    Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) override;
    Outcome ungrab(std::uint32_t id) override;
    void set_listener(Listener listener) override;

    using Grab = KeyGrab;

private:
    // Attaches to GDK's display once GTK is up; false when there is no X11 display.
    bool connect();
    // Takes every variant of `grab`; on a refusal lets go of what this attempt took, but not
    // of the variants that `held` (the id's grab so far) holds already.
    bool take(const Grab& grab, const Grab* held);
    void ungrab_variants(int keycode, const std::vector<unsigned>& variants);
    // The keymap changed: moves each grab to its key's keycode and modifier bits now.
    void regrab();
    static GdkFilterReturn on_root_event(GdkXEvent* event, GdkEvent*, gpointer self);
    static GdkFilterReturn on_any_event(GdkXEvent* event, GdkEvent*, gpointer self);
    static gboolean on_regrab(gpointer self);
    GdkFilterReturn root_event(_XEvent& event);
    bool is_autorepeat_release(const _XEvent& release);

    Listener m_listener;
    GdkDisplay* m_gdk_display = nullptr;
    _XDisplay* m_display = nullptr;  // GDK's connection, not owned
    GdkWindow* m_root = nullptr;
    unsigned long m_root_window = 0;
    int m_xkb_event_type = -1;
    SourceId m_regrab;  // a pending regrab: one for a burst of keymap events
    unsigned m_numlock_mask = 0;
    std::map<std::uint32_t, Grab> m_grabs;
    // Keycodes pressed under a grab, with their id, until their release: repeats of a held
    // key are swallowed.
    std::map<int, std::uint32_t> m_held;
};

}  // namespace shell::gtk
