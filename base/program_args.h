#pragma once

#include <string>
#include <vector>

namespace base {

// Every command-line argument of this process, the program path first. An argument that is
// not valid UTF-8 ends the process with a failure report.
std::vector<std::string> program_args();

}  // namespace base
