/*
 * Gives the system's message for an errno value through strerror.
 */
#include "base/system_error.h"

#include <cstring>

namespace base {

std::string system_error_text(int error_number)
{
    return std::strerror(error_number);
}

}  // namespace base
