/*
 * Keeps a chain of live user-action scopes, each linked to the one it opened inside, so the newest
 * is the current action; scopes must end in reverse order of creation. Also reads a startup id's
 * time.
 */
#include "shell/gtk/user_action.h"

#include <cstdlib>
#include <utility>

namespace shell::gtk {

namespace {

UserActionScope* innermost = nullptr;

}  // namespace

UserActionScope::UserActionScope(UserAction action) : m_action(std::move(action)), m_outer(innermost)
{
    innermost = this;
}

UserActionScope::~UserActionScope()
{
    innermost = m_outer;
}

UserAction* current_user_action()
{
    return innermost ? &innermost->m_action : nullptr;
}

void take_startup_id()
{
    if (innermost)
        innermost->m_taken = true;
}

guint32 startup_id_time(const std::string& startup_id)
{
    const auto at = startup_id.rfind("_TIME");
    if (at == std::string::npos)
        return 0;
    const char* digits = startup_id.c_str() + at + 5;
    char* end = nullptr;
    const unsigned long long time = std::strtoull(digits, &end, 10);
    // "a_TIME123" gives 123; "a_TIME12x", "a_TIME" or a time above G_MAXUINT32 gives 0.
    return end != digits && *end == '\0' && time <= G_MAXUINT32 ? guint32(time) : 0;
}

}  // namespace shell::gtk
