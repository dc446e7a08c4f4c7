/*
 * Tests the login-item service, which registers the program to start at login in two ways. It
 * writes a launch agent plist under the home folder's Library/LaunchAgents, and a desktop entry
 * under the config folder's autostart folder. The tests also cover the text builders for both
 * files and the system environment that supplies the home and config folders. The LoginItem
 * fixture gives each test a temporary home and an executable file, and builds the service with
 * fixed home and executable lookups. Each test then either runs the program's setup step with the
 * service, or only attaches it to an app and calls enable_login_item and login_item_enabled
 * directly. Files are compared byte for byte, and modes are checked under a known umask.
 */
#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/setup.h"
#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shell/services/global_shortcut.h"
#include "shell/services/desktop_entry.h"
#include "shell/services/launch_agent_plist.h"
#include "shell/services/login_item.h"
#include "support/scoped_environment.h"

namespace {

namespace fs = std::filesystem;
using shell::LoginItemService;

// The launch agent of the program installed at `path`, byte for byte.
std::string expected_plist(const std::string& path)
{
    // The path is inserted as given, so callers pass text that is already escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           "  <dict>\n"
           "  <key>Label</key>\n"
           "  <string>Plovet</string>\n"
           "  <key>ProgramArguments</key>\n"
           "  <array><string>" +
           path +
           "</string><string>--plovet-background</string></array>\n"
           "  <key>RunAtLoad</key>\n"
           "  <true/>\n"
           "  </dict>\n"
           "</plist>";
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
// A failed stat is recorded by EXPECT, and mode_of still returns.
unsigned mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// A home folder of its own for each test, with a stand-in executable beside it.
class LoginItem : public ::testing::Test {
protected:
    // The executable is written so that checks for its existence pass. The umask is fixed at 022
    // so modes are predictable, and the old mask is put back in TearDown.
    void SetUp() override
    {
        // An empty path means the temporary folder could not be made.
        ASSERT_FALSE(m_root.empty());
        home = m_root / "home";
        fs::create_directory(home);
        executable = (m_root / "bin" / "plovet").string();
        fs::create_directory(m_root / "bin");
        write_file(executable, "#!/bin/sh\n");
        m_old_mask = ::umask(022);
    }

    void TearDown() override
    {
        ::umask(m_old_mask);
    }

    fs::path agents() const { return home / "Library" / "LaunchAgents"; }
    fs::path agent_file() const { return agents() / "Plovet.plist"; }
    fs::path autostart() const { return home / ".config" / "autostart"; }
    fs::path entry_file() const { return autostart() / "Plovet.desktop"; }
    std::string expected_entry() const
    {
        // Built by the function under test, so these tests check where the entry goes and when.
        // Its exact text is checked in AutostartEntry.
        return shell::autostart_desktop_entry("Plovet", {executable, "--plovet-background"}).value();
    }

    // Home and executable come from fixed lambdas, so the tests depend neither on the real HOME
    // nor on where the test binary lives.
    std::shared_ptr<LoginItemService> service(std::string exe_path)
    {
        shell::LoginItemEnvironment environment{
            [home = home.string()] { return home; },
            [exe_path]() -> base::Result<std::string> { return exe_path; }};
        return std::make_shared<LoginItemService>(
            shell::LoginItemConfig{shell::LauncherKind::LaunchAgent, {"--plovet-background"}},
            std::move(environment));
    }

    // Runs the program's setup step with this login item, the way run assembles it.
    void start_program(std::shared_ptr<LoginItemService> login_item)
    {
        shell::AppBuilder builder;
        builder.add_service(shell::GlobalShortcutService::create());
        builder.add_service(std::move(login_item));
        // setup_app is the step that enables the login item on first start, as the tests below
        // observe through the files it leaves.
        builder.set_setup_hook([](shell::App& app) { return plovet::app::setup_app(app, false); });
        auto result = shell::run_event_loop(
            std::move(builder), plovet::config::build_app_config(plovet::config::compiled_assets()),
            std::make_unique<shell::MemoryPlatform>());
        ASSERT_TRUE(result.ok());
    }

    // Attaches the service to an application without running the setup step.
    void attach(LoginItemService& login_item)
    {
        shell::AppBuilder builder;
        // attach needs a running App, so it happens inside the setup hook. The service belongs to
        // the caller and outlives the loop.
        builder.set_setup_hook([&login_item](shell::App& app) {
            login_item.attach(app);
            return base::Outcome::success();
        });
        auto result = shell::run_event_loop(
            std::move(builder), plovet::config::build_app_config(plovet::config::compiled_assets()),
            std::make_unique<shell::MemoryPlatform>());
        ASSERT_TRUE(result.ok());
    }

    fs::path home;
    std::string executable;

private:
    plovet::testing::TemporaryFolder m_temporary{"plovet-login"};
    // Declared after m_temporary, so it binds to a folder that is already constructed.
    const fs::path& m_root = m_temporary.path();
    mode_t m_old_mask = 022;
};

TEST(LaunchAgentPlist, is_the_twelve_lines_byte_for_byte)
{
    auto plist = shell::launch_agent_plist("Plovet", {"/opt/plovet/bin/plovet", "--plovet-background"});
    ASSERT_TRUE(plist.ok()) << plist.error().text;
    EXPECT_EQ(plist.value(), expected_plist("/opt/plovet/bin/plovet"));
}

TEST(LaunchAgentPlist, writes_markup_characters_as_character_data)
{
    struct Case {
        const char* path;
        const char* written;
    };
    // & and < are always escaped, and > only after "]]": "]]>" becomes "]]&gt;" while "]>" stays.
    // A carriage return becomes &#13;.
    const Case cases[] = {
        {"/opt/a&b/plovet", "/opt/a&amp;b/plovet"},
        {"/opt/<x>/plovet", "/opt/&lt;x>/plovet"},
        {"/opt/&amp;/plovet", "/opt/&amp;amp;/plovet"},  // an entity in the path is text, not markup
        {"/opt/a]]>b/plovet", "/opt/a]]&gt;b/plovet"},    // "]]>" may not stand in character data
        {"/opt/a]>b/plovet", "/opt/a]>b/plovet"},
        {"/opt/\"'/plovet", "/opt/\"'/plovet"},
        {"/opt/Plövet ✓/plovet", "/opt/Plövet ✓/plovet"},
        {"/opt/a\rb\r\n/plovet", "/opt/a&#13;b&#13;\n/plovet"},  // read back as written, not as line feeds
    };
    for (const auto& c : cases) {
        auto plist = shell::launch_agent_plist("Plovet", {c.path, "--plovet-background"});
        ASSERT_TRUE(plist.ok()) << c.path;
        EXPECT_EQ(plist.value(), expected_plist(c.written)) << c.path;
    }

    // The label is escaped like the path.
    auto named = shell::launch_agent_plist("A&B<C", {"/p"});
    ASSERT_TRUE(named.ok());
    EXPECT_NE(named.value().find("  <string>A&amp;B&lt;C</string>\n"), std::string::npos);
}

TEST(LaunchAgentPlist, refuses_text_that_no_xml_document_can_hold)
{
    // Bytes that no XML document can hold make the result an error, in the path or in the label.
    for (const char* path : {"/opt/a\x01" "b", "/opt/\xff\xfe", "/opt/\xEF\xBF\xBF"}) {
        auto plist = shell::launch_agent_plist("Plovet", {path});
        EXPECT_FALSE(plist.ok()) << path;
    }
    EXPECT_FALSE(shell::launch_agent_plist("Plo\x1bvet", {"/p"}).ok());
}

TEST_F(LoginItem, first_start_creates_the_launch_agents_folder_and_the_file)
{
    fs::create_directory(home / "Library");
    ::umask(027);
    start_program(service(executable));

    EXPECT_EQ(read_file(agent_file()), expected_plist(executable));
    EXPECT_EQ(mode_of(agents()), 0750u);
    EXPECT_EQ(mode_of(agent_file()), 0640u);
    // Only the file is in the folder: nothing was written beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(agents()), fs::directory_iterator()), 1);

    EXPECT_EQ(read_file(entry_file()), expected_entry());
    EXPECT_EQ(mode_of(entry_file()), 0640u);
    // .config is 0700 whatever the umask, so its mode is set apart from it.
    EXPECT_EQ(mode_of(home / ".config"), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(autostart()), fs::directory_iterator()), 1);
}

// Existing files are kept with their content and mode, even when they name an old path.
TEST_F(LoginItem, an_existing_file_is_left_as_it_is_even_with_another_path)
{
    fs::create_directories(agents());
    const std::string outdated = expected_plist("/old/place/plovet");
    write_file(agent_file(), outdated);
    ::chmod(agent_file().c_str(), 0600);

    start_program(service(executable));

    EXPECT_EQ(read_file(agent_file()), outdated);
    EXPECT_EQ(mode_of(agent_file()), 0600u);
}

TEST_F(LoginItem, an_existing_autostart_entry_is_left_as_it_is_and_the_launch_agent_still_written)
{
    fs::create_directory(home / "Library");
    fs::create_directories(autostart());
    const std::string own = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/old/plovet\n";
    write_file(entry_file(), own);
    ::chmod(entry_file().c_str(), 0600);

    start_program(service(executable));

    EXPECT_EQ(read_file(entry_file()), own);
    EXPECT_EQ(mode_of(entry_file()), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(autostart()), fs::directory_iterator()), 1);
    EXPECT_EQ(read_file(agent_file()), expected_plist(executable));
}

