#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/logic/process.h"
#include "base/result.h"

namespace plovet::commands {

// One listening TCP socket.
struct PortEntry {
    std::uint16_t port = 0;
    std::uint32_t pid = 0;
    std::string process;
    std::string address;

    bool operator==(const PortEntry&) const = default;
};

// The entries of `lsof -nP -iTCP -sTCP:LISTEN` output (raw bytes), header line dropped,
// lines that do not fit skipped, sorted by port (stable) and with adjacent entries equal in
// port, pid and address reduced to the first.
std::vector<PortEntry> parse_port_listing(std::string_view lsof_output);

// The page's form: a compact array of {"port","pid","process","address"} objects.
std::string port_entries_json(const std::vector<PortEntry>& entries);

// How long one run of lsof may take: on a machine with a dead network mount it can hang
// for good, and the program waits for it.
constexpr std::chrono::milliseconds lsof_time_limit{10'000};

// Runs lsof and parses what it lists. Errors: "Could not execute lsof: {system error}" (also
// "Could not execute lsof: lsof did not finish within 10 s" from a runner with that limit),
// or lsof's trimmed standard error when it fails.
base::Result<std::vector<PortEntry>> list_ports(shell::ProcessRunner& runner);

}  // namespace plovet::commands
