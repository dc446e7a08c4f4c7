#include "shortcuts/shortcuts.h"

namespace plovet::shortcuts {

shell::Result<shell::ShortcutCombo> shortcut_for_name(std::string_view name)
{
    return shell::Error{"Unknown shortcut: " + std::string(name)};
}

shell::Outcome register_named_shortcut(shell::App&, std::string_view)
{
    return shell::Outcome::success();
}

void handle_shortcut(shell::App&, const shell::ShortcutCombo&, shell::ShortcutEvent) {}

}  // namespace plovet::shortcuts
