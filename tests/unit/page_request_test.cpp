/*
 * `parse_page_request` is the strict reader. It either returns the name, arguments and key, or
 * refuses with a text that begins "Page call refused:". Size and nesting limits are checked
 * alongside JSON validity.
 */
#include <gtest/gtest.h>

#include "shell/page_request.h"

namespace {

using nlohmann::json;
using shell::parse_page_request;

TEST(PageRequest, reads_the_name_arguments_and_key)
{
    struct Case {
        std::string text;
        std::string name;
        json args;
        std::string key;
    };
    // A non-string key becomes empty instead of causing a refusal. Brackets inside a JSON string,
    // like "[[[{", do not count toward nesting.
    const Case cases[] = {
        {R"({"cmd":"kill_port","args":{"port":8080},"key":"k"})", "kill_port", {{"port", 8080}}, "k"},
        {R"({"cmd":"list_ports"})", "list_ports", json::object(), ""},
        {R"({"cmd":"list_ports","key":7,"args":{"s":"[[[{"}})", "list_ports", {{"s", "[[[{"}}, ""},
    };
    for (const auto& c : cases) {
        auto request = parse_page_request(c.text);
        ASSERT_TRUE(request.ok()) << c.text << ": " << request.error().text;
        EXPECT_EQ(request.value().name, c.name);
        EXPECT_EQ(request.value().args, c.args);
        EXPECT_EQ(request.value().key, c.key);
    }
}

TEST(PageRequest, refuses_what_is_not_a_call_with_a_clear_text)
{
    // The "args" string alone is exactly the limit in bytes, so the framing around it pushes the
    // message past 8388608.
    const std::string too_large = R"({"cmd":"x","args":")" + std::string(shell::page_request_size_limit, 'a') + "\"}";
    // The outer object plus 128 arrays is 129 levels, which is refused; with 127 arrays the total
    // is 128, which is accepted below.
    const std::string deep = R"({"cmd":"x","args":)" + std::string(128, '[') + std::string(128, ']') + "}";
    const std::string deepest_allowed = R"({"cmd":"x","args":)" + std::string(127, '[') + std::string(127, ']') + "}";
    struct Case {
        std::string text;
        const char* error;
    };
    // A million unclosed brackets are reported as too deep, not as invalid JSON. A NUL byte after
    // the object, with or without text following it, makes the message invalid.
    const Case cases[] = {
        {too_large, "Page call refused: the message is larger than the limit of 8388608 bytes"},
        {deep, "Page call refused: the message is nested deeper than 128 levels"},
        {std::string(1'000'000, '['), "Page call refused: the message is nested deeper than 128 levels"},
        {"", "Page call refused: the message is not valid JSON"},
        {R"({"cmd":"x")", "Page call refused: the message is not valid JSON"},
        {std::string(R"({"cmd":"list_ports"})") + '\0' + "junk", "Page call refused: the message is not valid JSON"},
        {std::string(R"({"cmd":"list_ports"})") + '\0', "Page call refused: the message is not valid JSON"},
        {"[1,2]", "Page call refused: the message is not an object"},
        {R"("list_ports")", "Page call refused: the message is not an object"},
        {R"({"cmd":{},"args":{}})", "Page call refused: the command name is not a text"},
        {R"({"args":{}})", "Page call refused: the command name is not a text"},
    };
    for (const auto& c : cases) {
        auto request = parse_page_request(c.text);
        ASSERT_FALSE(request.ok()) << c.text.substr(0, 80);
        EXPECT_EQ(request.error().text, c.error) << c.text.substr(0, 80);
    }
    // Confirms that 128 levels is within the limit, so the limit is inclusive.
    EXPECT_TRUE(parse_page_request(deepest_allowed).ok());
}

}  // namespace
