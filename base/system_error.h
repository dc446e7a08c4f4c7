#pragma once

#include <string>

namespace base {

// The system's own wording of an errno value ("No such file or directory").
std::string system_error_text(int error_number);

}  // namespace base
