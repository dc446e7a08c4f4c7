#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "shell/result.h"

namespace shell {

// Modifier bits of a system-wide shortcut.
inline constexpr std::uint32_t modifier_alt = 0x01;
inline constexpr std::uint32_t modifier_control = 0x08;
inline constexpr std::uint32_t modifier_shift = 0x200;
inline constexpr std::uint32_t modifier_super = 0x2000;

// System-wide key grabs: the platform facility under the shortcut service.
class KeyGrabs {
public:
    // Called on the main thread, once per physical press and once per release.
    using Listener = std::function<void(std::uint32_t id, bool pressed)>;

    virtual ~KeyGrabs() = default;

    // Grabs the key (a W3C UI Events code such as "KeyJ") with exactly these modifiers under
    // `id`. A grab the system refuses gives "RegisterEventHotKey failed for {code}".
    virtual Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) = 0;
    virtual Outcome ungrab(std::uint32_t id) = 0;
    virtual void set_listener(Listener listener) = 0;
};

}  // namespace shell
