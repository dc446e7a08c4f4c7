// The label patterns of the permission tables: window, web-view and URL patterns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace shell {

// A compiled window, web-view or URL pattern. It must match the whole text, case-sensitively:
// "*" stands for any run of bytes, "?" for one byte (labels are ASCII), "\" takes the next
// character literally; every other character stands for itself.
class GlobPattern {
public:
    bool matches(std::string_view text) const;
    const std::string& text() const { return m_text; }

private:
    friend base::Result<GlobPattern> parse_glob(std::string_view pattern);

    struct Token {
        enum class Kind { Literal, AnyChar, AnyRun };
        Kind kind;
        char literal = 0;
    };

    std::string m_text;
    std::vector<Token> m_tokens;
};

// Fails for an empty pattern and for one that ends in a lone "\".
base::Result<GlobPattern> parse_glob(std::string_view pattern);

}  // namespace shell
