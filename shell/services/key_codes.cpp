#include "shell/key_codes.h"

#include <array>

namespace shell {

namespace {

// In enumeration order, so that a key's number is its index here.
constexpr std::array<std::string_view, key_code_count> key_names = {
    "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "Equal", "IntlBackslash", "IntlRo", "IntlYen",
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ",
    "Minus", "Period", "Quote", "Semicolon", "Slash",
    "AltLeft", "AltRight", "Backspace", "CapsLock", "ContextMenu", "ControlLeft", "ControlRight", "Enter",
    "MetaLeft", "MetaRight", "ShiftLeft", "ShiftRight", "Space", "Tab",
};

// A name left out or out of place would shift every name after it.
static_assert(key_names.back() == "Tab");
static_assert(key_names[std::size_t(KeyCode::KeyA)] == "KeyA");
static_assert(key_names[std::size_t(KeyCode::KeyC)] == "KeyC");
static_assert(key_names[std::size_t(KeyCode::KeyJ)] == "KeyJ");
static_assert(key_names[std::size_t(KeyCode::KeyP)] == "KeyP");
static_assert(key_names[std::size_t(KeyCode::Space)] == "Space");

}  // namespace

std::string_view key_code_name(KeyCode key)
{
    const auto index = std::size_t(key);
    return index < key_names.size() ? key_names[index] : std::string_view{};
}

std::optional<KeyCode> key_code_from_name(std::string_view name)
{
    for (std::size_t index = 0; index < key_names.size(); ++index)
        if (key_names[index] == name)
            return KeyCode(index);
    return std::nullopt;
}

}  // namespace shell
