/*
 * Tests the grab keymap, which records which ModN bit carries Alt, Super and Num Lock and which
 * keycode each key name has, and the functions that build X key grabs on top of it. keymap_of
 * fills a GrabKeymap from modifier-map entries. x_modifier_mask turns the program's modifier flags
 * into an X mask, lock_variants widens that mask over Lock and Num Lock, and place_key_grab joins
 * both with a keycode lookup. variants_beyond compares two grabs, and shortcut_state cuts an event
 * state down to the bits a grab mask holds.
 */
#include <gtest/gtest.h>

#include "shell/key_grabs.h"
#include "shell/services/key_grab_keymap.h"

namespace {

using namespace shell;

// Short names for the X mask bits, so the case tables below state masks in the same terms as the
// keymap fields.
constexpr unsigned shift = x_shift_mask, lock = x_lock_mask, control = x_control_mask;
constexpr unsigned mod1 = x_mod1_mask, mod2 = x_mod2_mask, mod3 = x_mod3_mask, mod4 = x_mod4_mask,
                   mod5 = x_mod5_mask;

// One keycode of a modifier map: its ModN bits and its keysyms.
struct ModifierKey {
    // ModN bits of the keycode; a value may hold several of them, or none, as the cases below use.
    unsigned mods;
    std::vector<std::uint32_t> keysyms;
};

// Passes every keysym of every key to add_modifier_key in table order, so the tests see the keymap
// exactly as it stands after a whole modifier map has been read.
GrabKeymap keymap_of(const std::vector<ModifierKey>& keys)
{
    GrabKeymap keymap;
    for (const auto& key : keys)
        for (std::uint32_t keysym : key.keysyms)
            keymap.add_modifier_key(key.mods, keysym);
    return keymap;
}

TEST(GrabKeymap, alt_super_and_num_lock_take_the_lowest_mod_that_their_keys_set)
{
    // Keysym values that the keymap must ignore, so that keys carrying them leave alt, super and
    // numlock at zero.
    constexpr std::uint32_t hyper_l = 0xffed, shift_l = 0xffe1, key_a = 0x61;
    struct Case {
        const char* what;
        std::vector<ModifierKey> keys;
        unsigned alt, super, numlock;
    };
    // The outcome does not depend on table order. In "Super on two mods", mod5 is added first, yet
    // mod3 wins because it is the lower bit. A single key with mod4|mod2 gives mod2 for the same
    // reason.
    const Case cases[] = {
        {"a PC keymap", {{mod1, {keysym_alt_l}}, {mod1, {keysym_alt_r}}, {mod2, {keysym_num_lock}},
                         {mod4, {keysym_super_l}}, {mod4, {keysym_super_r}}}, mod1, mod4, mod2},
        {"Super moved to Mod3", {{mod1, {keysym_alt_l}}, {mod3, {keysym_super_l}}}, mod1, mod3, 0},
        {"Super on two mods", {{mod5, {keysym_super_l}}, {mod3, {keysym_super_r}}}, 0, mod3, 0},
        {"a key setting two mods", {{mod4 | mod2, {keysym_super_l}}}, 0, mod2, 0},
        {"Alt and Meta on one key", {{mod1, {0xffe7, keysym_alt_l}}}, mod1, 0, 0},
        // Shift, Lock and Control are no ModN; keys without a modifier bit set nothing.
        {"no ModN bits", {{shift | lock | control, {keysym_super_l}}, {0, {keysym_alt_l}}}, 0, 0, 0},
        {"other keysyms", {{mod4, {hyper_l}}, {mod1, {shift_l, key_a}}}, 0, 0, 0},
        {"an empty modifier map", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const GrabKeymap keymap = keymap_of(c.keys);
        // Streaming c.what names the failing case, since all cases run in one test.
        EXPECT_EQ(keymap.alt, c.alt) << c.what;
        EXPECT_EQ(keymap.super, c.super) << c.what;
        EXPECT_EQ(keymap.numlock, c.numlock) << c.what;
    }
}

TEST(GrabKeymap, keys_are_found_by_name_or_by_an_alias_of_a_known_name)
{
    GrabKeymap keymap;
    keymap.add_key("AC07", 44);
    keymap.add_key("AC07", 99);  // the first keycode of a name keeps it
    // An empty name is not recorded, as the expected map shows.
    keymap.add_key("", 12);
    keymap.add_key("COMP", 135);
    // An alias takes the keycode of the name it points to, so MENU gets COMP's 135.
    keymap.add_alias("MENU", "COMP");
    keymap.add_alias("LatQ", "AD01");  // its key is not on this keymap
    // Map equality needs identical types, so the transparent comparator must match that of
    // keycodes.
    const std::map<std::string, int, std::less<>> expected{{"AC07", 44}, {"COMP", 135}, {"MENU", 135}};
    EXPECT_EQ(keymap.keycodes, expected);
}

TEST(GrabKeymap, modifier_masks_need_a_mod_for_alt_and_super)
{
    GrabKeymap pc;
    pc.alt = mod1;
    pc.super = mod4;
    GrabKeymap bare;  // no key sets Alt or Super
    struct Case {
        std::uint32_t modifiers;
        const GrabKeymap& keymap;
        // nullopt means the modifiers cannot be expressed on this keymap, which happens whenever
        // Alt or Super is asked for and the keymap has no mod for it.
        std::optional<unsigned> mask;
    };
    const Case cases[] = {
        {0, bare, 0u},
        {modifier_shift | modifier_control, bare, shift | control},
        {modifier_alt, pc, mod1},
        {modifier_super | modifier_shift, pc, mod4 | shift},
        {modifier_alt | modifier_control | modifier_shift | modifier_super, pc, mod1 | control | shift | mod4},
        {modifier_alt, bare, std::nullopt},
        {modifier_super | modifier_shift, bare, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(x_modifier_mask(c.modifiers, c.keymap), c.mask) << std::hex << c.modifiers;
}

TEST(GrabKeymap, each_lock_state_gets_a_variant_and_num_lock_only_when_it_is_a_mod_of_its_own)
{
    struct Case {
        unsigned mask, numlock;
        std::vector<unsigned> variants;
    };
    // With mask mod4|shift and Num Lock on mod2, the variants come in the order mask, plus Lock,
    // plus mod2, plus mod2|Lock. With numlock 0 only the first two remain.
    const Case cases[] = {
        {mod4, 0, {mod4, mod4 | lock}},
        {mod4 | shift, mod2, {mod4 | shift, mod4 | shift | lock, mod4 | shift | mod2, mod4 | shift | mod2 | lock}},
        {0, mod2, {0, lock, mod2, mod2 | lock}},
        // Num Lock sharing Super's mod is already in the mask.
        {mod4, mod4, {mod4, mod4 | lock}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lock_variants(c.mask, c.numlock), c.variants) << std::hex << c.mask << " " << c.numlock;
}

TEST(GrabKeymap, a_grab_is_placed_only_where_the_keymap_has_its_key_and_modifiers)
{
    GrabKeymap keymap;
    // KeyJ resolves to keycode 44, the one added here under AC07.
    keymap.add_key("AC07", 44);
    keymap.add_key("SPCE", 65);
    keymap.super = mod4;
    keymap.numlock = mod2;

    auto placed = place_key_grab("KeyJ", modifier_super | modifier_shift, keymap);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->code, "KeyJ");
    EXPECT_EQ(placed->modifiers, modifier_super | modifier_shift);
    EXPECT_EQ(placed->keycode, 44);
    EXPECT_EQ(placed->mask, mod4 | shift);
    // The variants must be exactly what lock_variants gives for the placed mask and this keymap's
    // numlock.
    EXPECT_EQ(placed->variants, lock_variants(mod4 | shift, mod2));

    struct Refused {
        const char* code;
        std::uint32_t modifiers;
    };
    // Each refusal comes from a failed lookup of key, modifier or code. Codes are case sensitive,
    // as "keyj" shows.
    const Refused refused[] = {
        {"KeyK", modifier_super},     // no such key on this keymap
        {"KeyJ", modifier_alt},       // no key sets Alt
        {"Hyper", modifier_super},    // no such code
        {"keyj", modifier_super},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(place_key_grab(c.code, c.modifiers, keymap)) << c.code;
}

TEST(GrabKeymap, variants_beyond_another_grab_are_those_it_does_not_hold_on_the_same_key)
{
    // Fields in order: code, modifiers, keycode, mask, variants.
    const KeyGrab with_numlock{"KeyJ", 0, 44, mod4, {mod4, mod4 | lock, mod4 | mod2, mod4 | mod2 | lock}};
    const KeyGrab plain{"KeyJ", 0, 44, mod4, {mod4, mod4 | lock}};
    const KeyGrab elsewhere{"KeyK", 0, 45, mod4, {mod4, mod4 | lock}};
    struct Case {
        const char* what;
        const KeyGrab& grab;
        const KeyGrab* other;
        std::vector<unsigned> beyond;
    };
    // with_numlock measured against plain keeps only the two mod2 variants that plain lacks. The
    // reverse direction is empty, because every variant of plain is already held.
    const Case cases[] = {
        {"no other grab", plain, nullptr, {mod4, mod4 | lock}},
        {"Num Lock gone from the keymap", with_numlock, &plain, {mod4 | mod2, mod4 | mod2 | lock}},
        {"Num Lock new on the keymap", plain, &with_numlock, {}},
        {"the same variants", plain, &plain, {}},
        {"another key", plain, &elsewhere, {mod4, mod4 | lock}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(variants_beyond(c.grab, c.other), c.beyond) << c.what;
}

TEST(GrabKeymap, a_shortcut_matches_whatever_the_locks_group_and_buttons_are)
{
    // A pointer button bit and a keyboard group bit, which lie outside the modifier bits and must
    // be dropped.
    constexpr unsigned button1 = 1u << 8, group2 = 1u << 13;
    struct Case {
        unsigned state, numlock, expected;
    };
    // In the second case, Lock and mod2 (Num Lock's mod) are cleared, which leaves mod4|shift.
    const Case cases[] = {
        {mod4 | shift, mod2, mod4 | shift},
        {mod4 | shift | lock | mod2, mod2, mod4 | shift},
        {mod4 | group2 | button1, mod2, mod4},
        {control | mod1 | mod3 | mod5, 0, control | mod1 | mod3 | mod5},
        // Without Num Lock on its own mod, Mod2 is a modifier like another.
        {mod4 | mod2, 0, mod4 | mod2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcut_state(c.state, c.numlock), c.expected) << std::hex << c.state;
}

}  // namespace
