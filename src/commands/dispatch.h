#pragma once

#include "shell/app.h"

namespace plovet::commands {

// The program's page commands. Answers whether the call was one of them; a call that is
// has had its one reply.
bool dispatch_command(shell::App& app, shell::CommandCall& call);

}  // namespace plovet::commands
