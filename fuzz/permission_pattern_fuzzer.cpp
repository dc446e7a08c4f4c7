// The label pattern matcher against a plain dynamic-programming matcher written from the
// pattern's rules: "*" any run of bytes, "?" one byte, "\" the next byte literally, the
// whole text matched, case-sensitively.
//
// Input: the pattern (a libFuzzer random-length string), then the text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "shell/config/permission_pattern.h"
#include "fuzz/check.h"

namespace {

struct Token {
    enum { Literal, One, Run } kind;
    char literal;
};

std::optional<std::vector<Token>> tokens_of(const std::string& pattern)
{
    if (pattern.empty())
        return std::nullopt;
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*')
            tokens.push_back({Token::Run, 0});
        else if (pattern[i] == '?')
            tokens.push_back({Token::One, 0});
        else if (pattern[i] != '\\')
            tokens.push_back({Token::Literal, pattern[i]});
        else if (++i < pattern.size())
            tokens.push_back({Token::Literal, pattern[i]});
        else
            return std::nullopt;
    }
    return tokens;
}

// matched[t][a]: the first t tokens match the first a bytes.
bool reference_match(const std::vector<Token>& tokens, const std::string& text)
{
    std::vector<std::vector<bool>> matched(tokens.size() + 1, std::vector<bool>(text.size() + 1));
    matched[0][0] = true;
    for (std::size_t t = 1; t <= tokens.size(); ++t) {
        const Token& token = tokens[t - 1];
        for (std::size_t a = 0; a <= text.size(); ++a) {
            if (token.kind == Token::Run)
                matched[t][a] = matched[t - 1][a] || (a > 0 && matched[t][a - 1]);
            else if (a > 0)
                matched[t][a] = matched[t - 1][a - 1] && (token.kind == Token::One || token.literal == text[a - 1]);
        }
    }
    return matched[tokens.size()][text.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string pattern = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRandomLengthString(512);

    auto glob = shell::parse_glob(pattern);
    auto tokens = tokens_of(pattern);
    fuzz_check(glob.ok() == tokens.has_value(), "a pattern accepted or refused against its rules");
    if (!glob.ok())
        return 0;
    fuzz_check(glob.value().text() == pattern, "the pattern's text changed");
    fuzz_check(glob.value().matches(text) == reference_match(*tokens, text), "a match that the rules do not give");
    return 0;
}
