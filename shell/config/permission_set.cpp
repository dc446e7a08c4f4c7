/*
 * Joins module and command into a page's call name: event and emit give plugin:event|emit.
 */
#include "shell/config/permission_set.h"

namespace shell {

std::string shell_command_name(std::string_view module, std::string_view command)
{
    std::string name = "plugin:";
    name.append(module).append("|").append(command);
    return name;
}

}  // namespace shell