// Without Library the launch agent is skipped and Library is never created, while the autostart
// entry is still written.
TEST_F(LoginItem, without_a_library_folder_only_the_autostart_entry_is_written)
{
    start_program(service(executable));
    EXPECT_FALSE(fs::exists(home / "Library"));
    EXPECT_EQ(read_file(entry_file()), expected_entry());

    // Each later start tries the launch agent again and leaves the entry as it is.
    auto login_item = service(executable);
    attach(*login_item);
    // The launch agent still cannot be written, so enable reports failure.
    EXPECT_FALSE(login_item->enable_login_item().ok());
    EXPECT_FALSE(fs::exists(home / "Library"));
    EXPECT_EQ(read_file(entry_file()), expected_entry());
}

TEST_F(LoginItem, an_executable_path_that_is_relative_or_missing_is_refused_without_writing)
{
    fs::create_directory(home / "Library");
    // A relative path to the real, existing executable is refused as well.
    const std::string relative = fs::relative(executable, fs::current_path()).string();
    for (const std::string& path : {std::string("plovet"), relative, std::string(),
                                    executable + ".gone", std::string("/no/such/plovet")}) {
        auto login_item = service(path);
        attach(*login_item);
        base::Outcome enabled = login_item->enable_login_item();
        EXPECT_FALSE(enabled.ok()) << path;
        // The error text must name the refused path.
        EXPECT_NE(enabled.error().text.find(path), std::string::npos) << enabled.error().text;
        EXPECT_FALSE(fs::exists(agents())) << path;
        EXPECT_FALSE(fs::exists(home / ".config")) << path;
    }
}

