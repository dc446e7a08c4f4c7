#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/window.h"

namespace shell {

// Whom an event is for: every window, or the window of one label.
struct EventTarget {
    std::optional<std::string> label;  // nothing: any window

};

// The pages' subscriptions to native events. Each subscription names the page callback to
// call, so an event reaches a page as a call of that callback.
class EventRegistry {
public:
    struct Listener {
        std::uint32_t id;
        std::string event;
        WindowId window;
        std::string window_label;
        EventTarget target;
        std::uint32_t callback;
    };

    // Gives the subscription's id.
    std::uint32_t listen(std::string event, WindowId window, std::string window_label,
                         EventTarget target, std::uint32_t callback);
    // Ends a subscription of this window; an unknown id is not an error.
    void unlisten(const std::string& event, WindowId window, std::uint32_t id);

    // Ends every subscription of this window: its page is gone, and the callbacks the
    // subscriptions name mean nothing to the page that replaces it.
    void forget_window(WindowId window);

    // The subscriptions that an event of this name sent to `target` reaches.
    std::vector<Listener> listeners_for(const std::string& event, const EventTarget& target) const;

private:
    std::vector<Listener> m_listeners;
    std::uint32_t m_next_id = 1;
};

// The payload a page callback receives for one event: {event, id, payload}.
nlohmann::json event_message(const std::string& event, std::uint32_t listener, const nlohmann::json& payload);

}  // namespace shell
