#pragma once

#include "commands/kill_sequence.h"
#include "shell/app.h"
#include "shell/logic/process.h"

namespace plovet::commands {

// What the commands run programs with and how they wait, kept as application state; an
// application that holds none uses the system's runners, each with its tool's time limit,
// and really sleeps.
struct CommandEnvironment {
    shell::ProcessRunner& lsof;
    shell::ProcessRunner& kill;
    SleepFunction sleep;
};

// The program's page commands. Answers whether the call was one of them; a call that is
// has had its one reply.
bool dispatch_command(shell::App& app, shell::CommandCall& call);

}  // namespace plovet::commands