// Enabled depends only on whether something exists at the launch agent's path. A lookup error
// counts as not enabled here.
TEST_F(LoginItem, counts_as_enabled_exactly_when_the_file_exists)
{
    auto login_item = service(executable);
    attach(*login_item);

    auto answer = [&] {
        auto enabled = login_item->login_item_enabled();
        return enabled.ok() && enabled.value();
    };
    EXPECT_FALSE(answer());  // no Library
    write_file(home / "Library", "a file where the folder should be");
    EXPECT_FALSE(answer());
    fs::remove(home / "Library");
    fs::create_directories(agents());
    EXPECT_FALSE(answer());
    write_file(agent_file(), "");  // its content is never looked at
    EXPECT_TRUE(answer());
    fs::remove(agent_file());
    // Even a folder at the file's path counts as enabled.
    fs::create_directory(agent_file());
    EXPECT_TRUE(answer());
}

TEST_F(LoginItem, a_failed_write_leaves_no_half_file_and_no_file_that_would_count_as_enabled)
{
    fs::create_directory(home / "Library");
    auto login_item = service(executable);
    attach(*login_item);
    const auto entry_size = expected_entry().size();
    // Ensures that the second limit falls inside the plist, after the entry is whole.
    ASSERT_LT(entry_size + 10, expected_plist(executable).size());

    // A file-size limit makes a write fail part way: inside the autostart entry, or inside
    // the launch agent once the entry is whole.
    for (rlim_t limit : {rlim_t(20), rlim_t(entry_size + 10)}) {
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process. Ignored, it makes
        // the write fail with EFBIG instead.
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_limit;
        small.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        base::Outcome enabled = login_item->enable_login_item();
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);

        EXPECT_FALSE(enabled.ok()) << limit;
        EXPECT_FALSE(fs::exists(agent_file())) << limit;
        EXPECT_FALSE(fs::exists(agents())) << limit;  // the folder it made is gone again
        auto answer = login_item->login_item_enabled();
        EXPECT_TRUE(answer.ok() && !answer.value()) << limit;
        // At 20 bytes the entry itself cannot be finished.
        if (limit == 20) {
            // Not even the folders it made are left, nor the hidden file it wrote into.
            EXPECT_FALSE(fs::exists(home / ".config")) << limit;
        } else {
            EXPECT_EQ(read_file(entry_file()), expected_entry());
            EXPECT_EQ(std::distance(fs::directory_iterator(autostart()), fs::directory_iterator()), 1);
        }
    }

    // With room again the next start completes the launch agent and keeps the entry.
    EXPECT_TRUE(login_item->enable_login_item().ok());
    EXPECT_EQ(read_file(agent_file()), expected_plist(executable));
    EXPECT_EQ(read_file(entry_file()), expected_entry());
}

