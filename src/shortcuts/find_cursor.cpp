#include "shortcuts/find_cursor.h"

#include <thread>

namespace plovet::shortcuts {

namespace {

constexpr double centre_factor = 0.5;
constexpr float enlarged_scale = 4.0f;
constexpr std::chrono::nanoseconds enlarged_time{700'000'000};
constexpr float fallback_scale = 1.0f;

}  // namespace

void find_cursor(shell::Displays& displays, const SleepFor& sleep_for)
{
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
