/*
 * Tests the opener service from three sides: the URL scope check against the opener module's
 * shipped permission set, the `file_uri` escaping, and the commands a page sends through a memory
 * platform. The scope and escaping tests call the functions directly. The command tests build an
 * application whose only service is the opener and run its event loop. Each loop step sends page
 * calls carrying the app's launch key. The memory platform records the URIs it opens and the items
 * shown in a file manager, and fields set on it before the loop make those actions fail or the
 * file manager absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "config/permission_set.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/opener.h"
#include "shell/services/opener_scope.h"
#include "support/scoped_environment.h"

namespace {

using nlohmann::json;
using shell::ScopeRules;
using shell::MemoryPlatform;

// Window 0 is granted the opener commands, while window 3 is refused them by the ACL in every
// command test below.
constexpr shell::WindowId main_window = 0;
constexpr shell::WindowId kill_port_window = 3;

std::vector<ScopeRules> build_scopes()
{
    // Takes the rules the app itself ships for the "opener" module, so the scope tests exercise
    // the real four patterns rather than hand-made ones.
    return {plovet::config::build_permission_set().module_scopes.at("opener")};
}

// Maps an allowed address to an empty text and a refused one to its error text, so a single
// EXPECT_EQ checks both the verdict and the wording.
std::string refusal(const std::vector<ScopeRules>& scopes, const std::string& url)
{
    base::Outcome outcome = shell::check_url_scope(scopes, url);
    return outcome.ok() ? "" : outcome.error().text;
}

TEST(OpenerScope, the_four_url_patterns_decide_which_addresses_open)
{
    const auto scopes = build_scopes();
    const char* allowed[] = {
        "https://example.invalid/x",
        "http://localhost:3000/a?b=c#d",
        "mailto:someone@example.com",
        "tel:+44 20 7946 0000",
        "https://",  // the pattern's run may be empty
    };
    for (const char* url : allowed)
        EXPECT_EQ(refusal(scopes, url), "") << url;

    // The refusal lists the patterns as mailto, tel, http, https, which is the order the shipped
    // permission set gives them.
    const std::string none_of = ": the address matches none of mailto:*, tel:*, http://*, https://*";
    // Each of these fails the pattern match: a scheme outside the four, an upper-case scheme, a
    // leading space, a single slash, "mailto" with no colon, and the empty string.
    const char* refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "data:text/html,<p>x</p>",
        "ftp://example.com/",
        "HTTPS://example.com/",  // patterns are case-sensitive
        " https://example.com/",
        "https:/example.com",
        "mailto",
        "",
    };
    for (const char* url : refused)
        EXPECT_EQ(refusal(scopes, url), "Not allowed to open " + std::string(url) + none_of) << url;

    EXPECT_EQ(refusal(scopes, "https://example.com/\n"),
              "Not allowed to open https://example.com/\n: the address holds a control character");
    EXPECT_NE(refusal(scopes, std::string("https://a\0b", 11)).find("control character"), std::string::npos);
}

TEST(OpenerScope, a_deny_pattern_wins_and_values_of_another_form_name_nothing)
{
    const std::vector<ScopeRules> scopes = {
        {{json{{"url", "https://*"}}, json{{"path", "/tmp/*"}}, json("https://*"), json{{"url", 7}}},
         {json{{"url", "https://ads.*"}}}},
    };
    EXPECT_EQ(refusal(scopes, "https://example.com/"), "");
    EXPECT_EQ(refusal(scopes, "https://ads.example.com/"),
              "Not allowed to open https://ads.example.com/: the address is denied by the pattern https://ads.*");
    // The "path" entry does not admit "/tmp/x", because entries of another form name no address.
    EXPECT_EQ(refusal(scopes, "/tmp/x"),
              "Not allowed to open /tmp/x: the address matches none of https://*");
    // With no rules at all, the refusal has its own wording rather than an empty pattern list.
    EXPECT_EQ(refusal({}, "https://example.com/"),
              "Not allowed to open https://example.com/: no address may be opened");
}

TEST(OpenerFileUri, writes_bytes_outside_the_path_characters_as_percent_escapes)
{
    // Worked escapes: space becomes %20, "%" becomes %25, "#" becomes %23 and "?" becomes %3F. The
    // two UTF-8 bytes of "é" become %C3%A9 in upper-case hex. The last case shows that the
    // unreserved marks, the sub-delimiters, ":" and "@" stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "file:///"},
        {"/home/me/notes.txt", "file:///home/me/notes.txt"},
        {"/a b/c", "file:///a%20b/c"},
        {"/100%/x#y?z", "file:///100%25/x%23y%3Fz"},
        {"/caf\xc3\xa9", "file:///caf%C3%A9"},
        {"/keep-._~!$&'()*+,;=:@", "file:///keep-._~!$&'()*+,;=:@"},
    };
    for (const auto& [path, uri] : cases)
        EXPECT_EQ(shell::file_uri(path), uri) << path;
}

// An application with the opener service on a memory platform; `step` runs in its loop.
void with_opener(const std::function<void(MemoryPlatform&, const std::string& key)>& step,
                 const std::function<void(MemoryPlatform&)>& prepare = {})
{
    shell::AppBuilder builder;
    builder.add_service(shell::OpenerService::create());
    std::string key;
    // Page calls must carry the launch key, so the setup hook copies it out for the steps.
    builder.set_setup_hook([&](shell::App& app) {
        key = app.launch_key();
        return base::Outcome::success();
    });
    auto platform = std::make_unique<MemoryPlatform>();
    // Runs before the loop starts, so a configured failure or absent file manager is already in
    // place for the first step.
    if (prepare)
        prepare(*platform);
    // The step captures `key` by reference, so it sees the value the setup hook writes.
    platform->loop_step = [&](MemoryPlatform& p) { step(p, key); };
    auto result = shell::run_event_loop(std::move(builder),
                                        plovet::config::build_app_config(plovet::config::compiled_assets()),
                                        std::move(platform));
    // A failed ASSERT here returns only from this helper, but it still marks the calling test as
    // failed.
    ASSERT_TRUE(result.ok());
}

TEST(OpenerCommands, open_url_opens_an_address_in_scope_and_refuses_the_rest)
{
    with_opener([](MemoryPlatform& platform, const std::string& key) {
        struct Case {
            shell::WindowId window;
            json args;
            std::string answer;  // "null" for success, else the error text
        };
        // A null "with" is accepted. A string "with" is refused because addresses use only the
        // default handler, and a non-string "with" is an argument error. A missing or wrongly
        // typed "url" also gives an argument error, and window 3 is stopped by the ACL before the
        // arguments are read.
        const Case cases[] = {
            {main_window, {{"url", "https://example.invalid/x"}}, "null"},
            {main_window, {{"url", "mailto:someone@example.com"}, {"with", nullptr}}, "null"},
            {main_window, {{"url", "file:///etc/passwd"}},
             "Not allowed to open file:///etc/passwd: the address matches none of mailto:*, tel:*, http://*, https://*"},
            {main_window, {{"url", "javascript:alert(1)"}},
             "Not allowed to open javascript:alert(1): the address matches none of mailto:*, tel:*, http://*, https://*"},
            {main_window, {{"url", "https://example.invalid/x"}, {"with", "firefox"}},
             "Cannot open https://example.invalid/x with firefox: addresses open only with the desktop's default handler"},
            {main_window, {{"url", "https://example.invalid/x"}, {"with", 1}},
             "invalid args `with` for command `plugin:opener|open_url`: expected a string or null"},
            {main_window, json::object(), "invalid args `url` for command `plugin:opener|open_url`: missing field `url`"},
            {main_window, {{"url", 5}},
             "invalid args `url` for command `plugin:opener|open_url`: invalid type: integer `5`, expected a string"},
            {kill_port_window, {{"url", "https://example.invalid/x"}}, "Command plugin:opener|open_url not allowed by ACL"},
        };
        for (const auto& c : cases) {
            auto reply = platform.send_page_call(c.window, "plugin:opener|open_url", c.args, key);
            EXPECT_EQ(reply.body, c.answer) << c.args.dump();
            // A successful call answers with the JSON text "null", so `ok` must be true exactly
            // for those cases.
            EXPECT_EQ(reply.ok, c.answer == "null") << c.args.dump();
        }
        // Only the two accepted calls reached the platform, in the order they were sent.
        EXPECT_EQ(platform.opened_uris,
                  (std::vector<std::string>{"https://example.invalid/x", "mailto:someone@example.com"}));
    });
}

TEST(OpenerCommands, a_handler_that_fails_answers_with_its_text)
{
    with_opener(
        [](MemoryPlatform& platform, const std::string& key) {
            auto reply = platform.send_page_call(main_window, "plugin:opener|open_url",
                                                 {{"url", "https://example.invalid/"}}, key);
            EXPECT_EQ(reply.body, "cannot open https://example.invalid/: no handler");
        },
        [](MemoryPlatform& platform) { platform.open_uri_error = "cannot open https://example.invalid/: no handler"; });
}

TEST(OpenerCommands, the_other_commands_keep_their_answers)
{
    with_opener([](MemoryPlatform& platform, const std::string& key) {
        // open_path is refused by the ACL even from the main window, and an unknown plugin command
        // gets a separate "not available" text.
        EXPECT_EQ(platform.send_page_call(main_window, "plugin:opener|open_path", {{"path", "/tmp"}}, key).body,
                  "Command plugin:opener|open_path not allowed by ACL");
        EXPECT_EQ(platform.send_page_call(main_window, "plugin:window|title", json::object(), key).body,
                  "Command plugin:window|title is not available in this shell");
        EXPECT_TRUE(platform.opened_uris.empty());
    });
}

// Each test gets a fresh temporary folder holding "sub dir/notes.txt". The space in the folder
// name makes every expected URI go through percent escaping.
class RevealItem : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        std::filesystem::create_directory(m_folder.path() / "sub dir");
        std::ofstream(m_folder.path() / "sub dir" / "notes.txt") << "x";
    }

    std::string path(const std::string& relative) const { return (m_folder.path() / relative).string(); }
    // Expected URIs are built with the same `file_uri` the service uses, so they carry "%20" for
    // the space.
    std::string uri(const std::string& relative) const { return shell::file_uri(path(relative)); }

    shell::CommandReply reveal(MemoryPlatform& platform, const std::string& key, json path) const
    {
        return platform.send_page_call(main_window, "plugin:opener|reveal_item_in_dir", {{"path", path}}, key);
    }

    plovet::testing::TemporaryFolder m_folder{"plovet-opener"};
};

TEST_F(RevealItem, shows_an_existing_item_in_the_file_manager)
{
    with_opener([&](MemoryPlatform& platform, const std::string& key) {
        EXPECT_EQ(reveal(platform, key, path("sub dir/notes.txt")).body, "null");
        // A folder named with a trailing "/" is the folder itself; "." and ".." are resolved.
        EXPECT_EQ(reveal(platform, key, path("sub dir/")).body, "null");
        EXPECT_EQ(reveal(platform, key, path("sub dir/../sub dir/./notes.txt")).body, "null");
        // Paths are recorded after resolution: the trailing slash names the folder itself, and the
        // dotted path collapses to the same file URI as the first call.
        EXPECT_EQ(platform.files.shown,
                  (std::vector<std::string>{uri("sub dir/notes.txt"), uri("sub dir"), uri("sub dir/notes.txt")}));
        EXPECT_TRUE(platform.opened_uris.empty());
    });
}

TEST_F(RevealItem, opens_the_containing_folder_where_no_file_manager_takes_the_request)
{
    with_opener(
        [&](MemoryPlatform& platform, const std::string& key) {
            // With no file manager present, revealing the file opens its containing folder
            // instead, so the recorded URI is that of "sub dir".
            EXPECT_EQ(reveal(platform, key, path("sub dir/notes.txt")).body, "null");
            EXPECT_EQ(reveal(platform, key, "/").body, "null");
            EXPECT_EQ(platform.opened_uris, (std::vector<std::string>{uri("sub dir"), "file:///"}));
        },
        [](MemoryPlatform& platform) { platform.files.present = false; });
}

TEST_F(RevealItem, refuses_a_path_that_is_not_an_existing_absolute_one)
{
    with_opener([&](MemoryPlatform& platform, const std::string& key) {
        // The NUL case is 7 bytes long, and its expected text is 21 bytes: 14 for "Cannot reveal "
        // plus the 7 path bytes. The last case shows that a non-string path is an argument error,
        // not a reveal refusal.
        const std::pair<json, std::string> cases[] = {
            {"sub dir/notes.txt", "Cannot reveal sub dir/notes.txt: the path is not absolute"},
            {"", "Cannot reveal : the path is not absolute"},
            {path("missing.txt"), "Cannot reveal " + path("missing.txt") + ": no such file or folder"},
            {std::string("/tmp\0/x", 7), std::string("Cannot reveal /tmp\0/x", 21) + ": the path holds a NUL character"},
            {json::array({path("sub dir")}),
             "invalid args `path` for command `plugin:opener|reveal_item_in_dir`: invalid type: sequence, expected a string"},
        };
        for (const auto& [argument, answer] : cases) {
            auto reply = reveal(platform, key, argument);
            EXPECT_FALSE(reply.ok) << argument.dump();
            EXPECT_EQ(reply.body, answer) << argument.dump();
        }
        EXPECT_EQ(platform.send_page_call(kill_port_window, "plugin:opener|reveal_item_in_dir",
                                          {{"path", path("sub dir")}}, key).body,
                  "Command plugin:opener|reveal_item_in_dir not allowed by ACL");
        // None of the refused calls reached the file manager or opened anything.
        EXPECT_TRUE(platform.files.shown.empty());
        EXPECT_TRUE(platform.opened_uris.empty());
    });
}

TEST_F(RevealItem, a_file_manager_that_cannot_be_asked_answers_with_its_text)
{
    with_opener(
        [&](MemoryPlatform& platform, const std::string& key) {
            // The file manager's failure text is appended after "Cannot reveal <path>: ".
            EXPECT_EQ(reveal(platform, key, path("sub dir")).body,
                      "Cannot reveal " + path("sub dir") + ": the bus refused the call");
        },
        [](MemoryPlatform& platform) { platform.files.fail_with = "the bus refused the call"; });
}

}  // namespace
