/*
 * Keeps the page's event listeners in a single list in registration order, each with an id, event
 * name, window, label, target and callback number. listen hands out ids from a counter that only
 * rises, unlisten and forget_window remove entries, and listeners_for picks the entries an emitted
 * event reaches, whose ids event_message puts in each message.
 */
#include "shell/events.h"

#include <algorithm>

namespace shell {

std::uint32_t EventRegistry::listen(std::string event, WindowId window, std::string window_label,
                                    EventTarget target, std::uint32_t callback)
{
    // Ids are not reused until the unsigned counter wraps, so a stale eventId does not remove a
    // newer listener.
    const std::uint32_t id = m_next_id++;
    m_listeners.push_back({id, std::move(event), window, std::move(window_label), std::move(target), callback});
    return id;
}

void EventRegistry::unlisten(const std::string& event, WindowId window, std::uint32_t id)
{
    std::erase_if(m_listeners, [&](const Listener& l) {
        return l.id == id && l.window == window && l.event == event;
    });
}

void EventRegistry::forget_window(WindowId window)
{
    std::erase_if(m_listeners, [&](const Listener& l) { return l.window == window; });
}

std::vector<EventRegistry::Listener> EventRegistry::listeners_for(const std::string& event,
                                                                  const EventTarget& target) const
{
    std::vector<Listener> found;
    for (const Listener& l : m_listeners) {
        if (l.event != event)
            continue;
        // A listener for any target hears every event of its name; one for a window hears
        // broadcasts and the events sent to that window.
        if (!l.target.label || !target.label || *target.label == *l.target.label)
            found.push_back(l);
    }
    return found;
}

nlohmann::json event_message(const std::string& event, std::uint32_t listener, const nlohmann::json& payload)
{
    return {{"event", event}, {"id", listener}, {"payload", payload}};
}

}  // namespace shell
