#include "shell/services/global_shortcut.h"

namespace shell {

ShortcutCombo make_shortcut(std::uint32_t modifiers, KeyCode key)
{
    return {modifiers, key, modifiers << 16 | std::uint32_t(key)};
}

std::string shortcut_canonical_text(const ShortcutCombo& combo)
{
    struct Word {
        std::uint32_t bit;
        const char* text;
    };
    static constexpr Word words[] = {
        {modifier_shift, "shift+"},
        {modifier_control, "control+"},
        {modifier_alt, "alt+"},
        {modifier_super, "super+"},
    };
    std::string text;
    for (const Word& word : words)
        if (combo.modifiers & word.bit)
            text += word.text;
    text += key_code_name(combo.key);
    return text;
}

std::shared_ptr<GlobalShortcutService> GlobalShortcutService::set_shortcut_handler(Handler handler)
{
    m_handler = std::move(handler);
    return shared_from_this();
}

std::shared_ptr<GlobalShortcutService> GlobalShortcutService::set_registered_handler(RegisteredHandler handler)
{
    m_registered = std::move(handler);
    return shared_from_this();
}

std::shared_ptr<GlobalShortcutService> GlobalShortcutService::describe_shortcuts(
    std::vector<ShortcutDescription> shortcuts)
{
    m_descriptions = std::move(shortcuts);
    return shared_from_this();
}

void GlobalShortcutService::attach(App& app)
{
    m_app = &app;
    m_main_thread = std::this_thread::get_id();
    KeyGrabs& keys = app.platform().key_grabs();
    keys.set_listener([this](std::uint32_t id, bool pressed) { key_event(id, pressed); });
    keys.set_available_listener([this](std::uint32_t id) { shortcut_available(id); });
    if (!m_descriptions.empty())
        keys.describe(m_descriptions);
}

Outcome GlobalShortcutService::check_caller() const
{
    if (!m_app)
        return Error{"the shortcut service is not attached to an application"};
    // The key grabs belong to the event loop's connection, which is not thread-safe.
    if (std::this_thread::get_id() != m_main_thread)
        return Error{"shortcuts can only be registered on the main thread"};
    return Outcome::success();
}

Outcome GlobalShortcutService::register_system_shortcut(const ShortcutCombo& combo)
{
    PLOVET_TRY(check_caller());
    const std::string_view code = key_code_name(combo.key);
    if (code.empty())
        return Error{"no key has the code number " + std::to_string(std::uint32_t(combo.key)), ErrorKind::Invalid};

    std::lock_guard lock(m_mutex);
    Outcome grabbed = m_app->platform().key_grabs().grab(combo.id, combo.modifiers, code);
    if (!grabbed.ok()) {
        // The desktop may bind it later by itself (its user assigns the keys there).
        if (grabbed.error().kind == ErrorKind::Absent && !m_table.contains(combo.id))
            m_waiting.insert_or_assign(combo.id, combo);
        return grabbed;
    }
    m_waiting.erase(combo.id);
    m_table.insert_or_assign(combo.id, combo);
    return Outcome::success();
}

Outcome GlobalShortcutService::unregister_system_shortcut(const ShortcutCombo& combo)
{
    PLOVET_TRY(check_caller());

    std::lock_guard lock(m_mutex);
    // Switched off: a later binding by the desktop must not bring it back.
    m_waiting.erase(combo.id);
    if (!m_table.contains(combo.id))
        return Outcome::success();
    PLOVET_TRY(m_app->platform().key_grabs().ungrab(combo.id));
    m_table.erase(combo.id);
    return Outcome::success();
}

bool GlobalShortcutService::is_registered(std::uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    return m_table.contains(id);
}

void GlobalShortcutService::key_event(std::uint32_t id, bool pressed)
{
    std::lock_guard lock(m_mutex);
    auto entry = m_table.find(id);
    // The system may still deliver a key that was unregistered a moment ago.
    if (entry == m_table.end() || !m_handler)
        return;
    // A copy, so the handler's argument stays valid whatever happens to the table.
    const ShortcutCombo combo = entry->second;
    m_handler(*m_app, combo, {id, pressed ? ShortcutState::Pressed : ShortcutState::Released});
}

void GlobalShortcutService::shortcut_available(std::uint32_t id)
{
    ShortcutCombo combo;
    {
        std::lock_guard lock(m_mutex);
        auto waiting = m_waiting.find(id);
        if (waiting == m_waiting.end())
            return;
        combo = waiting->second;
        // Asked again as a registration would be; the system now says yes.
        if (!m_app->platform().key_grabs().grab(combo.id, combo.modifiers, key_code_name(combo.key)).ok())
            return;
        m_waiting.erase(waiting);
        m_table.insert_or_assign(combo.id, combo);
    }
    // Outside the lock: the handler may tell the pages, which may register in turn.
    if (m_registered)
        m_registered(*m_app, combo);
}

}  // namespace shell
