/*
 * `read_page_message` never reports an error. It reads "cmd", "key" and "args" from a JSON text
 * and leaves each part empty when it is missing, has another type, or the text is not a parseable
 * JSON object.
 */
#include <gtest/gtest.h>

#include "shell/logic/page_message.h"

namespace {

using nlohmann::json;

TEST(PageMessage, reads_the_name_key_and_arguments_and_leaves_parts_of_another_type_empty)
{
    struct Case {
        const char* text;
        const char* name;
        const char* key;
        json args;
    };
    // "args" is kept whatever its JSON type, as the array [1,2] shows. A missing "args" becomes an
    // empty object.
    const Case cases[] = {
        {R"({"cmd":"kill_port","args":{"pid":42},"key":"k"})", "kill_port", "k", {{"pid", 42}}},
        {R"({"cmd":"list_ports","key":"k"})", "list_ports", "k", json::object()},
        {R"({"cmd":"list_ports","args":[1,2],"key":"k"})", "list_ports", "k", json::array({1, 2})},
        {R"({"cmd":{"name":"list_ports"},"args":{},"key":7})", "", "", json::object()},
        {R"(["list_ports"])", "", "", json::object()},
        {R"({"cmd":"list_ports")", "", "", json::object()},  // cut short
        {"", "", "", json::object()},
    };
    for (const auto& c : cases) {
        shell::PageMessage message = shell::read_page_message(c.text);
        EXPECT_EQ(message.name, c.name) << c.text;
        EXPECT_EQ(message.key, c.key) << c.text;
        EXPECT_EQ(message.args, c.args) << c.text;
    }
}

}  // namespace