TEST_F(LoginItem, each_failed_write_says_so_in_one_line_and_a_missing_library_in_none)
{
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string line;  // empty: nothing is said
    };
    const Case cases[] = {
        {"no Library, as on Linux", [] {}, ""},
        {"a file where the configuration folder should be",
         [&] { write_file(home / ".config", "not a folder"); },
         "Plovet: could not write the autostart entry: cannot look at " + entry_file().string() +
             ": Not a directory\n"},
        {"a file where the LaunchAgents folder should be",
         [&] {
             fs::create_directory(home / "Library");
             write_file(agents(), "not a folder");
         },
         "Plovet: could not write the launch agent: cannot create a file in " + agents().string() +
             ": Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so one case's folders cannot affect the next.
        fs::remove_all(home);
        fs::create_directory(home);
        c.prepare();
        auto login_item = service(executable);
        attach(*login_item);
        testing::internal::CaptureStderr();
        base::Outcome enabled = login_item->enable_login_item();
        // Exactly one line per failed write, and none for a missing Library. enable still fails in
        // every case.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_FALSE(enabled.ok());
    }
}

TEST(DesktopExec, quotes_each_argument_by_the_desktop_entry_rules)
{
    struct Case {
        const char* path;
        const char* exec;  // as written after "Exec="
    };
    const Case cases[] = {
        {"/opt/plovet/bin/plovet", "/opt/plovet/bin/plovet --plovet-background"},
        {"/opt/my apps/plovet", "\"/opt/my apps/plovet\" --plovet-background"},
        // In quotes a quotation mark takes a backslash, and the string escaping doubles it.
        {"/opt/say \"hi\"/plovet", "\"/opt/say \\\\\"hi\\\\\"/plovet\" --plovet-background"},
        {"/opt/a\"b/plovet", "\"/opt/a\\\\\"b/plovet\" --plovet-background"},
        {"/opt/a\\b/plovet", "\"/opt/a\\\\\\\\b/plovet\" --plovet-background"},
        {"/opt/$HOME/plovet", "\"/opt/\\\\$HOME/plovet\" --plovet-background"},
        {"/opt/a`b/plovet", "\"/opt/a\\\\`b/plovet\" --plovet-background"},
        {"/opt/it's/plovet", "\"/opt/it's/plovet\" --plovet-background"},
        {"/opt/a&b;c|d/plovet", "\"/opt/a&b;c|d/plovet\" --plovet-background"},
        {"/opt/100%/plovet", "/opt/100%%/plovet --plovet-background"},
        {"/opt/100% sure/plovet", "\"/opt/100%% sure/plovet\" --plovet-background"},
        {"/opt/a=b,c+d/plovet", "/opt/a=b,c+d/plovet --plovet-background"},
        {"/opt/Plövet ✓/plovet", "\"/opt/Plövet ✓/plovet\" --plovet-background"},
    };
    for (const auto& c : cases) {
        auto exec = shell::desktop_exec_value({c.path, "--plovet-background"});
        ASSERT_TRUE(exec.ok()) << c.path;
        EXPECT_EQ(exec.value(), c.exec) << c.path;
    }
    // An empty argument is written as a pair of quotes.
    EXPECT_EQ(shell::desktop_exec_value({"/p", ""}).value(), "/p \"\"");

    // Newline, tab, DEL and invalid UTF-8 are refused, as are an empty argument list and a name
    // holding a newline.
    for (const char* path : {"/opt/a\nb", "/opt/a\tb", "/opt/a\x7f", "/opt/\xff\xfe"})
        EXPECT_FALSE(shell::desktop_exec_value({path}).ok()) << path;
    EXPECT_FALSE(shell::desktop_exec_value({}).ok());
    EXPECT_FALSE(shell::autostart_desktop_entry("Plo\nvet", {"/p"}).ok());
}

