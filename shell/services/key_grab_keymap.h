#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Modifier bits of a key event's state, as the X core protocol numbers them.
inline constexpr unsigned x_shift_mask = 1u << 0;
inline constexpr unsigned x_lock_mask = 1u << 1;
inline constexpr unsigned x_control_mask = 1u << 2;
inline constexpr unsigned x_mod1_mask = 1u << 3;
inline constexpr unsigned x_mod2_mask = 1u << 4;
inline constexpr unsigned x_mod3_mask = 1u << 5;
inline constexpr unsigned x_mod4_mask = 1u << 6;
inline constexpr unsigned x_mod5_mask = 1u << 7;
// The bits that a keymap's modifier map hands out to Alt, Super, Num Lock and the rest.
inline constexpr unsigned x_mod_bits = x_mod1_mask | x_mod2_mask | x_mod3_mask | x_mod4_mask | x_mod5_mask;

// Keysyms of the modifier keys that a grab looks for in the modifier map.
inline constexpr std::uint32_t keysym_num_lock = 0xff7f;
inline constexpr std::uint32_t keysym_alt_l = 0xffe9;
inline constexpr std::uint32_t keysym_alt_r = 0xffea;
inline constexpr std::uint32_t keysym_super_l = 0xffeb;
inline constexpr std::uint32_t keysym_super_r = 0xffec;

// What a passive key grab needs of a keyboard's keymap at one moment, read from the server
// with the names and the modifier map of each keycode.
struct GrabKeymap {
    std::map<std::string, int, std::less<>> keycodes;  // XKB key name or alias -> keycode
    unsigned alt = 0;      // the ModN bit of Alt, 0 when no key sets it
    unsigned super = 0;
    unsigned numlock = 0;

    // A keycode under its XKB name; the first keycode of a name keeps it.
    void add_key(std::string name, int keycode);
    // Another name of a key already added, as <MENU> for <COMP>; ignored for an unknown key.
    void add_alias(std::string alias, std::string_view real);
    // One keysym of a keycode whose modifier-map entry is `mods`: Alt, Super and Num Lock
    // take the lowest ModN that any of their keys sets.
    void add_modifier_key(unsigned mods, std::uint32_t keysym);
};

// The lowest of Mod1 to Mod5 among `mods`; 0 when there is none.
unsigned lowest_mod(unsigned mods);

// The X modifier mask of shell modifier bits, or nothing when the keymap has no modifier
// for one of them (no key of the keyboard could then give the combination).
std::optional<unsigned> x_modifier_mask(std::uint32_t modifiers, const GrabKeymap& keymap);

// A passive grab matches the modifier state exactly, so each lock state needs a grab:
// `mask` with and without Caps Lock and, where Num Lock is a modifier of its own, Num Lock.
std::vector<unsigned> lock_variants(unsigned mask, unsigned numlock);

// One key grabbed once per lock-modifier variant of its modifier mask.
struct KeyGrab {
    std::string code;             // W3C code, as asked for
    std::uint32_t modifiers = 0;  // shell modifier bits, as asked for
    int keycode = 0;              // 0 while the keymap cannot give the key
    unsigned mask = 0;            // X modifier mask of `modifiers` on this keymap
    std::vector<unsigned> variants;  // mask | lock bits, as grabbed
};

// Where the key and its modifiers are on this keymap; nothing when the keymap lacks them.
std::optional<KeyGrab> place_key_grab(std::string code, std::uint32_t modifiers, const GrabKeymap& keymap);

// The variants of `grab` that `other` does not hold as well (on the same keycode); all of
// them without `other`.
std::vector<unsigned> variants_beyond(const KeyGrab& grab, const KeyGrab* other);

// The modifiers of a key event's state that a shortcut is matched on: the lock bits are
// grabbed in every variant, and the group (bits 13 and 14 of an XKB state) and the pointer
// buttons are no modifier of a shortcut.
unsigned shortcut_state(unsigned state, unsigned numlock);

}  // namespace shell
