#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// Keys by their W3C UI Events `code` names, numbered in this enumeration's order.
enum class KeyCode : std::uint32_t {
    Backquote = 0, Backslash, BracketLeft, BracketRight, Comma,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Equal, IntlBackslash, IntlRo, IntlYen,
    KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
    KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
    Minus, Period, Quote, Semicolon, Slash,
    AltLeft, AltRight, Backspace, CapsLock, ContextMenu, ControlLeft, ControlRight, Enter,
    MetaLeft, MetaRight, ShiftLeft, ShiftRight, Space, Tab,
    // Added after the writing-system keys so that the numbers above stay as they are.
    Convert, KanaMode, Lang1, Lang2, NonConvert,
    Delete, End, Help, Home, Insert, PageDown, PageUp,
    ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
    NumLock, Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadAdd, NumpadDecimal, NumpadDivide, NumpadEnter, NumpadEqual, NumpadMultiply, NumpadSubtract,
    Escape, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, PrintScreen, ScrollLock, Pause,
};

inline constexpr std::size_t key_code_count = std::size_t(KeyCode::Pause) + 1;

// Shortcut ids carry these numbers, so they must not move.
static_assert(std::uint32_t(KeyCode::KeyA) == 19 && std::uint32_t(KeyCode::KeyC) == 21 &&
              std::uint32_t(KeyCode::KeyJ) == 28 && std::uint32_t(KeyCode::KeyP) == 34 &&
              std::uint32_t(KeyCode::Space) == 62);

// The W3C code name, such as "KeyJ" or "Space"; empty for a number outside the enumeration.
std::string_view key_code_name(KeyCode key);
// The key of an exact, case-sensitive code name.
std::optional<KeyCode> key_code_from_name(std::string_view name);
// The XKB name of the physical key at that place on a PC keyboard ("AC07" for KeyJ, "SPCE"
// for Space), which a keymap's keycodes section numbers; empty outside the enumeration.
std::string_view xkb_key_name(KeyCode key);

}  // namespace shell
