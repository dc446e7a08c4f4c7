/*
 * Keeps grabs in a map by id and delivers presses only through the set listener. Ids bound by the
 * desktop grab successfully even when grabbing is unavailable.
 */
#include "shell/memory/memory_key_grabs.h"

namespace shell {

Outcome MemoryKeyGrabs::grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code)
{
    if (!available && !bound_by_desktop.contains(id))
        return key_grabs_unavailable();
    // A code marked false in held_elsewhere is not refused.
    if (auto held = held_elsewhere.find(std::string(code)); held != held_elsewhere.end() && held->second)
        return key_grab_refused(code);
    grabs[id] = {modifiers, std::string(code)};
    return Outcome::success();
}

Outcome MemoryKeyGrabs::ungrab(std::uint32_t id)
{
    grabs.erase(id);
    return Outcome::success();
}

void MemoryKeyGrabs::press(std::uint32_t id, bool pressed)
{
    if (grabs.count(id) && m_listener)
        m_listener(id, pressed);
}

void MemoryKeyGrabs::bind_by_desktop(std::uint32_t id)
{
    // Only the first binding of an id notifies the available listener.
    if (bound_by_desktop.insert(id).second && m_available)
        m_available(id);
}

void MemoryKeyGrabs::activate(std::uint32_t id, bool pressed)
{
    bind_by_desktop(id);
    if (m_listener)
        m_listener(id, pressed);
}

}  // namespace shell
