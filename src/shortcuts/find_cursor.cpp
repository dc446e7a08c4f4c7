#include "shortcuts/find_cursor.h"

namespace plovet::shortcuts {

void find_cursor(shell::Displays&, const SleepFor&) {}

void find_cursor(shell::App&) {}

}  // namespace plovet::shortcuts
