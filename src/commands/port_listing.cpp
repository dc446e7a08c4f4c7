#include "commands/port_listing.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "commands/tool_text.h"
#include "base/utf8.h"

namespace plovet::commands {

namespace {

constexpr std::size_t address_field = 8;  // the ninth column, NAME
constexpr std::string_view listen_state = "(LISTEN)";

// An optional single "+" then one or more ASCII digits, at most `max`.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

// The lines of the text: split at line feeds, a carriage return before one dropped with it,
// nothing after a final line feed.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<PortEntry> parse_line(std::string_view line)
{
    std::vector<std::string_view> fields = split_white_space(line);
    if (fields.size() <= address_field)
        return std::nullopt;
    auto pid = parse_decimal(fields[1], std::numeric_limits<std::uint32_t>::max());
    if (!pid)
        return std::nullopt;
    std::string_view address = fields[address_field];
    while (address.ends_with(listen_state))
        address.remove_suffix(listen_state.size());
    std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto port = parse_decimal(address.substr(colon + 1), std::numeric_limits<std::uint16_t>::max());
    if (!port)
        return std::nullopt;
    return PortEntry{std::uint16_t(*port), std::uint32_t(*pid), std::string(fields[0]), std::string(address)};
}

}  // namespace

std::vector<PortEntry> parse_port_listing(std::string_view lsof_output)
{
    const std::string text = base::decode_utf8_lossy(lsof_output);
    std::vector<std::string_view> lines = split_lines(text);

    std::vector<PortEntry> entries;
    for (std::size_t i = 1; i < lines.size(); ++i)  // line 0 is the header
        if (auto entry = parse_line(lines[i]))
            entries.push_back(std::move(*entry));

    std::stable_sort(entries.begin(), entries.end(),
                     [](const PortEntry& a, const PortEntry& b) { return a.port < b.port; });

    // One socket can be listed once per process that holds it (a forked server, several file
    // descriptors); adjacent repeats say nothing new. The process name is not compared.
    std::vector<PortEntry> kept;
    for (auto& entry : entries) {
        if (!kept.empty() && kept.back().port == entry.port && kept.back().pid == entry.pid &&
            kept.back().address == entry.address)
            continue;
        kept.push_back(std::move(entry));
    }
    return kept;
}

std::string port_entries_json(const std::vector<PortEntry>& entries)
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& entry : entries)
        array.push_back({{"port", entry.port}, {"pid", entry.pid}, {"process", entry.process},
                         {"address", entry.address}});
    return array.dump();
}

base::Result<std::vector<PortEntry>> list_ports(shell::ProcessRunner& runner)
{
    auto run = runner.run("lsof", {"-nP", "-iTCP", "-sTCP:LISTEN"}, shell::ChildOutput::Capture);
    if (!run.ok())
        return base::Error{"Could not execute lsof: " + run.error().text};
    const shell::ProcessRun& lsof = run.value();
    if (!lsof.succeeded()) {
        // lsof ends with status 1 and writes nothing when no TCP socket listens at all; that
        // is an empty listing, not a failure.
        if (lsof.end == shell::ProcessRun::End::Exited && lsof.exit_code == 1 && lsof.stdout_bytes.empty() &&
            lsof.stderr_bytes.empty())
            return std::vector<PortEntry>{};
        std::string message = tool_message(lsof.stderr_bytes);
        // A signal ends lsof without a word (the out-of-memory killer, a user's kill): say
        // which, rather than answer an empty text that the page shows as nothing.
        if (message.empty() && lsof.end == shell::ProcessRun::End::Signalled)
            return base::Error{"Could not execute lsof: " + ended_by_signal("lsof", lsof.signal)};
        return base::Error{message};
    }
    return parse_port_listing(lsof.stdout_bytes);
}

}  // namespace plovet::commands
