/*
 * Compiles label patterns into tokens and matches text against them. parse_glob turns each
 * character into a literal, one-byte or any-run token, resolving backslash escapes, and keeps the
 * source text; matches walks those tokens over the text, backtracking only to the most recent
 * star.
 */
#include "shell/config/permission_pattern.h"

namespace shell {

base::Result<GlobPattern> parse_glob(std::string_view pattern)
{
    if (pattern.empty())
        return base::Error{"a label pattern must not be empty", base::ErrorKind::Invalid};
    GlobPattern glob;
    glob.m_text = pattern;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        using Kind = GlobPattern::Token::Kind;
        switch (char c = pattern[i]) {
        case '*':
            glob.m_tokens.push_back({Kind::AnyRun});
            break;
        case '?':
            glob.m_tokens.push_back({Kind::AnyChar});
            break;
        case '\\':
            // The escape consumes the next character, so a pattern ending in one backslash has
            // nothing to escape and fails.
            if (++i == pattern.size())
                return base::Error{"the label pattern `" + std::string(pattern) +
                                   "` ends in a lone `\\`",
                                   base::ErrorKind::Invalid};
            glob.m_tokens.push_back({Kind::Literal, pattern[i]});
            break;
        default:
            glob.m_tokens.push_back({Kind::Literal, c});
        }
    }
    return glob;
}

bool GlobPattern::matches(std::string_view text) const
{
    using Kind = Token::Kind;
    // Greedy match that, on a mismatch, lets the last "*" take one more character.
    std::size_t token = 0, at = 0;
    std::optional<std::size_t> star_token;
    std::size_t star_at = 0;
    while (at < text.size()) {
        if (token < m_tokens.size() && m_tokens[token].kind == Kind::AnyRun) {
            // Remember the star and the text position, and first let it match nothing.
            star_token = token++;
            star_at = at;
        } else if (token < m_tokens.size() &&
                   (m_tokens[token].kind == Kind::AnyChar || m_tokens[token].literal == text[at])) {
            ++token;
            ++at;
        } else if (star_token) {
            // Backtrack: the last star takes one more character. For "*b" on "ab", b fails against
            // a, then matching resumes at b and succeeds.
            token = *star_token + 1;
            at = ++star_at;
        } else {
            return false;
        }
    }
    // Trailing stars can match the empty rest.
    while (token < m_tokens.size() && m_tokens[token].kind == Kind::AnyRun)
        ++token;
    return token == m_tokens.size();
}

}  // namespace shell
