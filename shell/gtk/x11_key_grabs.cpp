#include "shell/gtk/x11_key_grabs.h"

#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/user_action.h"
#include "shell/services/key_codes.h"
#include "shell/services/key_grab_keymap.h"

namespace shell::gtk {

namespace {

// The keymap arithmetic counts the modifiers as the core protocol does.
static_assert(x_shift_mask == ShiftMask && x_lock_mask == LockMask && x_control_mask == ControlMask &&
              x_mod1_mask == Mod1Mask && x_mod2_mask == Mod2Mask && x_mod3_mask == Mod3Mask &&
              x_mod4_mask == Mod4Mask && x_mod5_mask == Mod5Mask);
static_assert(keysym_num_lock == XK_Num_Lock && keysym_alt_l == XK_Alt_L && keysym_alt_r == XK_Alt_R &&
              keysym_super_l == XK_Super_L && keysym_super_r == XK_Super_R);

std::string key_name(const char* name)
{
    return std::string(name, strnlen(name, XkbKeyNameLength));
}

GrabKeymap read_server_keymap(Display* display)
{
    GrabKeymap keymap;
    XkbKeyboardPtr xkb(XkbGetMap(display, XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd));
    if (!xkb)
        return keymap;
    if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, xkb.get()) == Success && xkb->names &&
        xkb->names->keys) {
        for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode)
            keymap.add_key(key_name(xkb->names->keys[keycode].name), keycode);
        // Some keymaps know a key only by another name, as <MENU> for <COMP>.
        for (int index = 0; xkb->names->key_aliases && index < xkb->names->num_key_aliases; ++index) {
            const XkbKeyAliasRec& alias = xkb->names->key_aliases[index];
            keymap.add_alias(key_name(alias.alias), key_name(alias.real));
        }
    }

    // Which ModN each modifier key sets, read from the modifier map: desktops move Super.
    if (xkb->map && xkb->map->modmap) {
        for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode)
            for (int index = 0; index < XkbKeyNumSyms(xkb.get(), keycode); ++index)
                keymap.add_modifier_key(xkb->map->modmap[keycode],
                                        std::uint32_t(XkbKeySymsPtr(xkb.get(), keycode)[index]));
    }
    return keymap;
}

}  // namespace

X11KeyGrabs::~X11KeyGrabs()
{
    if (!m_display)
        return;
    m_regrab.reset();
    gdk_window_remove_filter(m_root, on_root_event, this);
    gdk_window_remove_filter(nullptr, on_any_event, this);
    for (const auto& [id, grab] : m_grabs)
        ungrab_variants(grab.keycode, grab.variants);
    XFlush(m_display);
}

bool X11KeyGrabs::connect()
{
    if (m_display)
        return true;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return false;
    m_gdk_display = display;
    m_display = gdk_x11_display_get_xdisplay(display);
    m_root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    m_root_window = GDK_WINDOW_XID(m_root);
    // With detectable autorepeat a held key sends repeated presses and one release, which
    // root_event folds into one press; without it, is_autorepeat_release does the folding.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_display, True, &detectable);
    gdk_window_add_filter(m_root, on_root_event, this);

    // A new layout, keyboard or modifier map can move a key or Super: follow it.
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(m_display, &opcode, &event_base, &error_base, &major, &minor)) {
        m_xkb_event_type = event_base;
        constexpr unsigned long keymap_events = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(m_display, XkbUseCoreKbd, keymap_events, keymap_events);
    }
    gdk_window_add_filter(nullptr, on_any_event, this);
    return true;
}

void X11KeyGrabs::set_listener(Listener listener)
{
    m_listener = std::move(listener);
    connect();
}

Outcome X11KeyGrabs::grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code)
{
    if (!connect())
        return key_grabs_unavailable();
    if (!key_code_from_name(code))
        return Error{"no key has the code " + std::string(code), ErrorKind::Invalid};

    // Read afresh each time, so a grab follows the keymap of its moment.
    const GrabKeymap keymap = read_server_keymap(m_display);
    std::optional<Grab> grabbed = place_key_grab(std::string(code), modifiers, keymap);
    if (!grabbed)
        return key_grab_refused(code);
    m_numlock_mask = keymap.numlock;

    const auto previous = m_grabs.find(id);
    const Grab* held = previous != m_grabs.end() ? &previous->second : nullptr;
    if (!take(*grabbed, held))
        return key_grab_refused(code);

    // The id now stands for other variants or another key: drop what it no longer uses.
    if (held)
        ungrab_variants(held->keycode, variants_beyond(*held, &*grabbed));
    m_grabs.insert_or_assign(id, std::move(*grabbed));
    return Outcome::success();
}

bool X11KeyGrabs::take(const Grab& grab, const Grab* held)
{
    gdk_x11_display_error_trap_push(m_gdk_display);
    for (unsigned variant : grab.variants)
        XGrabKey(m_display, grab.keycode, variant, m_root_window, False, GrabModeAsync, GrabModeAsync);
    // Pop waits for the server's answer; BadAccess means another client holds a variant.
    if (gdk_x11_display_error_trap_pop(m_gdk_display) == 0)
        return true;
    ungrab_variants(grab.keycode, variants_beyond(grab, held));
    return false;
}

