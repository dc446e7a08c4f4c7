#include <gtest/gtest.h>

#include "base/utf8.h"

namespace {

TEST(Utf8, replaces_each_maximal_ill_formed_subsequence)
{
    struct Case {
        std::string input;
        std::string expected;
        bool valid;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"", "", true},
        {"plain ascii", "plain ascii", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"a\xFF" "b", "a" + r + "b", false},
        {"\xC3", r, false},                          // truncated at the end
        {"\xE2\x82" "x", r + "x", false},            // truncated three-byte sequence: one U+FFFD
        {"\xC0\xAF", r + r, false},                  // overlong: each byte on its own
        {"\xED\xA0\x80", r + r + r, false},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r, false},  // above U+10FFFF
        {"\xF0\x9F\x98", r, false},
        {"\x80\x80", r + r, false},                  // stray continuation bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::decode_utf8_lossy(c.input), c.expected) << c.input;
        EXPECT_EQ(base::is_valid_utf8(c.input), c.valid) << c.input;
    }
}

}  // namespace