TEST(AutostartEntry, is_a_desktop_entry_that_starts_the_program_in_the_background)
{
    EXPECT_EQ(shell::autostart_desktop_entry("Plovet", {"/opt/my apps/plovet", "--plovet-background"}).value(),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Plovet\n"
              "Exec=\"/opt/my apps/plovet\" --plovet-background\n"
              "Terminal=false\n");
}

// The desktop's own checker, where it is installed (desktop-file-utils).
TEST(AutostartEntry, passes_desktop_file_validate_for_paths_that_need_quoting)
{
    // Skipped where the validator is not on PATH.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    plovet::testing::TemporaryFolder folder("plovet-entry");
    ASSERT_FALSE(folder.path().empty());
    const fs::path file = folder.path() / "Plovet.desktop";
    for (const char* path : {"/opt/plovet", "/opt/my apps/plovet", "/opt/a\"b/plovet", "/opt/a\\b/plovet",
                             "/opt/$x`y'z/plovet", "/opt/100% (sure)/plovet", "/opt/Plövet ✓/plovet"}) {
        write_file(file, shell::autostart_desktop_entry("Plovet", {path, "--plovet-background"}).value());
        const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
        // The unique_ptr closes the pipe if an assertion returns early. It is released before the
        // explicit pclose so the pipe is not closed twice.
        std::unique_ptr<FILE, decltype(&::pclose)> run(::popen(command.c_str(), "r"), &::pclose);
        ASSERT_TRUE(run);
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, run.get()))
            output += buffer;
        // Both a zero exit status and empty output are needed to pass.
        EXPECT_EQ(::pclose(run.release()), 0) << path << "\n" << output;
        EXPECT_EQ(output, "") << path;
    }
}

TEST(LoginItemEnvironment, home_is_HOME_else_the_account_home_folder)
{
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string account_home = account->pw_dir;
    // Saved so it can be restored at the end.
    const char* saved = std::getenv("HOME");
    const std::string saved_home = saved ? saved : "";

    auto home_with = [](const char* value) {
        if (value)
            ::setenv("HOME", value, 1);
        else
            ::unsetenv("HOME");
        return shell::system_login_item_environment().home_folder();
    };
    // A non-empty HOME is used as given. An empty or unset HOME falls back to the account's passwd
    // entry.
    EXPECT_EQ(home_with("/srv/someone"), "/srv/someone");
    EXPECT_EQ(home_with(""), account_home);
    EXPECT_EQ(home_with(nullptr), account_home);

    // If HOME was unset at the start, the last home_with call has already left it unset.
    if (saved)
        ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(LoginItemEnvironment, config_folder_is_XDG_CONFIG_HOME_when_absolute_else_HOME_config)
{
    plovet::testing::ScopedEnvironment environment;
    environment.set("HOME", "/srv/someone");
    auto config_with = [&](const char* value) {
        environment.set("XDG_CONFIG_HOME", value ? value : "");
        if (!value)
            ::unsetenv("XDG_CONFIG_HOME");
        return shell::system_login_item_environment().config_folder();
    };
    // XDG_CONFIG_HOME is used only when it is absolute. Unset, empty or relative values fall back
    // to HOME/.config.
    EXPECT_EQ(config_with("/srv/conf"), "/srv/conf");
    EXPECT_EQ(config_with(nullptr), "/srv/someone/.config");
    EXPECT_EQ(config_with(""), "/srv/someone/.config");
    EXPECT_EQ(config_with("relative/conf"), "/srv/someone/.config");
}

}  // namespace
