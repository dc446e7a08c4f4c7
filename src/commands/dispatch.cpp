#include "commands/dispatch.h"

namespace plovet::commands {

bool dispatch_command(shell::App&, shell::CommandCall&)
{
    // No command is handled yet; the shell answers "Command {} not found".
    return false;
}

}  // namespace plovet::commands
