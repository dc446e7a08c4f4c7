#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace shell {

// ZeroMQ's Base-85 text for data whose length is a multiple of four.
std::string z85_encode(std::span<const std::uint8_t> data);

// The per-launch call key: 16 bytes from the system's entropy source as 20 characters of Z85.
// Pages must present it with every call. A failing entropy source ends the process.
std::string draw_launch_key();

}  // namespace shell