Outcome X11KeyGrabs::ungrab(std::uint32_t id)
{
    auto grab = m_grabs.find(id);
    if (grab == m_grabs.end())
        return Outcome::success();
    ungrab_variants(grab->second.keycode, grab->second.variants);
    m_grabs.erase(grab);
    return Outcome::success();
}

void X11KeyGrabs::ungrab_variants(int keycode, const std::vector<unsigned>& variants)
{
    if (!keycode || variants.empty())
        return;
    gdk_x11_display_error_trap_push(m_gdk_display);
    for (unsigned variant : variants)
        XUngrabKey(m_display, keycode, variant, m_root_window);
    XFlush(m_display);
    gdk_x11_display_error_trap_pop_ignored(m_gdk_display);
}

void X11KeyGrabs::regrab()
{
    const GrabKeymap keymap = read_server_keymap(m_display);
    m_numlock_mask = keymap.numlock;
    m_held.clear();
    for (auto& [id, grab] : m_grabs) {
        std::optional<Grab> moved = place_key_grab(grab.code, grab.modifiers, keymap);
        if (moved && moved->keycode == grab.keycode && moved->variants == grab.variants)
            continue;  // the same key and bits as before: the grab holds
        ungrab_variants(grab.keycode, grab.variants);
        if (moved && take(*moved, nullptr)) {
            grab = std::move(*moved);
            continue;
        }
        // Kept in the table without a keycode, so that a later keymap can bring it back.
        grab.keycode = 0;
        grab.variants.clear();
        std::fprintf(stderr, "Lost the shortcut on %s after a keymap change: %s\n", grab.code.c_str(),
                     key_grab_refused(grab.code).text.c_str());
    }
}

GdkFilterReturn X11KeyGrabs::on_root_event(GdkXEvent* event, GdkEvent*, gpointer self)
{
    return static_cast<X11KeyGrabs*>(self)->root_event(*static_cast<XEvent*>(event));
}

GdkFilterReturn X11KeyGrabs::on_any_event(GdkXEvent* event, GdkEvent*, gpointer self)
{
    auto* grabs = static_cast<X11KeyGrabs*>(self);
    const auto& xevent = *static_cast<XEvent*>(event);
    const bool keymap_changed =
        xevent.type == MappingNotify ||
        (xevent.type == grabs->m_xkb_event_type &&
         (reinterpret_cast<const XkbEvent&>(xevent).any.xkb_type == XkbNewKeyboardNotify ||
          reinterpret_cast<const XkbEvent&>(xevent).any.xkb_type == XkbMapNotify));
    // One keymap change comes as several events; regrab once they are all in.
    if (keymap_changed && !grabs->m_regrab)
        grabs->m_regrab.reset(g_idle_add(on_regrab, grabs));
    return GDK_FILTER_CONTINUE;
}

gboolean X11KeyGrabs::on_regrab(gpointer self)
{
    auto* grabs = static_cast<X11KeyGrabs*>(self);
    grabs->m_regrab.release();
    grabs->regrab();
    return G_SOURCE_REMOVE;
}

GdkFilterReturn X11KeyGrabs::root_event(XEvent& event)
{
    if (event.type != KeyPress && event.type != KeyRelease)
        return GDK_FILTER_CONTINUE;
    const int keycode = int(event.xkey.keycode);
    const auto held = m_held.find(keycode);

    if (event.type == KeyPress) {
        if (held != m_held.end())
            return GDK_FILTER_REMOVE;  // autorepeat of a key already delivered
        // A press in any lock state and layout group matches.
        const unsigned state = shortcut_state(event.xkey.state, m_numlock_mask);
        for (const auto& [id, grab] : m_grabs) {
            if (grab.keycode != keycode || grab.mask != state)
                continue;
            m_held.emplace(keycode, id);
            // The windows that the press shows come forward with the press's time.
            UserActionScope action({guint32(event.xkey.time), {}});
            if (m_listener)
                m_listener(id, true);
            return GDK_FILTER_REMOVE;
        }
        return GDK_FILTER_CONTINUE;
    }

    // A release ends the press whatever the modifiers are by now: they may go up first.
    if (held == m_held.end())
        return GDK_FILTER_CONTINUE;
    if (is_autorepeat_release(event))
        return GDK_FILTER_REMOVE;
    const std::uint32_t id = held->second;
    m_held.erase(held);
    if (m_listener)
        m_listener(id, false);
    return GDK_FILTER_REMOVE;
}

bool X11KeyGrabs::is_autorepeat_release(const XEvent& release)
{
    // Plain X autorepeat sends a release and a press with the same time for each repeat.
    if (XEventsQueued(m_display, QueuedAfterReading) == 0)
        return false;
    XEvent next;
    XPeekEvent(m_display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.xkey.keycode &&
           next.xkey.time == release.xkey.time;
}

}  // namespace shell::gtk
