#include "base/utf8.h"

#include <cstdint>

namespace base {

namespace {

// Length of the well-formed sequence at the start of `s`, or 0 with `valid_prefix` set to
// how many leading bytes belong to the ill-formed subsequence to replace (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t& valid_prefix)
{
    auto byte = [&](std::size_t i) { return std::uint8_t(s[i]); };
    std::uint8_t b0 = byte(0);
    valid_prefix = 1;
    if (b0 < 0x80)
        return 1;
    std::size_t need;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= s.size())
            return 0;
        std::uint8_t b = byte(i);
        std::uint8_t min = i == 1 ? lo : 0x80;
        std::uint8_t max = i == 1 ? hi : 0xBF;
        if (b < min || b > max)
            return 0;
        valid_prefix = i + 1;
    }
    return need;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        std::size_t prefix;
        std::size_t n = sequence_length(bytes, prefix);
        if (n == 0)
            return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t prefix;
        std::size_t n = sequence_length(bytes, prefix);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(prefix);
        } else {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }
    return out;
}

}  // namespace base
