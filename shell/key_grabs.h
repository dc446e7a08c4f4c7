#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace shell {

// Modifier bits of a system-wide shortcut.
inline constexpr std::uint32_t modifier_alt = 0x01;
inline constexpr std::uint32_t modifier_control = 0x08;
inline constexpr std::uint32_t modifier_shift = 0x200;
inline constexpr std::uint32_t modifier_super = 0x2000;

// The one text of a grab the system refuses: another client holds the combination, or the
// keyboard has no such key.
inline Error key_grab_refused(std::string_view code)
{
    return Error{"RegisterEventHotKey failed for " + std::string(code), ErrorKind::Refused};
}

// The session gives no way to grab this combination at all (a Wayland session without
// XWayland or the desktop's shortcut portal, or a portal that has not bound it).
inline Error key_grabs_unavailable()
{
    return Error{"Global shortcuts are not available in this session", ErrorKind::Absent};
}

// A refusal or an absent facility can be lived with (the program runs without that
// shortcut); any other failure of the key grabs means the shortcut service itself does
// not work.
inline bool is_key_grab_refusal(const Error& error)
{
    return error.kind == ErrorKind::Refused || error.kind == ErrorKind::Absent;
}

// What the desktop is told of one shortcut the program may grab, where the desktop binds
// shortcuts itself: under `name`, shown as `description`, suggested as the combination.
struct ShortcutDescription {
    std::uint32_t id = 0;
    std::string name;
    std::string description;
    std::uint32_t modifiers = 0;
    std::string code;
};

// System-wide key grabs: the platform facility under the shortcut service.
class KeyGrabs {
public:
    // Called on the main thread, once per physical press and once per release.
    using Listener = std::function<void(std::uint32_t id, bool pressed)>;

    virtual ~KeyGrabs() = default;

    // Grabs the physical key (a W3C UI Events code such as "KeyJ", whatever the layout) with
    // exactly these modifiers under `id`; a refusal gives key_grab_refused(code).
    virtual Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) = 0;
    virtual Outcome ungrab(std::uint32_t id) = 0;
    virtual void set_listener(Listener listener) = 0;

    // Called on the main thread when the system binds a shortcut by itself after a grab of it
    // was refused as unavailable (a desktop whose user assigned the keys later), before any
    // press of it. Key grabs that never do so ignore it.
    using AvailableListener = std::function<void(std::uint32_t id)>;
    virtual void set_available_listener(AvailableListener) {}

    // Every shortcut the program may grab later, told once before the first grab. Key grabs
    // that take one combination at a time ignore it; a desktop that binds shortcuts as a set
    // binds them all here.
    virtual void describe(const std::vector<ShortcutDescription>&) {}
};

}  // namespace shell
