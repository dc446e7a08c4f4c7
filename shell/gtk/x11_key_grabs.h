#pragma once

#include "shell/key_grabs.h"

namespace shell::gtk {

// System-wide shortcuts as X11 key grabs on the root window; Command is Super.
class X11KeyGrabs final : public KeyGrabs {
public:
    Outcome grab(std::uint32_t id, std::uint32_t modifiers, std::string_view code) override;
    Outcome ungrab(std::uint32_t id) override;
    void set_listener(Listener listener) override { m_listener = std::move(listener); }

private:
    Listener m_listener;
};

}  // namespace shell::gtk
