// The lsof listing parser against arbitrary bytes: whatever lsof (or a stand-in on PATH)
// writes, the listing comes out sorted by port with no adjacent repeats, and its JSON form
// is valid UTF-8 JSON with one object per entry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/port_listing.h"
#include "fuzz/check.h"
#include "base/utf8.h"

namespace {

// The number after the address's last colon, an optional "+" before it.
long port_of(std::string_view address)
{
    std::size_t colon = address.rfind(':');
    if (colon == std::string_view::npos)
        return -1;
    std::string_view digits = address.substr(colon + 1);
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || value > 65535)
            return -1;
        value = value * 10 + (c - '0');
    }
    return digits.empty() ? -1 : value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = plovet::commands::parse_port_listing(text);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        fuzz_check(!entry.process.empty() && !entry.address.empty(), "an entry without a name or address");
        fuzz_check(base::is_valid_utf8(entry.process) && base::is_valid_utf8(entry.address),
                   "an entry that is not valid UTF-8");
        fuzz_check(port_of(entry.address) == entry.port, "the port is not the address's own");
        if (i == 0)
            continue;
        const auto& before = entries[i - 1];
        fuzz_check(before.port <= entry.port, "entries out of port order");
        fuzz_check(!(before.port == entry.port && before.pid == entry.pid && before.address == entry.address),
                   "adjacent entries repeat one socket");
    }

    const auto json = nlohmann::json::parse(plovet::commands::port_entries_json(entries), nullptr, false);
    fuzz_check(json.is_array() && json.size() == entries.size(), "the JSON form lost entries");
    fuzz_check(plovet::commands::parse_port_listing(text) == entries, "two parses of one text differ");
    return 0;
}
