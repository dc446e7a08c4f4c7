#pragma once

#include <gdk/gdk.h>

#include <map>
#include <vector>

#include "shell/key_grabs.h"

struct _XDisplay;
union _XEvent;

namespace shell::gtk {

// System-wide shortcuts as passive X11 key grabs on the root window of GDK's display;
// Command is Super. Key events come through a GDK filter on the root window, so they are
// delivered on the thread of GDK's main loop.
class X11KeyGrabs final : public KeyGrabs {
public:
    X11KeyGrabs() = default;
    X11KeyGrabs(const X11KeyGrabs&) = delete;
    X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;
    ~X11KeyGrabs() override;

    Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) override;
    Outcome ungrab(std::uint32_t id) override;
    void set_listener(Listener listener) override;

private:
    // One key grabbed once per lock-modifier variant of its modifier mask.
    struct Grab {
        int keycode = 0;
        unsigned mask = 0;
        std::vector<unsigned> variants;  // mask | lock bits, as grabbed
    };

    // Attaches to GDK's display once GTK is up; false when there is no X11 display.
    bool connect();
    void ungrab_variants(int keycode, const std::vector<unsigned>& variants);
    static GdkFilterReturn on_root_event(GdkXEvent* event, GdkEvent*, gpointer self);
    GdkFilterReturn root_event(_XEvent& event);
    bool is_autorepeat_release(const _XEvent& release);

    Listener m_listener;
    GdkDisplay* m_gdk_display = nullptr;
    _XDisplay* m_display = nullptr;  // GDK's connection, not owned
    GdkWindow* m_root = nullptr;
    unsigned long m_root_window = 0;
    unsigned m_numlock_mask = 0;
    std::map<std::uint32_t, Grab> m_grabs;
    // Keycodes pressed under a grab, with their id, until their release: repeats of a held
    // key are swallowed.
    std::map<int, std::uint32_t> m_held;
};

}  // namespace shell::gtk
