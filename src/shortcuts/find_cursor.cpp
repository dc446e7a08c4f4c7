#include "shortcuts/find_cursor.h"

#include <string>
#include <string_view>
#include <thread>

#include "base/print.h"

namespace plovet::shortcuts {

namespace {

constexpr double centre_factor = 0.5;
constexpr float enlarged_scale = 4.0f;
constexpr std::chrono::nanoseconds enlarged_time{700'000'000};
constexpr float fallback_scale = 1.0f;

// Where each desktop keeps its own way of showing the pointer, for the sessions in which
// the program cannot reach the pointer itself.
struct DesktopSetting {
    std::string_view desktop;  // as XDG_CURRENT_DESKTOP names it
    std::string_view setting;
};

constexpr DesktopSetting desktop_settings[] = {
    {"GNOME", "GNOME: Settings → Accessibility → Locate Pointer"},
    {"KDE", "KDE Plasma: System Settings → Desktop Effects → Track Mouse"},
};

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The first desktop of the colon-separated list that has a known setting.
std::string_view desktop_setting(std::string_view desktops)
{
    while (true) {
        const std::size_t colon = desktops.find(':');
        const std::string_view name = desktops.substr(0, colon);
        for (const DesktopSetting& entry : desktop_settings)
            if (same_name(name, entry.desktop))
                return entry.setting;
        if (colon == std::string_view::npos)
            return {};
        desktops.remove_prefix(colon + 1);
    }
}

// Without the pointer the desktop's own feature is the only way to show it; when there is
// none to call, one line tells the user where to find it.
void locate_with_desktop(shell::Displays& displays)
{
    const shell::DesktopLocate located = displays.locate_pointer();
    if (located.shown)
        return;
    std::string line = "Find Cursor is not available in this session: use the desktop's own setting";
    if (const std::string_view setting = desktop_setting(located.desktop); !setting.empty())
        line += " (" + std::string(setting) + ")";
    base::print_stdout(line + "\n");
}

}  // namespace

void find_cursor(shell::Displays& displays, const SleepFor& sleep_for)
{
    if (!displays.pointer_reachable()) {
        locate_with_desktop(displays);
        return;
    }
    // Until a display is found nothing has changed, so these are the only early stops.
    const std::optional<shell::Point> pointer = displays.pointer_location();
    if (!pointer)
        return;
    shell::DisplayId display = 0;
    std::uint32_t count = 0;
    if (displays.displays_with_point(*pointer, 1, &display, &count) != 0)
        return;
    if (count == 0)
        return;

    const shell::Rect bounds = displays.display_bounds(display);
    const shell::Point target{bounds.x + bounds.width * centre_factor,
                              bounds.y + bounds.height * centre_factor};
    // A pointer that cannot be moved is still drawn large, so the result does not matter.
    (void)displays.warp_pointer(target);

    const int connection = displays.main_connection();
    float earlier_scale = fallback_scale;
    if (displays.get_cursor_scale(connection, &earlier_scale) != 0)
        earlier_scale = fallback_scale;
    (void)displays.set_cursor_scale(connection, enlarged_scale);
    sleep_for(enlarged_time);
    (void)displays.set_cursor_scale(connection, earlier_scale);
}

void find_cursor(shell::App& app)
{
    // sleep_for resumes after a signal interrupts it, so the wait is never cut short.
    find_cursor(app.platform().displays(),
                [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); });
}

}  // namespace plovet::shortcuts
