#pragma once

#include <string>

namespace shell::gtk {

// The test host opens a channel on this socket path through which a test evaluates scripts
// in a named window. Call before run. Its library is linked only into the test host.
void enable_script_channel(std::string socket_path);

}  // namespace shell::gtk
