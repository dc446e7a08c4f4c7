/*
 * Checks find_cursor, which moves the pointer to the centre of its display, sets the display scale
 * to 4.0, waits 700 ms and then sets back the scale it read before. MemoryDisplays holds the
 * screens, pointer and scale, and records each warp, each scale set and each request for the
 * desktop's own locate feature. Recorder replaces the wait, so a test sees the wait's length and
 * which scales were already set when it began. The last test instead runs find_cursor(App&) inside
 * a running application, with real time and interrupting signals.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "config/asset_tables.h"
#include "shell/app.h"
#include "shell/memory/memory_platform.h"
#include "shortcuts/find_cursor.h"

namespace {

using namespace std::chrono_literals;
using plovet::shortcuts::find_cursor;
using shell::MemoryDisplays;
using shell::Point;
using shell::Rect;

// What each wait of a run was asked for, and the scales set when it began.
struct SleepRecord {
    std::chrono::nanoseconds duration;
    // A copy of scales_set taken when the wait began; it shows the scale went up before the wait
    // and came back after it.
    std::vector<float> scales_before;
};

class Recorder {
public:
    explicit Recorder(MemoryDisplays& displays) : m_displays(displays) {}

    // Returns a wait that records instead of sleeping, so the tests take no time. The lambda
    // captures this, so the Recorder must outlive every call to it.
    plovet::shortcuts::SleepFor sleep_for()
    {
        return [this](std::chrono::nanoseconds duration) {
            sleeps.push_back({duration, m_displays.scales_set});
        };
    }

    std::vector<SleepRecord> sleeps;

private:
    // Held by reference, so the displays must outlive the recorder.
    MemoryDisplays& m_displays;
};

// left_of_main lies wholly at negative x and ends where main_display begins.
const Rect main_display{0, 0, 2560, 1440};
const Rect left_of_main{-1440, 0, 1440, 900};

TEST(FindCursor, moves_to_the_centre_of_its_display_and_enlarges_for_700_ms)
{
    struct Case {
        const char* name;
        std::function<void(MemoryDisplays&)> arrange;
        std::vector<Point> warps;  // empty: the run stopped before changing anything
        std::vector<float> scales_set;
        float final_scale;
    };
    const Case cases[] = {
        {"secondary display left of the main one",
         [](MemoryDisplays& d) {
             // Centre of left_of_main: x = -1440 + 1440/2 = -720 and y = 0 + 900/2 = 450. The
             // pointer at -100 is on that display, not the main one.
             d.screens = {main_display, left_of_main};
             d.pointer = Point{-100, 300};
         },
         {{-720, 450}}, {4.0f, 1.0f}, 1.0f},
        {"an odd width keeps the half",
         [](MemoryDisplays& d) {
             // 1511/2 gives 755.5, kept rather than rounded; 982/2 gives 491.
             d.screens = {{0, 0, 1511, 982}};
             d.pointer = Point{3, 4};
         },
         {{755.5, 491}}, {4.0f, 1.0f}, 1.0f},
        {"an origin that is not whole",
         [](MemoryDisplays& d) {
             // x = 100.25 + 801/2 = 500.75 and y = -40.5 + 600/2 = 259.5.
             d.screens = {{100.25, -40.5, 801, 600}};
             d.pointer = Point{500, 0};
         },
         {{500.75, 259.5}}, {4.0f, 1.0f}, 1.0f},
        {"an earlier scale of 1.5 comes back",
         [](MemoryDisplays& d) {
             d.screens = {main_display};
             d.pointer = Point{10, 10};
             // The scale read before enlarging is 1.5, so the run sets 4.0, then 1.5, and leaves
             // 1.5.
             d.scale = 1.5f;
         },
         {{1280, 720}}, {4.0f, 1.5f}, 1.5f},
        {"an unreadable scale ends at 1.0",
         [](MemoryDisplays& d) {
             d.screens = {main_display};
             d.pointer = Point{10, 10};
             d.scale = 2.0f;
             // With the scale unreadable, the 2.0 set here is not what comes back: the run ends by
             // setting 1.0.
             d.scale_readable = false;
         },
         {{1280, 720}}, {4.0f, 1.0f}, 1.0f},
        {"a pointer that cannot be moved is still enlarged",
         [](MemoryDisplays& d) {
             d.screens = {main_display};
             d.pointer = Point{10, 10};
             // The warp is still recorded and the scale still goes to 4.0 and back, though the
             // pointer stays put.
             d.warp_moves = false;
         },
         {{1280, 720}}, {4.0f, 1.0f}, 1.0f},
        {"pointer between two displays",
         [](MemoryDisplays& d) {
             d.screens = {{0, 0, 1000, 800}, {1200, 0, 1000, 800}};
             // x = 1100 falls in the gap between 1000 and 1200, on no display. So nothing is
             // warped, scaled or waited, and the earlier 1.5 stays.
             d.pointer = Point{1100, 100};
             d.scale = 1.5f;
         },
         {}, {}, 1.5f},
        {"no pointer",
         [](MemoryDisplays& d) {
             d.screens = {main_display};
             // With no pointer position there is no display to pick, so the run changes nothing.
             d.pointer = std::nullopt;
         },
         {}, {}, 1.0f},
        {"the display look-up fails",
         [](MemoryDisplays& d) {
             d.screens = {main_display};
             d.pointer = Point{10, 10};
             // The case name calls this look-up result a failure; the run then stops before any
             // warp.
             d.lookup_result = 1001;
         },
         {}, {}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDisplays displays;
        c.arrange(displays);
        // Kept to show that the pointer is left exactly where it was whenever a run stops early.
        const std::optional<Point> pointer_before = displays.pointer;
        Recorder recorder(displays);

        find_cursor(displays, recorder.sleep_for());

        // Compared field by field with a floating tolerance, since the expected centres include
        // fractions.
        ASSERT_EQ(displays.warps.size(), c.warps.size());
        for (std::size_t i = 0; i < c.warps.size(); ++i) {
            EXPECT_DOUBLE_EQ(displays.warps[i].x, c.warps[i].x);
            EXPECT_DOUBLE_EQ(displays.warps[i].y, c.warps[i].y);
        }
        EXPECT_EQ(displays.scales_set, c.scales_set);
        EXPECT_EQ(displays.scale, c.final_scale);
        if (c.warps.empty()) {
            EXPECT_TRUE(recorder.sleeps.empty());
            ASSERT_EQ(displays.pointer.has_value(), pointer_before.has_value());
            if (pointer_before) {
                EXPECT_EQ(displays.pointer->x, pointer_before->x);
                EXPECT_EQ(displays.pointer->y, pointer_before->y);
            }
        } else {
            // One wait of exactly 700 ms, after the scale went up and before it came back.
            ASSERT_EQ(recorder.sleeps.size(), 1u);
            EXPECT_EQ(recorder.sleeps[0].duration, 700'000'000ns);
            EXPECT_EQ(recorder.sleeps[0].scales_before, std::vector<float>{4.0f});
        }
    }
}

// A Wayland session keeps the pointer from every program: the desktop's own feature runs
// instead, and where there is none to call, one line says where the desktop's setting is.
TEST(FindCursor, without_the_pointer_asks_the_desktop_or_names_its_setting)
{
    const std::string unavailable =
        "Find Cursor is not available in this session: use the desktop's own setting";
    struct Case {
        const char* desktop;
        bool desktop_shows;
        std::string line;
    };
    // The expected line depends on the desktop name. ubuntu:GNOME counts as GNOME, while
    // GNOMEish:, sway and an empty name get only the bare line. A desktop that shows the pointer
    // itself prints nothing.
    const Case cases[] = {
        {"KDE", true, ""},
        {"KDE", false,
         unavailable + " (KDE Plasma: System Settings → Desktop Effects → Track Mouse)\n"},
        {"GNOME", false, unavailable + " (GNOME: Settings → Accessibility → Locate Pointer)\n"},
        {"ubuntu:GNOME", false,
         unavailable + " (GNOME: Settings → Accessibility → Locate Pointer)\n"},
        {"sway", false, unavailable + "\n"},
        {"GNOMEish:", false, unavailable + "\n"},
        {"", false, unavailable + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        MemoryDisplays displays;
        displays.screens = {main_display};
        // With the pointer out of reach, each case must make exactly one locate request and no
        // warp, scale change or wait.
        displays.reachable = false;
        displays.desktop = c.desktop;
        displays.desktop_shows = c.desktop_shows;
        Recorder recorder(displays);

        // The whole printed output is compared, trailing newline included.
        testing::internal::CaptureStdout();
        find_cursor(displays, recorder.sleep_for());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);

        EXPECT_EQ(displays.locate_requests, 1);
        EXPECT_TRUE(displays.warps.empty());
        EXPECT_TRUE(displays.scales_set.empty());
        EXPECT_TRUE(recorder.sleeps.empty());
    }
}

TEST(FindCursor, a_reachable_pointer_never_asks_the_desktop)
{
    MemoryDisplays displays;
    displays.screens = {main_display};
    Recorder recorder(displays);

    find_cursor(displays, recorder.sleep_for());

    // A reachable pointer is warped, and no locate request is made.
    EXPECT_EQ(displays.locate_requests, 0);
    EXPECT_EQ(displays.warps.size(), 1u);
}

TEST(FindCursor, each_run_reads_the_earlier_scale_afresh)
{
    MemoryDisplays displays;
    displays.screens = {main_display};
    displays.scale = 1.5f;
    Recorder recorder(displays);

    find_cursor(displays, recorder.sleep_for());
    displays.scale = 2.0f;  // changed by someone else between the presses
    find_cursor(displays, recorder.sleep_for());

    // Each run reads the scale anew, so the second run restores 2.0, not the 1.5 from the first.
    EXPECT_EQ(displays.scales_set, (std::vector<float>{4.0f, 1.5f, 4.0f, 2.0f}));
    EXPECT_EQ(displays.scale, 2.0f);
}

// The program's run uses the platform's displays and a wait that a signal cannot shorten.
TEST(FindCursor, the_programs_run_waits_the_full_700_ms_through_signals)
{
    auto platform = std::make_unique<shell::MemoryPlatform>();
    // A reference into the platform, taken before the platform is moved into run_event_loop.
    shell::MemoryDisplays& displays = platform->screens;
    displays.screens = {main_display};
    // The pointer is on main_display, whose centre is (2560/2, 1440/2) = (1280, 720).
    displays.pointer = Point{2000, 1000};
    shell::App* app = nullptr;
    shell::AppBuilder builder;
    builder.set_setup_hook([&](shell::App& a) {
        app = &a;
        return base::Outcome::success();
    });

    std::chrono::steady_clock::duration waited{};
    std::vector<Point> warps;
    std::vector<float> scales_set;
    platform->loop_step = [&](shell::MemoryPlatform&) {
        // A handler that does nothing, so each signal only interrupts the wait.
        struct sigaction interrupt_only {};
        // sa_flags stays zero, so SA_RESTART is not set and each SIGUSR1 can cut a sleep short
        // unless the wait resumes it.
        interrupt_only.sa_handler = [](int) {};
        struct sigaction earlier {};
        // earlier keeps the previous SIGUSR1 action so that the step can put it back.
        sigaction(SIGUSR1, &interrupt_only, &earlier);
        const pthread_t main_thread = pthread_self();
        std::atomic<bool> done = false;
        // Signals the main thread every 20 ms until the run ends, so the 700 ms wait is
        // interrupted many times.
        std::thread interrupter([&] {
            while (!done) {
                pthread_kill(main_thread, SIGUSR1);
                std::this_thread::sleep_for(20ms);
            }
        });

        const auto start = std::chrono::steady_clock::now();
        find_cursor(*app);
        waited = std::chrono::steady_clock::now() - start;
        // Copied out inside the loop step, so the checks after run_event_loop do not read through
        // displays.
        warps = displays.warps;
        scales_set = displays.scales_set;

        // The interrupter is stopped and joined before the earlier action is restored, so no
        // SIGUSR1 arrives after the empty handler is gone.
        done = true;
        interrupter.join();
        sigaction(SIGUSR1, &earlier, nullptr);
    };
    auto result = shell::run_event_loop(
        std::move(builder), plovet::config::build_app_config(plovet::config::compiled_assets()),
        std::move(platform));
    ASSERT_TRUE(result.ok());

    // At least 700 ms despite the interruptions. The pointer went to main_display's centre and the
    // scale went to 4.0 and back to 1.0.
    EXPECT_GE(waited, 700ms);
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_DOUBLE_EQ(warps[0].x, 1280);
    EXPECT_DOUBLE_EQ(warps[0].y, 720);
    EXPECT_EQ(scales_set, (std::vector<float>{4.0f, 1.0f}));
}

}  // namespace
