/*
 * Draws a per-launch key from getrandom and turns it into printable text with Z85, which packs
 * each 4 bytes into 5 characters.
 */
#include "shell/launch_key.h"

#include <sys/random.h>

#include <cerrno>

#include "base/fatal.h"
#include "base/system_error.h"

namespace shell {

namespace {
constexpr char z85_alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::string z85_encode(std::span<const std::uint8_t> data)
{
    std::string text;
    text.reserve(data.size() / 4 * 5);
    // Bytes past the last full group of four are dropped. The 16 key bytes make four groups and 20
    // characters.
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        std::uint32_t value = std::uint32_t(data[i]) << 24 | std::uint32_t(data[i + 1]) << 16 |
                              std::uint32_t(data[i + 2]) << 8 | std::uint32_t(data[i + 3]);
        char group[5];
        // The group's value is written as big-endian base-85 digits, filled from the rightmost
        // character.
        for (int k = 4; k >= 0; --k) {
            group[k] = z85_alphabet[value % 85];
            value /= 85;
        }
        text.append(group, 5);
    }
    return text;
}

std::string draw_launch_key()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop continues from where it stopped. An
    // EINTR retries, and any other error ends the process.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            base::fatal(std::string("failed to draw the launch key from the entropy source: ") +
                        base::system_error_text(errno));
        }
        filled += std::size_t(got);
    }
    return z85_encode(bytes);
}

}  // namespace shell
