#include "shell/gtk/x11_key_grabs.h"

#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "shell/key_codes.h"

namespace shell::gtk {

namespace {

struct ModifierMapFree {
    void operator()(XModifierKeymap* map) const { XFreeModifiermap(map); }
};
using ModifierMapPtr = std::unique_ptr<XModifierKeymap, ModifierMapFree>;

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

// The keysym of each key code, in enumeration order. The three international keys have no
// keysym of their own on most layouts, so they go by their evdev keycode instead (a 0 here).
constexpr std::array<KeySym, key_code_count> key_keysyms = {
    XK_grave, XK_backslash, XK_bracketleft, XK_bracketright, XK_comma,
    XK_0, XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9,
    XK_equal, 0, 0, 0,
    XK_a, XK_b, XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j, XK_k, XK_l, XK_m,
    XK_n, XK_o, XK_p, XK_q, XK_r, XK_s, XK_t, XK_u, XK_v, XK_w, XK_x, XK_y, XK_z,
    XK_minus, XK_period, XK_apostrophe, XK_semicolon, XK_slash,
    XK_Alt_L, XK_Alt_R, XK_BackSpace, XK_Caps_Lock, XK_Menu, XK_Control_L, XK_Control_R, XK_Return,
    XK_Super_L, XK_Super_R, XK_Shift_L, XK_Shift_R, XK_space, XK_Tab,
};
static_assert(key_keysyms.back() == XK_Tab && key_keysyms[std::size_t(shell::KeyCode::KeyJ)] == XK_j);

// The X keycode of a key on the current keymap, or 0 when the keyboard has no such key.
int x_keycode(Display* display, shell::KeyCode key)
{
    int keycode = 0;
    switch (key) {
    case shell::KeyCode::IntlBackslash: keycode = 94; break;
    case shell::KeyCode::IntlRo: keycode = 97; break;
    case shell::KeyCode::IntlYen: keycode = 132; break;
    default: return XKeysymToKeycode(display, key_keysyms[std::size_t(key)]);
    }
    int min_keycode = 0, max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    return keycode >= min_keycode && keycode <= max_keycode ? keycode : 0;
}

// Which of Mod1 to Mod5 carry Alt, Super and NumLock on this server's modifier map.
struct ModifierMasks {
    unsigned alt = 0;
    unsigned super = 0;
    unsigned numlock = 0;
};

ModifierMasks read_modifier_masks(Display* display)
{
    ModifierMasks masks;
    ModifierMapPtr map(XGetModifierMapping(display));
    if (map) {
        for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
            for (int slot = 0; slot < map->max_keypermod; ++slot) {
                const unsigned keycode = map->modifiermap[modifier * map->max_keypermod + slot];
                if (!keycode)
                    continue;
                int per_keycode = 0;
                std::unique_ptr<KeySym, XFreeDeleter> syms(
                    XGetKeyboardMapping(display, ::KeyCode(keycode), 1, &per_keycode));
                for (int level = 0; syms && level < per_keycode; ++level) {
                    const KeySym sym = syms.get()[level];
                    unsigned* mask = nullptr;
                    if (sym == XK_Super_L || sym == XK_Super_R)
                        mask = &masks.super;
                    else if (sym == XK_Alt_L || sym == XK_Alt_R)
                        mask = &masks.alt;
                    else if (sym == XK_Num_Lock)
                        mask = &masks.numlock;
                    if (mask && !*mask)
                        *mask = 1u << modifier;
                }
            }
        }
    }
    // The usual places, for a server whose map names neither key.
    if (!masks.super)
        masks.super = Mod4Mask;
    if (!masks.alt)
        masks.alt = Mod1Mask;
    return masks;
}

unsigned x_modifier_mask(std::uint32_t modifiers, const ModifierMasks& masks)
{
    unsigned mask = 0;
    if (modifiers & modifier_shift)
        mask |= ShiftMask;
    if (modifiers & modifier_control)
        mask |= ControlMask;
    if (modifiers & modifier_alt)
        mask |= masks.alt;
    if (modifiers & modifier_super)
        mask |= masks.super;
    return mask;
}

// A passive grab matches the modifier state exactly, so each lock state needs a grab.
std::vector<unsigned> lock_variants(unsigned mask, unsigned numlock)
{
    std::vector<unsigned> variants{mask, mask | LockMask};
    if (numlock) {
        variants.push_back(mask | numlock);
        variants.push_back(mask | numlock | LockMask);
    }
    return variants;
}

std::string refusal(std::string_view code)
{
    return "RegisterEventHotKey failed for " + std::string(code);
}

bool contains(const std::vector<unsigned>& variants, unsigned variant)
{
    for (unsigned held : variants)
        if (held == variant)
            return true;
    return false;
}

}  // namespace

X11KeyGrabs::~X11KeyGrabs()
{
    if (!m_display)
        return;
    gdk_window_remove_filter(m_root, on_root_event, this);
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
        return Error{"cannot grab keys: there is no X11 display"};
    const std::optional<shell::KeyCode> key = key_code_from_name(code);
    if (!key)
        return Error{"no key has the code " + std::string(code)};
    const int keycode = x_keycode(m_display, *key);
    if (!keycode)
        return Error{refusal(code)};

    // Read afresh each time, so a grab follows the keymap of its moment.
    const ModifierMasks masks = read_modifier_masks(m_display);
    m_numlock_mask = masks.numlock;
    const unsigned mask = x_modifier_mask(modifiers, masks);
    Grab grabbed{keycode, mask, lock_variants(mask, masks.numlock)};

    const auto previous = m_grabs.find(id);
    const bool same_key = previous != m_grabs.end() && previous->second.keycode == keycode;
    gdk_x11_display_error_trap_push(m_gdk_display);
    for (unsigned variant : grabbed.variants)
        XGrabKey(m_display, keycode, variant, m_root_window, False, GrabModeAsync, GrabModeAsync);
    // Pop waits for the server's answer; BadAccess means another client holds a variant.
    if (gdk_x11_display_error_trap_pop(m_gdk_display) != 0) {
        // Release what this attempt took, but keep what an earlier grab of the id holds.
        std::vector<unsigned> taken;
        for (unsigned variant : grabbed.variants)
            if (!same_key || !contains(previous->second.variants, variant))
                taken.push_back(variant);
        ungrab_variants(keycode, taken);
        return Error{refusal(code)};
    }

    if (previous != m_grabs.end()) {
        // The id now stands for other variants or another key: drop what it no longer uses.
        std::vector<unsigned> stale;
        for (unsigned variant : previous->second.variants)
            if (!same_key || !contains(grabbed.variants, variant))
                stale.push_back(variant);
        ungrab_variants(previous->second.keycode, stale);
    }
    m_grabs.insert_or_assign(id, std::move(grabbed));
    return Outcome::success();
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
    if (variants.empty())
        return;
    gdk_x11_display_error_trap_push(m_gdk_display);
    for (unsigned variant : variants)
        XUngrabKey(m_display, keycode, variant, m_root_window);
    XFlush(m_display);
    gdk_x11_display_error_trap_pop_ignored(m_gdk_display);
}

GdkFilterReturn X11KeyGrabs::on_root_event(GdkXEvent* event, GdkEvent*, gpointer self)
{
    return static_cast<X11KeyGrabs*>(self)->root_event(*static_cast<XEvent*>(event));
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
        constexpr unsigned modifier_bits =
            ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
        const unsigned state = event.xkey.state & modifier_bits & ~m_numlock_mask;
        for (const auto& [id, grab] : m_grabs) {
            if (grab.keycode != keycode || grab.mask != state)
                continue;
            m_held.emplace(keycode, id);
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
