#include "shell/services/global_shortcut.h"

namespace shell {

ShortcutCombo make_shortcut(std::uint32_t modifiers, KeyCode key)
{
    return {modifiers, key, modifiers << 16 | std::uint32_t(key)};
}

std::string shortcut_canonical_text(const ShortcutCombo&)
{
    return {};
}

GlobalShortcutService& GlobalShortcutService::set_shortcut_handler(Handler handler)
{
    m_handler = std::move(handler);
    return *this;
}

void GlobalShortcutService::attach(App& app)
{
    m_app = &app;
}

Outcome GlobalShortcutService::register_system_shortcut(const ShortcutCombo&)
{
    return Error{"not built yet"};
}

Outcome GlobalShortcutService::unregister_system_shortcut(const ShortcutCombo&)
{
    return Error{"not built yet"};
}

bool GlobalShortcutService::is_registered(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    return m_table.count(id) != 0;
}

void GlobalShortcutService::key_event(std::uint32_t, bool) {}

}  // namespace shell
