/*
 * Parses semantic version text into a shell::Version. It first cuts off the build metadata after
 * the first '+', then the pre-release after the first '-' of what is left. The remaining core is
 * split at its first two dots into three numeric parts. Any failure returns nothing, never a
 * half-filled version.
 */
#include "config/version.h"

#include <charconv>

namespace plovet::config {

namespace {

// Only ASCII digits, ASCII letters and the hyphen are allowed.
bool is_identifier_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // An empty string is not all digits, so empty parts are never read as numbers.
    return !s.empty();
}

// Dot-separated identifiers, none empty; numeric ones of the pre-release part without leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero)
{
    if (text.empty())
        return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        // With no dot left, npos as the length takes the rest of the text: for "rc.1" the second
        // pass reads "1".
        std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (part.empty())
            return false;
        for (char c : part)
            if (!is_identifier_char(c))
                return false;
        // Only pre-release identifiers are checked for leading zeros: "alpha.01" is refused, while
        // build metadata "001" passes.
        if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part[0] == '0')
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

std::optional<std::uint64_t> numeric_part(std::string_view s)
{
    // "0" is accepted, but "00" and "01" are refused. A value too large for 64 bits makes
    // from_chars report an error, and that also gives nothing.
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<shell::Version> parse_version(std::string_view text)
{
    shell::Version version;
    // The split is at the first '+', so "1.0.0+a+b" keeps "a+b" as build metadata, which then
    // fails because '+' is not an identifier character.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        std::string_view build = text.substr(plus + 1);
        if (!valid_identifiers(build, false))
            return std::nullopt;
        version.build_metadata = build;
        text = text.substr(0, plus);
    }
    // The split is at the first '-', so "1.0.0-rc-1" gives the pre-release "rc-1", whose hyphen is
    // allowed.
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        std::string_view pre = text.substr(dash + 1);
        if (!valid_identifiers(pre, true))
            return std::nullopt;
        version.pre_release = pre;
        text = text.substr(0, dash);
    }
    std::size_t first = text.find('.');
    std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    auto major = numeric_part(text.substr(0, first));
    auto minor = numeric_part(text.substr(first + 1, second - first - 1));
    auto patch = numeric_part(text.substr(second + 1));
    if (!major || !minor || !patch)
        return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

}  // namespace plovet::config
