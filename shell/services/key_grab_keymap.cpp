/*
 * Turns a shortcut, given as a W3C code plus shell modifier bits, into X passive-grab parameters.
 * It uses a GrabKeymap that add_key, add_alias and add_modifier_key fill from the server, so the
 * keymap has to be complete before place_key_grab runs. That function resolves the keycode and the
 * X mask and lists one grab per lock state. shortcut_state strips lock bits from an event so that
 * it matches the grabbed mask.
 */
#include "shell/services/key_grab_keymap.h"

#include <algorithm>

#include "shell/key_grabs.h"
#include "shell/services/key_codes.h"

namespace shell {

// emplace leaves an existing name alone, so the first keycode given a name keeps it.
void GrabKeymap::add_key(std::string name, int keycode)
{
    if (!name.empty())
        keycodes.emplace(std::move(name), keycode);
}

void GrabKeymap::add_alias(std::string alias, std::string_view real)
{
    // An alias that is already a name keeps its earlier keycode, because emplace does not
    // overwrite.
    if (auto key = keycodes.find(real); key != keycodes.end())
        keycodes.emplace(std::move(alias), key->second);
}

void GrabKeymap::add_modifier_key(unsigned mods, std::uint32_t keysym)
{
    // A keycode whose entry has only Shift, Lock or Control sets no role.
    const unsigned mod = lowest_mod(mods);
    if (!mod)
        return;
    unsigned* role = nullptr;
    if (keysym == keysym_super_l || keysym == keysym_super_r)
        role = &super;
    else if (keysym == keysym_alt_l || keysym == keysym_alt_r)
        role = &alt;
    else if (keysym == keysym_num_lock)
        role = &numlock;
    // The lower ModN bit wins whatever order the keys come in: Alt keys on Mod5 and then Mod1
    // leave alt as Mod1.
    if (role && (!*role || mod < *role))
        *role = mod;
}

unsigned lowest_mod(unsigned mods)
{
    mods &= x_mod_bits;
    // Two's complement keeps only the lowest set bit: for Mod2|Mod4 (0x50), ~0x50+1 & 0x50 gives
    // 0x10, which is Mod2.
    return mods & (~mods + 1);
}

std::optional<unsigned> x_modifier_mask(std::uint32_t modifiers, const GrabKeymap& keymap)
{
    unsigned mask = 0;
    if (modifiers & modifier_shift)
        mask |= x_shift_mask;
    if (modifiers & modifier_control)
        mask |= x_control_mask;
    // Alt and Super have no fixed bit. A 0 means that no key sets them, and any one such bit makes
    // the whole combination ungrabbable.
    if (modifiers & modifier_alt) {
        if (!keymap.alt)
            return std::nullopt;
        mask |= keymap.alt;
    }
    if (modifiers & modifier_super) {
        if (!keymap.super)
            return std::nullopt;
        mask |= keymap.super;
    }
    return mask;
}

std::vector<unsigned> lock_variants(unsigned mask, unsigned numlock)
{
    // With Control (4) and Num Lock on Mod2 (16), this gives 4, 6, 20 and 22. When the mask
    // already holds the Num Lock bit, only two variants are made, because the other two would
    // repeat them.
    std::vector<unsigned> variants{mask, mask | x_lock_mask};
    if (numlock && !(mask & numlock)) {
        variants.push_back(mask | numlock);
        variants.push_back(mask | numlock | x_lock_mask);
    }
    return variants;
}

std::optional<KeyGrab> place_key_grab(std::string code, std::uint32_t modifiers, const GrabKeymap& keymap)
{
    const std::optional<KeyCode> key = key_code_from_name(code);
    if (!key)
        return std::nullopt;
    // The transparent comparator lets the string_view key search the map without building a
    // string.
    const auto keycode = keymap.keycodes.find(xkb_key_name(*key));
    const std::optional<unsigned> mask = x_modifier_mask(modifiers, keymap);
    if (keycode == keymap.keycodes.end() || !mask)
        return std::nullopt;
    return KeyGrab{std::move(code), modifiers, keycode->second, *mask, lock_variants(*mask, keymap.numlock)};
}

std::vector<unsigned> variants_beyond(const KeyGrab& grab, const KeyGrab* other)
{
    std::vector<unsigned> beyond;
    // With grab {4,6,20,22} and other {4,6} on the same keycode, this gives {20,22}.
    for (unsigned variant : grab.variants)
        if (!other || other->keycode != grab.keycode || std::ranges::find(other->variants, variant) == other->variants.end())
            beyond.push_back(variant);
    return beyond;
}

unsigned shortcut_state(unsigned state, unsigned numlock)
{
    // A state of 0x2016 (Control, Lock, Mod2, group bit 13) with Num Lock on Mod2 gives 4, the
    // Control bit alone.
    return state & (x_shift_mask | x_control_mask | x_mod_bits) & ~numlock;
}

}  // namespace shell
