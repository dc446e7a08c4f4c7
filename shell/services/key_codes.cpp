/*
 * Maps each KeyCode to its W3C code name and to the XKB name of the same physical key through one
 * constexpr table whose row index is the key's number. The lookups by key check that index against
 * the table size and give an empty view outside it. The lookup by name scans the rows. The
 * static_asserts tie the table order to the enumeration at compile time, so a row out of place
 * stops the build instead of misnaming keys.
 */
#include "shell/services/key_codes.h"

#include <array>

namespace shell {

namespace {

// Both fields view string literals, so the views that the lookups return stay valid for the whole
// program.
struct KeyNames {
    std::string_view code;  // W3C UI Events `code`
    std::string_view xkb;   // XKB key name of the same physical key
};

// In enumeration order, so that a key's number is its index here. The XKB names are those of
// the keycodes sections every keymap includes (evdev, xfree86), so they name places on the
// keyboard, whatever the layout prints on them.
constexpr std::array<KeyNames, key_code_count> key_names = {{
    {"Backquote", "TLDE"}, {"Backslash", "BKSL"}, {"BracketLeft", "AD11"}, {"BracketRight", "AD12"},
    {"Comma", "AB08"},
    {"Digit0", "AE10"}, {"Digit1", "AE01"}, {"Digit2", "AE02"}, {"Digit3", "AE03"}, {"Digit4", "AE04"},
    {"Digit5", "AE05"}, {"Digit6", "AE06"}, {"Digit7", "AE07"}, {"Digit8", "AE08"}, {"Digit9", "AE09"},
    {"Equal", "AE12"}, {"IntlBackslash", "LSGT"}, {"IntlRo", "AB11"}, {"IntlYen", "AE13"},
    {"KeyA", "AC01"}, {"KeyB", "AB05"}, {"KeyC", "AB03"}, {"KeyD", "AC03"}, {"KeyE", "AD03"},
    {"KeyF", "AC04"}, {"KeyG", "AC05"}, {"KeyH", "AC06"}, {"KeyI", "AD08"}, {"KeyJ", "AC07"},
    {"KeyK", "AC08"}, {"KeyL", "AC09"}, {"KeyM", "AB07"}, {"KeyN", "AB06"}, {"KeyO", "AD09"},
    {"KeyP", "AD10"}, {"KeyQ", "AD01"}, {"KeyR", "AD04"}, {"KeyS", "AC02"}, {"KeyT", "AD05"},
    {"KeyU", "AD07"}, {"KeyV", "AB04"}, {"KeyW", "AD02"}, {"KeyX", "AB02"}, {"KeyY", "AD06"},
    {"KeyZ", "AB01"},
    {"Minus", "AE11"}, {"Period", "AB09"}, {"Quote", "AC11"}, {"Semicolon", "AC10"}, {"Slash", "AB10"},
    {"AltLeft", "LALT"}, {"AltRight", "RALT"}, {"Backspace", "BKSP"}, {"CapsLock", "CAPS"},
    {"ContextMenu", "COMP"}, {"ControlLeft", "LCTL"}, {"ControlRight", "RCTL"}, {"Enter", "RTRN"},
    {"MetaLeft", "LWIN"}, {"MetaRight", "RWIN"}, {"ShiftLeft", "LFSH"}, {"ShiftRight", "RTSH"},
    {"Space", "SPCE"}, {"Tab", "TAB"},
    {"Convert", "HENK"}, {"KanaMode", "HKTG"}, {"Lang1", "HNGL"}, {"Lang2", "HJCV"},
    {"NonConvert", "MUHE"},
    {"Delete", "DELE"}, {"End", "END"}, {"Help", "HELP"}, {"Home", "HOME"}, {"Insert", "INS"},
    {"PageDown", "PGDN"}, {"PageUp", "PGUP"},
    {"ArrowDown", "DOWN"}, {"ArrowLeft", "LEFT"}, {"ArrowRight", "RGHT"}, {"ArrowUp", "UP"},
    {"NumLock", "NMLK"}, {"Numpad0", "KP0"}, {"Numpad1", "KP1"}, {"Numpad2", "KP2"}, {"Numpad3", "KP3"},
    {"Numpad4", "KP4"}, {"Numpad5", "KP5"}, {"Numpad6", "KP6"}, {"Numpad7", "KP7"}, {"Numpad8", "KP8"},
    {"Numpad9", "KP9"}, {"NumpadAdd", "KPAD"}, {"NumpadDecimal", "KPDL"}, {"NumpadDivide", "KPDV"},
    {"NumpadEnter", "KPEN"}, {"NumpadEqual", "KPEQ"}, {"NumpadMultiply", "KPMU"},
    {"NumpadSubtract", "KPSU"},
    {"Escape", "ESC"}, {"F1", "FK01"}, {"F2", "FK02"}, {"F3", "FK03"}, {"F4", "FK04"}, {"F5", "FK05"},
    {"F6", "FK06"}, {"F7", "FK07"}, {"F8", "FK08"}, {"F9", "FK09"}, {"F10", "FK10"}, {"F11", "FK11"},
    {"F12", "FK12"}, {"PrintScreen", "PRSC"}, {"ScrollLock", "SCLK"}, {"Pause", "PAUS"},
}};

// A name left out or out of place would shift every name after it.
static_assert(key_names.back().code == "Pause");
// With fewer rows than key_code_count, the array fills its tail with empty names, so the check on
// back() fails. These spot checks cover the keys whose numbers shortcut ids carry: KeyJ must sit
// at index 28.
static_assert(key_names[std::size_t(KeyCode::KeyA)].code == "KeyA");
static_assert(key_names[std::size_t(KeyCode::KeyC)].code == "KeyC");
static_assert(key_names[std::size_t(KeyCode::KeyJ)].code == "KeyJ");
static_assert(key_names[std::size_t(KeyCode::KeyP)].code == "KeyP");
static_assert(key_names[std::size_t(KeyCode::Space)].code == "Space");
static_assert(key_names[std::size_t(KeyCode::Tab)].code == "Tab");
static_assert(key_names[std::size_t(KeyCode::F1)].code == "F1");

}  // namespace

std::string_view key_code_name(KeyCode key)
{
    // A KeyCode cast from a number at or above key_code_count gives an empty view instead of a
    // read past the table.
    const auto index = std::size_t(key);
    return index < key_names.size() ? key_names[index].code : std::string_view{};
}

std::optional<KeyCode> key_code_from_name(std::string_view name)
{
    // This is a linear, case-sensitive scan. "KeyJ" matches at index 28 and gives KeyCode::KeyJ,
    // because index and enum number are the same, while "keyj" gives nullopt.
    for (std::size_t index = 0; index < key_names.size(); ++index)
        if (key_names[index].code == name)
            return KeyCode(index);
    return std::nullopt;
}

std::string_view xkb_key_name(KeyCode key)
{
    const auto index = std::size_t(key);
    // An empty result finds no keycode in GrabKeymap::keycodes, since add_key never stores an
    // empty name.
    return index < key_names.size() ? key_names[index].xkb : std::string_view{};
}

}  // namespace shell
